/*
 * Moves and resizes the borderless capture panel with the pointer. WindowDrag claims a left-button
 * press, waits until the pointer has travelled the platform's drag distance, then either hands the
 * move to the window manager (off xcb, when startSystemMove succeeds) or places the window itself
 * at its press position plus the pointer's offset. CaptureWindowDragHandle passes its mouse events
 * to a WindowDrag and accepts only those it claims. CaptureResizeHandle records the pointer and
 * window geometry at a press, and on each move with the button held sets the window's geometry
 * from resizedFrame.
 */
#include "capture/capturehandles.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWindow>

#include <algorithm>

namespace kesu {

bool WindowDrag::press(QWidget *window, QMouseEvent *event)
{
    // A new press first clears whatever an earlier drag left behind, so a release that never
    // arrived cannot carry over, even when this press is refused.
    m_pressed = false;
    m_moving = false;
    if (!window || event->button() != Qt::LeftButton)
        return false;
    m_window = window;
    m_pressed = true;
    m_pressGlobal = event->globalPosition();
    // Each move is measured from this position and the press point, not from the last event, so
    // rounding never accumulates.
    m_pressWindowPos = window->pos();
    return true;
}

bool WindowDrag::move(QMouseEvent *event)
{
    if (!m_pressed || !m_window)
        return false;
    if (!(event->buttons() & Qt::LeftButton)) {
        // The release went elsewhere: whatever was pressed is over.
        m_pressed = false;
        m_moving = false;
        return false;
    }
    const QPointF delta = event->globalPosition() - m_pressGlobal;
    if (!m_moving) {
        // Below the threshold the event is still claimed. Example: start distance 10, pointer
        // moved by (4, 5): Manhattan length 9, so the window stays put.
        if (delta.manhattanLength() < QGuiApplication::styleHints()->startDragDistance())
            return true;
        m_moving = true;
        // Where a program may not place its own windows, the window manager
        // moves it from here on, if it can.
        QWindow *handle = m_window->windowHandle();
        if (QGuiApplication::platformName() != QLatin1String("xcb") && handle && handle->startSystemMove()) {
            // The window manager owns the move now; with m_pressed cleared, later moves return
            // false and pass on.
            m_pressed = false;
            m_moving = false;
            return true;
        }
    }
    // Reached on xcb, or when the system move was refused; toPoint rounds the offset to whole
    // pixels.
    m_window->move(m_pressWindowPos + delta.toPoint());
    return true;
}

bool WindowDrag::release(QMouseEvent *event)
{
    // A release without a claimed press is left to others.
    if (event->button() != Qt::LeftButton || !m_pressed)
        return false;
    m_pressed = false;
    m_moving = false;
    return true;
}

CaptureWindowDragHandle::CaptureWindowDragHandle(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::OpenHandCursor);
    setAccessibleName(QStringLiteral("Move quick capture window"));
}

void CaptureWindowDragHandle::mousePressEvent(QMouseEvent *event)
{
    // A handle that is a window of its own has nothing to move.
    event->setAccepted(m_drag.press(window() == this ? nullptr : window(), event));
}

void CaptureWindowDragHandle::mouseMoveEvent(QMouseEvent *event)
{
    event->setAccepted(m_drag.move(event));
}

void CaptureWindowDragHandle::mouseReleaseEvent(QMouseEvent *event)
{
    event->setAccepted(m_drag.release(event));
}

CaptureResizeHandle::CaptureResizeHandle(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::CrossCursor);
    setAccessibleName(QStringLiteral("Resize quick capture window"));
}

QWidget *CaptureResizeHandle::panelWindow() const
{
    QWidget *top = window();
    // Null when the handle is itself a top-level window, so there is nothing to resize.
    return top == this ? nullptr : top;
}

QRect CaptureResizeHandle::resizedFrame(const QRect &initial, QPointF start, QPointF mouse, QSize minimum,
                                        QSize maximum)
{
    // Width is clamped to the minimum and then to the maximum; if the minimum exceeds the maximum,
    // the maximum wins. Example: initial width 400, start x 100, mouse x 160.4 gives 460.4,
    // rounded to 460; within 300..800 it stays 460, while mouse x -300 gives 0, raised to 300.
    const int width =
        std::min(std::max(qRound(initial.width() + (mouse.x() - start.x())), minimum.width()), maximum.width());
    const int height =
        std::min(std::max(qRound(initial.height() + (mouse.y() - start.y())), minimum.height()), maximum.height());
    return {initial.topLeft(), QSize(width, height)};
}

void CaptureResizeHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    m_start = event->globalPosition();
    const QWidget *top = panelWindow();
    // With no window the initial frame is empty, and moves do nothing either, since panelWindow is
    // null for them too.
    m_initial = top ? top->geometry() : QRect();
}

void CaptureResizeHandle::mouseMoveEvent(QMouseEvent *event)
{
    QWidget *top = panelWindow();
    // No release handler exists; checking the held button is what ends the resize.
    if (!top || !(event->buttons() & Qt::LeftButton))
        return;
    top->setGeometry(resizedFrame(m_initial, m_start, event->globalPosition(), top->minimumSize(), top->maximumSize()));
}

} // namespace kesu
