#pragma once

#include <QPointF>
#include <QRect>
#include <QWidget>

namespace kesu {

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
    // Used only where the window manager cannot move the window for us.
    bool m_manual = false;
    QPointF m_pressGlobal;
    QPoint m_pressWindowPos;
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
