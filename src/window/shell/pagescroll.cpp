#include "window/shell/pagescroll.h"

#include "ui/focushelpers.h"
#include "ui/focuskeeper.h"
#include "ui/look.h"
#include "window/cards/entrycard.h"
#include "window/pagekit/windowpage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QList>
#include <QScrollBar>
#include <QUuid>

#include <optional>
#include <utility>

namespace kesu {

namespace {

EntryCard *cardOf(QWidget *widget, QWidget *page)
{
    for (QWidget *w = widget; w && w != page; w = w->parentWidget()) {
        if (auto *card = qobject_cast<EntryCard *>(w))
            return card;
    }
    return nullptr;
}

QList<QWidget *> cardControls(const EntryCard *card)
{
    return {card->iconButton(), card->menuButton(), card->journeyButton(), card->linkButton(), card->imageButton()};
}

// The page's cards in Tab order, which is the order they are read in.
QList<EntryCard *> cardsInOrder(QWidget *page)
{
    QList<EntryCard *> cards;
    for (QWidget *w = page->nextInFocusChain(); w && w != page && !w->isWindow(); w = w->nextInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(page))
            continue;
        EntryCard *card = cardOf(w, page);
        if (card && (cards.isEmpty() || cards.last() != card))
            cards.append(card);
    }
    return cards;
}

// Drawn over the view's edge while the page itself holds the keyboard, so
// the keyboard user sees where the keys go.
class PageRing : public QWidget
{
public:
    explicit PageRing(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Palette::focusRing(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 6, 6);
    }
};

bool isArrow(int key)
{
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
}

} // namespace

// Hears key presses before the widgets they go to (the area's own filter
// serves its content and scroll bars).
class PageScroll::ArrowKeys : public QObject
{
public:
    explicit ArrowKeys(PageScroll *scroll)
        : QObject(scroll)
        , m_scroll(scroll)
    {
        qApp->installEventFilter(this);
    }
    ~ArrowKeys() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        auto *control = static_cast<QWidget *>(watched);
        QWidget *page = m_scroll->widget();
        if (isArrow(key->key()) && control == QApplication::focusWidget() && page && page->isAncestorOf(control) &&
            m_scroll->arrowsUnused(control))
            return m_scroll->scrollByKey(key);
        return false;
    }

private:
    PageScroll *m_scroll;
};

PageScroll::PageScroll(QWidget *parent)
    : QScrollArea(parent)
{
    // Not a Tab stop (Tab goes to the page's controls), but a click on the
    // page's background, or F6, makes the page the keyboard's place.
    setFocusPolicy(Qt::ClickFocus);
    m_ring = new PageRing(this);
    QScrollBar *bar = verticalScrollBar();
    // Sent to the end of a page whose cards are still being made, the view
    // stays at the end as the page grows.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar] {
        if (m_atEnd)
            bar->setValue(bar->maximum());
    });
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) { m_atEnd = m_atEnd && value == bar->maximum(); });
    // The page's buttons would take the arrows only to move the focus; the
    // keys go to them first, so they are heard before the buttons.
    new ArrowKeys(this);
    // The area scrolls to what Tab reaches inside it, but not to what the
    // focus reaches from outside (from the sidebar, back from a sheet, by a
    // shortcut): every control the keyboard reaches is shown. A click is
    // left alone: the page must not move under the pointer.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && widget() && widget()->isAncestorOf(now) && QGuiApplication::mouseButtons() == Qt::NoButton &&
            !m_holding)
            showFocusLater();
    });
}

bool PageScroll::arrowsUnused(const QWidget *control) const
{
    auto *button = qobject_cast<const QAbstractButton *>(control);
    if (!button || button->autoExclusive() || button->group())
        return false;
    // A button in a scroll area of its own (the board's lists) leaves the keys to it.
    for (QWidget *w = control->parentWidget(); w; w = w->parentWidget())
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w))
            return area == this;
    return false;
}

bool PageScroll::scrollByKey(const QKeyEvent *key)
{
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool ends = key->key() == Qt::Key_Home || key->key() == Qt::Key_End;
    if (modifiers != Qt::NoModifier && !(ends && modifiers == Qt::ControlModifier))
        return false;
    QScrollBar *vertical = verticalScrollBar();
    QScrollBar *horizontal = horizontalScrollBar();
    switch (key->key()) {
    case Qt::Key_PageUp:
        vertical->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    case Qt::Key_PageDown:
        vertical->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    case Qt::Key_Home:
        vertical->triggerAction(QAbstractSlider::SliderToMinimum);
        break;
    case Qt::Key_End:
        vertical->triggerAction(QAbstractSlider::SliderToMaximum);
        m_atEnd = true;
        break;
    case Qt::Key_Up:
        vertical->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Down:
        vertical->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_Left:
        horizontal->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Right:
        horizontal->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    default:
        return false;
    }
    keepFocusInSight();
    return true;
}

void PageScroll::keepFocusInSight()
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !widget() || !widget()->isAncestorOf(focus))
        return;
    const QRect control(focus->mapTo(viewport(), QPoint()), focus->size());
    if (!viewport()->rect().intersects(control))
        setFocus(Qt::OtherFocusReason);
}

void PageScroll::keyPressEvent(QKeyEvent *event)
{
    if (scrollByKey(event))
        event->accept();
    else
        QScrollArea::keyPressEvent(event);
}

