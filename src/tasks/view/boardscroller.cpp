#include "tasks/view/boardscroller.h"

#include <QApplication>
#include <QEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace kesu {

BoardScroller::BoardScroller(QWidget *parent)
    : QScrollArea(parent)
    , m_pinned(new QScrollBar(Qt::Horizontal, this))
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pinned->hide();
    QScrollBar *own = horizontalScrollBar();
    own->setAccessibleName(QStringLiteral("Scroll the board sideways"));
    m_pinned->setAccessibleName(own->accessibleName());
    connect(own, &QScrollBar::rangeChanged, m_pinned, [this](int min, int max) {
        m_pinned->setRange(min, max);
        placePinned();
    });
    connect(own, &QScrollBar::valueChanged, m_pinned, &QScrollBar::setValue);
    connect(m_pinned, &QScrollBar::valueChanged, own, &QScrollBar::setValue);
}

QRect BoardScroller::shownRect() const
{
    QRect shown = rect();
    QPoint offset; // of this area in the widget reached so far
    for (const QWidget *w = this; w->parentWidget() && !w->isWindow(); w = w->parentWidget()) {
        offset += w->pos();
        shown &= w->parentWidget()->rect().translated(-offset);
    }
    return shown;
}

void BoardScroller::placePinned()
{
    QScrollBar *own = horizontalScrollBar();
    const int barHeight = own->sizeHint().height();
    const QRect shown = shownRect();
    // The own bar sits at the area's foot; the twin stands in while that is
    // out of sight and enough of the board shows to hold it.
    const bool footShown = shown.bottom() >= height() - 1;
    const bool needed = isVisible() && own->maximum() > own->minimum() && !footShown && shown.height() >= 2 * barHeight;
    if (needed) {
        m_pinned->setPageStep(own->pageStep());
        m_pinned->setSingleStep(own->singleStep());
        m_pinned->setValue(own->value());
        m_pinned->setGeometry(0, shown.bottom() + 1 - barHeight, viewport()->width(), barHeight);
        m_pinned->raise();
    }
    m_pinned->setVisible(needed);
}

void BoardScroller::wheelEvent(QWheelEvent *event)
{
    const QPoint angle = event->angleDelta();
    const bool sideways = (event->modifiers() & Qt::ShiftModifier) || qAbs(angle.x()) > qAbs(angle.y());
    if (!sideways) {
        event->ignore(); // the page's
        return;
    }
    // Handed to the sideways bar as a plain wheel turn, which it takes as
    // steps along itself: wheel down or right moves the board to the right.
    const auto along = [](QPoint p) { return QPoint(0, qAbs(p.x()) > qAbs(p.y()) ? p.x() : p.y()); };
    QWheelEvent turn(event->position(), event->globalPosition(), along(event->pixelDelta()), along(angle),
                     event->buttons(), event->modifiers() & ~Qt::ShiftModifier, event->phase(), event->inverted(),
                     event->source(), event->pointingDevice());
    QCoreApplication::sendEvent(horizontalScrollBar(), &turn);
    // Even at its end the board keeps the turn: it never becomes the page's.
    event->accept();
}

bool BoardScroller::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::ParentChange:
        watchAncestors();
        placePinned();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::LayoutRequest:
        placePinned();
        break;
    default:
        break;
    }
    return QScrollArea::event(event);
}

void BoardScroller::watchAncestors()
{
    for (const QPointer<QObject> &watched : std::as_const(m_watched)) {
        if (watched)
            watched->removeEventFilter(this);
    }
    m_watched.clear();
    for (QWidget *w = parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        w->installEventFilter(this);
        m_watched.append(w);
    }
}

bool BoardScroller::eventFilter(QObject *, QEvent *event)
{
    // A page scrolls by moving its content, and a window's height reaches
    // the board as a resize of some widget around it.
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        placePinned();
    return false;
}

} // namespace kesu
