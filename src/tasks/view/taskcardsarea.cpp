/*
 * Lays out one list's cards by hand at a fixed width, with an end zone below them that takes drops
 * for the list's tail. setCards matches the new cards against the existing widgets by id and
 * queues a Motion for each card that comes or goes. place works out every card's target rectangle
 * and queues a Motion for each card that moved. tick runs every 16 ms on one shared clock,
 * advances all motions and stops the timer when none remain. The drop indicator bar fades on its
 * own animation.
 */
#include "tasks/view/taskcardsarea.h"

#include "tasks/boardrules.h"
#include "tasks/taskdrag.h"
#include "tasks/view/taskcardview.h"
#include "ui/accessibility.h"
#include "ui/look.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

namespace kesu {

namespace {

// padding surrounds the stack; spacing is the gap between cards, which also holds the drop
// indicator.
constexpr int padding = 2;
constexpr int spacing = 12;
// Rows coming and going fade over this long; with motion their scale
// follows the spring.
constexpr double fadeSeconds = 0.22;

} // namespace

TaskEndZone::TaskEndZone(QWidget *parent)
    : QWidget(parent)
{
    setEmpty(true);
}

void TaskEndZone::setEmpty(bool empty)
{
    m_text = empty ? QStringLiteral("Drop a task here") : QStringLiteral("Drop here to move to the end");
    // An empty list gets a 130-pixel zone so there is a sizeable place to drop on. Otherwise it is
    // 50. place reads the height, so setCards calls this before placing.
    m_height = empty ? 130 : 50;
    setSpokenName(this, m_text);
    update();
}

void TaskEndZone::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(Palette::secondary());
    p.setFont(textFont(TextStyle::caption));
    p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, m_text);
}

void TaskEndZone::dragEnterEvent(QDragEnterEvent *event)
{
    if (acceptCardMove(event))
        Q_EMIT dropHover(true);
}

void TaskEndZone::dragMoveEvent(QDragMoveEvent *event)
{
    acceptCardMove(event);
}

void TaskEndZone::dragLeaveEvent(QDragLeaveEvent *)
{
    Q_EMIT dropHover(false);
}

void TaskEndZone::dropEvent(QDropEvent *event)
{
    // Hover ends before the check, so the indicator clears even when the drop is refused.
    Q_EMIT dropHover(false);
    if (acceptCardMove(event))
        Q_EMIT dropped(event->mimeData()->data(TaskDragPayload::type));
}

TaskCardsArea::TaskCardsArea(QWidget *parent)
    : QWidget(parent)
    , m_endZone(new TaskEndZone(this))
    , m_indicatorFade(new QVariantAnimation(this))
{
    m_endZone->setAcceptDrops(true);
    // The indicator fades in and out, with or without motion.
    m_indicatorFade->setDuration(140);
    m_indicatorFade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_indicatorFade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_indicatorOpacity = value.toReal();
        // Only the bar, grown by 2 pixels for its antialiased edge, is repainted.
        update(m_indicator.adjusted(-2, -2, 2, 2));
    });
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, &TaskCardsArea::tick);
    m_clock.start();
}

double TaskCardsArea::now() const
{
    return m_clock.nsecsElapsed() / 1e9;
}

QList<TaskCardView *> TaskCardsArea::cardViews() const
{
    QList<TaskCardView *> views;
    views.reserve(m_order.size());
    for (const QUuid &id : m_order)
        views.append(m_views.value(id));
    return views;
}

QRect TaskCardsArea::targetRect(const QUuid &id) const
{
    return m_targets.value(id);
}

void TaskCardsArea::setCards(const QList<TaskCard> &cards, const std::optional<QUuid> &lifted)
{
    // Nothing animates before the first set of cards is built, so an opening board does not fade
    // every card in.
    const bool animate = m_built;
    const bool reduced = reduceMotion();
    QHash<QUuid, TaskCardView *> previous;
    // The old widgets are moved out, and each card still present is taken back. What stays in
    // previous is then exactly the cards that left.
    previous.swap(m_views);
    m_order.clear();
    m_order.reserve(cards.size());
    for (const TaskCard &card : cards) {
        TaskCardView *view = previous.take(card.id);
        if (view) {
            view->setCard(card);
        } else {
            view = new TaskCardView(card, this);
            Q_EMIT cardAdded(view);
            view->show();
            if (animate) {
                // Comes in where it will stand.
                Motion m;
                // A new card fades from 0 and, unless motion is reduced, grows from 97% to full
                // size. place fills in its from and to.
                m.startOpacity = 0;
                m.startScale = reduced ? 1 : 0.97;
                m.start = now();
                m_motions.insert(view, m);
                view->setAppearance(0, m.startScale);
            }
        }
        m_views.insert(card.id, view);
        m_order.append(card.id);
    }
    // What is left has gone from the list: it fades where it stood, then goes.
    for (TaskCardView *view : std::as_const(previous)) {
        if (!animate) {
            view->dispose();
            continue;
        }
        Motion m;
        // A leaving card stays put and fades from its present opacity and scale, so a card still
        // entering turns back smoothly. Since from equals to, it ends after the fade alone.
        m.from = m.to = view->pos();
        m.endOpacity = 0;
        m.endScale = reduced ? 1 : 0.97;
        m.startOpacity = view->opacity();
        m.startScale = view->scale();
        m.start = now();
        m.leaving = true;
        m_motions.insert(view, m);
        view->setAttribute(Qt::WA_TransparentForMouseEvents);
        view->setAcceptDrops(false);
        view->setFocusPolicy(Qt::NoFocus);
        view->lower();
    }
    m_endZone->setEmpty(cards.isEmpty());
    // The lifted card is raised so it is drawn above the cards that pass it.
    if (lifted) {
        if (TaskCardView *view = m_views.value(*lifted))
            view->raise();
    }
    place(animate);
    m_built = true;
}

