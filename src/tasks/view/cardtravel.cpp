/*
 * Flies a picture of a card across its parent, from a starting rectangle to where the receiving
 * card now stands, on a 16 ms timer. start ends any earlier flight and marks the receiving card as
 * travelling, so it draws nothing. Each tick moves the picture by the board's spring progress.
 * finish clears that mark once the spring settles or the card goes.
 */
#include "tasks/view/cardtravel.h"

#include "tasks/boardrules.h"
#include "tasks/view/taskcardview.h"

#include <QPainter>

namespace kesu {

CardTravel::CardTravel(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, &CardTravel::tick);
}

void CardTravel::start(const QPixmap &picture, const QRect &from, TaskCardView *to)
{
    // Only one flight at a time: a new one first hands the previous card back.
    finish();
    m_picture = picture;
    m_from = from;
    m_current = from;
    m_to = to;
    to->setTravelling(true);
    setGeometry(parentWidget()->rect());
    raise();
    show();
    m_clock.start();
    m_timer.start();
    tick();
}

void CardTravel::tick()
{
    if (!m_to || !parentWidget()) {
        finish();
        return;
    }
    const double t = m_clock.nsecsElapsed() / 1e9;
    // The target is measured again on every tick, so a card whose list scrolls or reflows
    // mid-flight is still met where it is.
    const QRect target(m_to->mapTo(parentWidget(), QPoint(0, 0)), m_to->size());
    const double p = springProgress(t);
    m_current = QRect(m_from.topLeft() + (target.topLeft() - m_from.topLeft()) * p, m_from.size());
    setGeometry(parentWidget()->rect());
    update();
    if (t >= springSettleTime())
        finish();
}

void CardTravel::finish()
{
    m_timer.stop();
    if (m_to)
        m_to->setTravelling(false);
    m_to = nullptr;
    m_picture = {};
    hide();
}

void CardTravel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawPixmap(m_current.topLeft(), m_picture);
}

} // namespace kesu
