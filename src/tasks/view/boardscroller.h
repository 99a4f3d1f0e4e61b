#pragma once

#include <QPointer>
#include <QScrollArea>

class QScrollBar;

namespace kesu {

// The board's sideways scroll area. The board is as tall as its tallest
// list and the page scrolls it up and down, so the area's own scroll bar at
// its foot may lie far below the view: a twin of it stays pinned to the
// bottom of the part of the board in sight whenever the foot is out of
// sight. Shift+wheel and a sideways wheel move the board; a plain wheel is
// left to the page.
class BoardScroller : public QScrollArea
{
    Q_OBJECT

public:
    explicit BoardScroller(QWidget *parent = nullptr);

    // The twin scroll bar; hidden while the area's own is in sight.
    QScrollBar *pinnedBar() const { return m_pinned; }
    // The part of the area not clipped by the widgets around it, in its own
    // coordinates; empty when none of it is in sight.
    QRect shownRect() const;

protected:
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Follows the widgets around this one: their moves and sizes change
    // what of the board is in sight.
    void watchAncestors();
    void placePinned();

    QScrollBar *m_pinned;
    QList<QPointer<QObject>> m_watched;
};

} // namespace kesu