void TaskCardsArea::setDropBefore(const std::optional<QUuid> &cardID)
{
    if (cardID == m_dropBefore)
        return;
    m_dropBefore = cardID;
    if (cardID && m_targets.contains(*cardID)) {
        const QRect card = m_targets.value(*cardID);
        update(m_indicator.adjusted(-2, -2, 2, 2));
        // The 3-pixel bar sits inside the 12-pixel gap: for a card whose top is 100 it covers rows
        // 91 to 93. When no card is named, the bar stays where it was and fades out there.
        m_indicator = QRect(card.left(), card.top() - 7 - 2, card.width(), 3);
    }
    // The fade restarts from the present opacity, so a bar that is half faded in turns back
    // without a jump.
    m_indicatorFade->stop();
    m_indicatorFade->setStartValue(m_indicatorOpacity);
    m_indicatorFade->setEndValue(cardID ? 1.0 : 0.0);
    m_indicatorFade->start();
}

void TaskCardsArea::paintEvent(QPaintEvent *)
{
    if (m_indicatorOpacity <= 0 || m_indicator.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_indicatorOpacity);
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(m_indicator), 1.5, 1.5);
    p.fillPath(capsule, Palette::accent());
}

void TaskCardsArea::place(bool animate)
{
    const bool travel = animate && !reduceMotion();
    // For cards 100 and 80 tall, they land at y 2 and 114, and the end zone at 206.
    int y = padding;
    m_targets.clear();
    for (const QUuid &id : std::as_const(m_order)) {
        TaskCardView *view = m_views.value(id);
        const QRect target(padding, y, TaskCardView::cardWidth, view->cardHeight());
        m_targets.insert(id, target);
        y += target.height() + spacing;
        auto motion = m_motions.find(view);
        const bool entering = motion != m_motions.end();
        // A card that already has a motion is put straight at its target and only finishes its
        // fade or scale there.
        if (entering) {
            motion->from = motion->to = target.topLeft();
            view->setGeometry(target);
        } else if (travel && view->pos() != target.topLeft() && view->isVisible()) {
            Motion m;
            m.from = view->pos();
            m.to = target.topLeft();
            m.start = now();
            m_motions.insert(view, m);
            view->resize(target.size());
        } else {
            view->setGeometry(target);
        }
    }
    const int zone = m_endZone->zoneHeight();
    m_endZone->setGeometry(padding, y, TaskCardView::cardWidth, zone);
    // The area never shrinks below 340 pixels, and sizeHint reports m_height to the enclosing
    // layout.
    const int height = qMax(minimumHeight, y + zone + padding);
    if (height != m_height) {
        m_height = height;
        resize(areaWidth, height);
        updateGeometry();
    }
    if (!m_motions.isEmpty() && !m_timer.isActive())
        m_timer.start();
    tick();
}

void TaskCardsArea::tick()
{
    const double t = now();
    const double settle = springSettleTime();
    const bool reduced = reduceMotion();
    for (auto it = m_motions.begin(); it != m_motions.end();) {
        TaskCardView *view = it.key();
        const Motion &m = it.value();
        const double elapsed = t - m.start;
        // Reduced motion skips the spring, so cards jump, but the 0.22-second fade still runs.
        const double spring = reduced ? 1 : springProgress(elapsed);
        const double fade = qMin(1.0, elapsed / fadeSeconds);
        const QPoint pos = m.from + (m.to - m.from) * spring;
        view->move(pos);
        view->setAppearance(m.startOpacity + (m.endOpacity - m.startOpacity) * fade,
                            m.startScale + (m.endScale - m.startScale) * qMin(1.0, spring));
        // A motion that stays in place ends with its fade; one that travels also waits for the
        // spring to settle.
        const bool done = elapsed >= (m.from == m.to ? fadeSeconds : settle) && fade >= 1;
        if (!done) {
            ++it;
            continue;
        }
        view->move(m.to);
        if (m.leaving) {
            view->dispose();
        } else {
            view->setAppearance(1, 1);
        }
        it = m_motions.erase(it);
    }
    if (m_motions.isEmpty())
        m_timer.stop();
}

} // namespace kesu
