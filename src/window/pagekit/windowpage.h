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

// The page of one of the window's sections, made on its first visit and kept
// while the user is elsewhere. It reads the window's state and the store's
// lists when refreshed and keeps no copy of either; the window refreshes it
// on the next turn of the event loop after a change, never inside the signal
// that caused it, and a page it did not show then when it is shown again.
class WindowPage : public QWidget
{
    Q_OBJECT

public:
    // How long what the page shows of its own lasts: a disclosure opened, a
    // sheet, a board scrolled sideways.
    enum class Lifetime {
        // While the window lives: a visit finds the page as it was left.
        window,
        // One visit: each starts as the first did.
        visit,
    };

    WindowPage(WindowState &state, PageHost &host, QWidget *parent = nullptr, Lifetime lifetime = Lifetime::window);

    Lifetime lifetime() const { return m_lifetime; }
    virtual void refresh() = 0;
    // A page of one visit puts its own state back as the user leaves; the
    // window refreshes it when it is shown again.
    virtual void startAfresh() {}
    // The card of an entry the page lists, made now if it was not yet, so
    // the focus can follow an entry to where a change carried it.
    virtual EntryCard *cardFor(const QUuid &id);
    // Gives the focus to a task's card the page shows, brought into view;
    // false where it shows none.
    virtual bool focusTask(const QUuid &) { return false; }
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
    Lifetime m_lifetime;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_content;
};

} // namespace kesu
