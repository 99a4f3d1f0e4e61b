#pragma once

#include <QPointer>
#include <QScrollArea>

#include <functional>

class QKeyEvent;

namespace kesu {

// The scroll area of the window's page column, which keeps the keyboard
// focus on the page in sight and in place. It is the keyboard's place on the
// page too: a click on the page's background gives it the focus, and it
// scrolls the page by Page Up/Down, Home/End and the arrows, also for the
// page's buttons, which have no use for those keys. Through a resize the
// first card in view keeps its distance from the top. A scroll area brings the widget
// that gets the focus into view; while a page changes in place, a control
// that leaves with its card must not pull the page along: holdStill puts
// the focus where it belongs.
class PageScroll : public QScrollArea
{
public:
    explicit PageScroll(QWidget *parent = nullptr);

    // The page now shown, whose cards the focus follows.
    void setPage(QWidget *page)
    {
        m_page = page;
        m_anchor = {};
        m_atEnd = false;
    }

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

    // Scrolls the page as the key asks; false for a key that does not scroll it.
    bool scrollByKey(const QKeyEvent *key);

protected:
    bool focusNextPrevChild(bool next) override { return m_holding || QScrollArea::focusNextPrevChild(next); }
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    class ArrowKeys;

    // The first card in view and its top's distance from the view's top.
    struct Anchor
    {
        QPointer<QWidget> card;
        int offset = 0;
    };
    Anchor anchorInView() const;
    void restoreAnchor();
    // A button of the page whose arrow keys would only move the focus.
    bool arrowsUnused(const QWidget *control) const;
    // After the keys scrolled a focused control out of sight, the page holds the focus.
    void keepFocusInSight();

    // Scrolls the least that shows the focused control, when it is in this
    // part of the page column.
    void showFocusIn(QWidget *part);

    QPointer<QWidget> m_page;
    bool m_holding = false;
    bool m_showFocusQueued = false;
    QWidget *m_ring = nullptr;
    Anchor m_anchor;
    // Passes left to put the anchor back while the page settles after a resize.
    int m_anchorPasses = 0;
    // Sent to the end by the keys, and not scrolled away since.
    bool m_atEnd = false;
    // The focus came by the keyboard (or by the program), not by a click.
    bool m_ringWanted = false;
};

} // namespace kesu
