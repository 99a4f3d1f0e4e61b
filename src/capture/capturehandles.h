#pragma once

#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QMouseEvent;

namespace kesu {

// Moves a window with the pointer while the left button is held. The move
// starts only once the pointer has moved with the button down, so a plain
// click moves nothing and can never leave the window following a pointer
// whose button is already up. On X11 the window follows each motion itself;
// elsewhere the window manager is asked to take over once the move starts.
class WindowDrag
{
public:
    // Each returns whether the event was the drag's; pass it on otherwise.
    // window is the one to move; none takes nothing.
    bool press(QWidget *window, QMouseEvent *event);
    bool move(QMouseEvent *event);
    bool release(QMouseEvent *event);

    bool moving() const { return m_moving; }

private:
    QPointer<QWidget> m_window;
    bool m_pressed = false;
    bool m_moving = false;
    QPointF m_pressGlobal;
    QPoint m_pressWindowPos;
};

// Dragging this moves the borderless capture panel. It never takes the focus,
// so a click on it leaves the editor focused.
class CaptureWindowDragHandle : public QWidget
{
    Q_OBJECT

public:
    explicit CaptureWindowDragHandle(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    WindowDrag m_drag;
};

// Dragging this resizes the capture panel with its top-left corner fixed:
// right widens, down heightens, within the window's minimum and maximum sizes.
class CaptureResizeHandle : public QWidget
{
    Q_OBJECT

public:
    explicit CaptureResizeHandle(QWidget *parent = nullptr);

    // Mouse position, in global coordinates, at the last press.
    QPointF start() const { return m_start; }
    // The window's geometry at that press; empty when the handle had no window.
    QRect initial() const { return m_initial; }

    // The frame for a drag from start to mouse (Qt's global coordinates).
    static QRect resizedFrame(const QRect &initial, QPointF start, QPointF mouse, QSize minimum, QSize maximum);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QWidget *panelWindow() const;

    QPointF m_start;
    QRect m_initial;
};

} // namespace kesu
