#include "capture/capturehandles.h"

#include <QMouseEvent>
#include <QWindow>

#include <algorithm>

namespace kesu {

CaptureWindowDragHandle::CaptureWindowDragHandle(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::OpenHandCursor);
    setAccessibleName(QStringLiteral("Move quick capture window"));
}

void CaptureWindowDragHandle::mousePressEvent(QMouseEvent *event)
{
    QWidget *top = window();
    if (event->button() != Qt::LeftButton || top == this) {
        event->ignore();
        return;
    }
    event->accept();
    QWindow *handle = top->windowHandle();
    // The window manager moves the window itself where it can.
    m_manual = !(handle && handle->startSystemMove());
    m_pressGlobal = event->globalPosition();
    m_pressWindowPos = top->pos();
}

void CaptureWindowDragHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_manual || !(event->buttons() & Qt::LeftButton))
        return;
    const QPointF delta = event->globalPosition() - m_pressGlobal;
    window()->move(m_pressWindowPos + delta.toPoint());
}

void CaptureWindowDragHandle::mouseReleaseEvent(QMouseEvent *)
{
    m_manual = false;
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
    return top == this ? nullptr : top;
}

QRect CaptureResizeHandle::resizedFrame(const QRect &initial, QPointF start, QPointF mouse, QSize minimum,
                                        QSize maximum)
{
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
    m_initial = top ? top->geometry() : QRect();
}

void CaptureResizeHandle::mouseMoveEvent(QMouseEvent *event)
{
    QWidget *top = panelWindow();
    if (!top || !(event->buttons() & Qt::LeftButton))
        return;
    top->setGeometry(resizedFrame(m_initial, m_start, event->globalPosition(), top->minimumSize(), top->maximumSize()));
}

} // namespace kesu
