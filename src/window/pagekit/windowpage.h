#pragma once

#include "window/pagekit/pagehost.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

class QVBoxLayout;

namespace kesu {

class EntryCard;
class WindowState;

// A column of entry cards on a page, asked for an entry's card by the page
// that holds it.
class CardSource
{
public:
    // The entry's card, made now if it was not yet; none when the column
    // does not list the entry.
    virtual EntryCard *cardFor(const QUuid &id) = 0;

protected:
    ~CardSource() = default;
};

// A page of the window's own sections. It reads the window's state and the
// store's lists when refreshed and keeps no copy of either; the window
// refreshes it on the next turn of the event loop after a change, never
// inside the signal that caused it.
class WindowPage : public QWidget
{
    Q_OBJECT

public:
    WindowPage(WindowState &state, PageHost &host, QWidget *parent = nullptr);

    virtual void refresh() = 0;
    // The card of an entry the page lists, made now if it was not yet, so
    // the focus can follow an entry to where a change carried it.
    virtual EntryCard *cardFor(const QUuid &id);
    // The window's compact layout changed; pages that stack columns follow it.
    virtual void setCompact(bool) {}

protected:
    WindowState &state() const { return m_state; }
    PageHost &host() const { return m_host; }
    Store &store() const { return m_host.services().store; }
    Settings &settings() const { return m_host.services().settings; }
    // Puts freshly built content in place; the old content goes later, since
    // the refresh may come from a signal of one of its widgets.
    void setContent(QWidget *content);

private:
    WindowState &m_state;
    PageHost &m_host;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_content;
};

} // namespace kesu
