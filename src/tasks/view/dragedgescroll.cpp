#include "tasks/view/dragedgescroll.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QScrollBar>

namespace kesu {

namespace {

constexpr int tickMs = 16;

} // namespace

int DragEdgeScroll::stepFor(int at, int length)
{
    const int inner = std::min(margin, length / 3);
    if (inner <= 0)
        return 0;
    // How deep the pointer is in the zone: 1 at its inner border, `inner` at
    // the edge. The speed grows with its square, so most of the zone creeps
    // and a drag can be aimed; only the last pixels run.
    auto speed = [inner](int distance) {
        const int depth = inner - std::max(0, distance);
        return std::max(1, (fastestStep * depth * depth + inner * inner / 2) / (inner * inner));
    };
    if (at < inner)
        return -speed(at);
    if (at >= length - inner)
        return speed(length - 1 - at);
    return 0;
}

DragEdgeScroll::DragEdgeScroll(QAbstractScrollArea *area, QString format, QObject *parent)
    : QObject(parent)
    , m_area(area)
    , m_format(std::move(format))
{
    m_timer.setInterval(tickMs);
    connect(&m_timer, &QTimer::timeout, this, &DragEdgeScroll::step);
    // Gaps between the area's children land on the viewport; it takes the
    // drag there only to keep hearing where the pointer is, never a drop.
    m_viewportTookDrops = area->viewport()->acceptDrops();
    area->viewport()->setAcceptDrops(true);
    qApp->installEventFilter(this);
}

DragEdgeScroll::~DragEdgeScroll()
{
    qApp->removeEventFilter(this);
    // An area that outlives this, such as the page around the board, is left as it was.
    if (m_area)
        m_area->viewport()->setAcceptDrops(m_viewportTookDrops);
}

bool DragEdgeScroll::inViewport(QObject *watched) const
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || !m_area)
        return false;
    QWidget *viewport = m_area->viewport();
    return widget == viewport || viewport->isAncestorOf(widget);
}

bool DragEdgeScroll::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        if (!inViewport(watched))
            return false;
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (!drag->mimeData() || !drag->mimeData()->hasFormat(m_format)) {
            m_timer.stop();
            return false;
        }
        auto *widget = static_cast<QWidget *>(watched);
        aim(widget->mapTo(m_area->viewport(), drag->position().toPoint()));
        if (watched != m_area->viewport())
            return false;
        // Entering is taken so that moves keep coming; a move is refused,
        // so nothing drops on the bare viewport.
        if (event->type() == QEvent::DragEnter)
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::DragLeave:
    case QEvent::Drop:
        if (inViewport(watched))
            m_timer.stop();
        return false;
    default:
        return false;
    }
}

void DragEdgeScroll::aim(const QPoint &at)
{
    const QSize size = m_area->viewport()->size();
    // An axis without room to scroll never starts the timer.
    auto room = [](const QScrollBar *bar) { return bar->maximum() > bar->minimum(); };
    m_step = QPoint(room(m_area->horizontalScrollBar()) ? stepFor(at.x(), size.width()) : 0,
                    room(m_area->verticalScrollBar()) ? stepFor(at.y(), size.height()) : 0);
    if (m_step.isNull())
        m_timer.stop();
    else if (!m_timer.isActive())
        m_timer.start();
}

void DragEdgeScroll::step()
{
    if (!m_area) {
        m_timer.stop();
        return;
    }
    QScrollBar *horizontal = m_area->horizontalScrollBar();
    QScrollBar *vertical = m_area->verticalScrollBar();
    const int x = horizontal->value();
    const int y = vertical->value();
    horizontal->setValue(x + m_step.x());
    vertical->setValue(y + m_step.y());
    // At the end there is nothing more to show; a new move starts it again.
    if (horizontal->value() == x && vertical->value() == y)
        m_timer.stop();
}

} // namespace kesu
