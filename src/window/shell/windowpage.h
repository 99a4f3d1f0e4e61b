#pragma once

#include <QPointer>
#include <QUuid>
#include <QWidget>

class QVBoxLayout;

namespace kesu {

class ContentView;
class EntryCard;

// A page of the window's own sections. It reads the window's state and the
// store's lists when refreshed and keeps no copy of either; the window
// refreshes it on the next turn of the event loop after a change, never
// inside the signal that caused it.
class WindowPage : public QWidget
{
    Q_OBJECT

public:
    explicit WindowPage(ContentView &window, QWidget *parent = nullptr);

    virtual void refresh() = 0;
    // The card of an entry the page lists, made now if it was not yet, so
    // the focus can follow an entry to where a change carried it.
    virtual EntryCard *cardFor(const QUuid &id);
    // The window's compact layout changed; pages that stack columns follow it.
    virtual void setCompact(bool) {}

protected:
    ContentView &window() const { return m_window; }
    // Puts freshly built content in place; the old content goes later, since
    // the refresh may come from a signal of one of its widgets.
    void setContent(QWidget *content);

private:
    ContentView &m_window;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_content;
};

} // namespace kesu
