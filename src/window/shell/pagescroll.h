#pragma once

#include <QPointer>
#include <QScrollArea>

#include <functional>

namespace kesu {

// The scroll area of the window's page column, which keeps the keyboard
// focus on the page in sight and in place. A scroll area brings the widget
// that gets the focus into view; while a page changes in place, a control
// that leaves with its card must not pull the page along: holdStill puts
// the focus where it belongs.
class PageScroll : public QScrollArea
{
public:
    explicit PageScroll(QWidget *parent = nullptr);

    // The page now shown, whose cards the focus follows.
    void setPage(QWidget *page) { m_page = page; }

    // Runs a change of the page in place; after it the keyboard focus is
    // where it was, or on the card that took the place of the one that
    // left, and the page has the same scroll position unless that would
    // leave the focus out of sight: then it scrolls the least that shows it.
    void holdStill(const std::function<void()> &change);
    // After a change a page made by itself: the focus stays, and the page
    // scrolls the least that keeps it in sight.
    void showFocus();
    // Brings the focused control into sight on the next turn, once whatever
    // moved the focus or resized the window has laid the page out.
    void showFocusLater();

protected:
    bool focusNextPrevChild(bool next) override { return m_holding || QScrollArea::focusNextPrevChild(next); }

private:
    // Scrolls the least that shows the focused control, when it is in this
    // part of the page column.
    void showFocusIn(QWidget *part);

    QPointer<QWidget> m_page;
    bool m_holding = false;
    bool m_showFocusQueued = false;
};

} // namespace kesu