void PageScroll::focusInEvent(QFocusEvent *event)
{
    QScrollArea::focusInEvent(event);
    // A click shows where the keys go by itself; the keyboard's way here is shown.
    if (event->reason() != Qt::ActiveWindowFocusReason)
        m_ringWanted = event->reason() != Qt::MouseFocusReason;
    m_ring->setGeometry(viewport()->geometry());
    m_ring->raise();
    m_ring->setVisible(m_ringWanted);
}

void PageScroll::focusOutEvent(QFocusEvent *event)
{
    QScrollArea::focusOutEvent(event);
    m_ring->hide();
}

bool PageScroll::event(QEvent *event)
{
    // Before the area lays out its content anew: what is in view now.
    if (event->type() == QEvent::Resize && isVisible() && widget()) {
        if (m_anchorPasses == 0)
            m_anchor = anchorInView();
        if (m_anchor.card) {
            const bool queued = m_anchorPasses > 0;
            m_anchorPasses = 3;
            if (!queued)
                QMetaObject::invokeMethod(this, &PageScroll::restoreAnchor, Qt::QueuedConnection);
        }
    }
    const bool done = QScrollArea::event(event);
    if (event->type() == QEvent::Resize)
        m_ring->setGeometry(viewport()->geometry());
    return done;
}

PageScroll::Anchor PageScroll::anchorInView() const
{
    // A page at its top stays at its top.
    if (!m_page || verticalScrollBar()->value() == 0)
        return {};
    Anchor anchor;
    const int seen = viewport()->height();
    for (EntryCard *card : m_page->findChildren<EntryCard *>()) {
        if (!card->isVisibleTo(widget()))
            continue;
        const QPoint at = card->mapTo(viewport(), QPoint());
        if (at.y() + card->height() <= 0 || at.y() >= seen)
            continue;
        if (!anchor.card || at.y() < anchor.offset)
            anchor = {card, at.y()};
    }
    return anchor;
}

void PageScroll::restoreAnchor()
{
    if (!m_anchor.card || !widget() || !widget()->isAncestorOf(m_anchor.card)) {
        m_anchorPasses = 0;
        return;
    }
    settleLayouts();
    const int top = m_anchor.card->mapTo(widget(), QPoint()).y();
    verticalScrollBar()->setValue(top - m_anchor.offset);
    // The keyboard's control on the page stays in sight before all.
    showFocusIn(widget());
    // Cards made on the next turns may still move it: once more, a few times.
    if (--m_anchorPasses > 0)
        QMetaObject::invokeMethod(this, &PageScroll::restoreAnchor, Qt::QueuedConnection);
    else
        m_anchor = {};
}

void PageScroll::holdStill(const std::function<void()> &change)
{
    QScrollBar *bar = verticalScrollBar();
    const int scrolled = bar->value();
    QWidget *page = m_page;
    // The cards shown after the change, by entry, gathered at the first question.
    std::optional<QHash<QUuid, EntryCard *>> shown;
    FocusKeeper<QUuid>::Items items;
    items.keyOf = [](QWidget *widget) -> std::optional<QUuid> {
        if (auto *card = qobject_cast<EntryCard *>(widget))
            return card->entry().id;
        return std::nullopt;
    };
    items.order = [page](QWidget *) {
        QList<QUuid> order;
        for (EntryCard *card : cardsInOrder(page))
            order.append(card->entry().id);
        return order;
    };
    items.shown = [page, &shown](const QUuid &id) -> QWidget * {
        if (!shown) {
            shown.emplace();
            for (EntryCard *card : page->findChildren<EntryCard *>())
                if (card->isVisibleTo(page))
                    shown->insert(card->entry().id, card);
        }
        return shown->value(id);
    };
    // A card not made yet is made, as scrolling to it would.
    items.make = [page](const QUuid &id) -> QWidget * {
        auto *windowPage = qobject_cast<WindowPage *>(page);
        return windowPage ? windowPage->cardFor(id) : nullptr;
    };
    items.controls = [](QWidget *card) { return cardControls(static_cast<EntryCard *>(card)); };
    std::optional<FocusKeeper<QUuid>> keeper;
    FocusKeeper<QUuid>::Held held;
    if (page) {
        keeper.emplace(page, std::move(items));
        held = keeper->hold();
    }

    m_holding = true;
    change();
    m_holding = false;

    if (keeper)
        keeper->restore(held);
    settleLayouts();
    bar->setValue(scrolled);
    // The page holds still unless the focus would be out of sight: a card
    // that moved to another part of the page, ticked into "done" above.
    showFocus();
}

void PageScroll::showFocus()
{
    showFocusIn(m_page);
}

void PageScroll::showFocusIn(QWidget *part)
{
    // The page itself holds the focus only when its card left with nothing
    // to take its place: it is no control to bring into view.
    QWidget *focus = window()->focusWidget();
    if (part && focus && focus != m_page && part->isAncestorOf(focus))
        keepFocusInView(focus, m_page ? cardOf(focus, m_page) : nullptr);
}

void PageScroll::showFocusLater()
{
    if (std::exchange(m_showFocusQueued, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_showFocusQueued = false;
            showFocusIn(widget());
        },
        Qt::QueuedConnection);
}

} // namespace kesu
