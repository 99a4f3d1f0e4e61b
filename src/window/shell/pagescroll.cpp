#include "window/shell/pagescroll.h"

#include "ui/widgets.h"
#include "window/cards/entrycard.h"
#include "window/shell/windowpage.h"

#include <QApplication>
#include <QHash>
#include <QList>
#include <QScrollBar>
#include <QUuid>

#include <optional>
#include <utility>

namespace kesu {

namespace {

// Where the keyboard focus is on a page, told by what outlasts a refresh:
// the card's entry and which of its controls, and the cards around it.
struct FocusSpot
{
    QPointer<QWidget> widget;
    std::optional<QUuid> card;
    qsizetype control = -1;
    QList<QUuid> order;
};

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

} // namespace

PageScroll::PageScroll(QWidget *parent)
    : QScrollArea(parent)
{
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

void PageScroll::holdStill(const std::function<void()> &change)
{
    QScrollBar *bar = verticalScrollBar();
    const int scrolled = bar->value();
    FocusSpot spot;
    spot.widget = window()->focusWidget();
    QWidget *page = m_page;
    if (page && spot.widget && page->isAncestorOf(spot.widget)) {
        if (EntryCard *card = cardOf(spot.widget, page)) {
            spot.card = card->entry().id;
            spot.control = cardControls(card).indexOf(spot.widget.data());
            for (EntryCard *other : cardsInOrder(page))
                spot.order.append(other->entry().id);
        }
    } else {
        page = nullptr;
    }

    m_holding = true;
    change();
    m_holding = false;

    if (page && spot.card) {
        QHash<QUuid, EntryCard *> shown;
        for (EntryCard *card : page->findChildren<EntryCard *>()) {
            if (card->isVisibleTo(page))
                shown.insert(card->entry().id, card);
        }
        // The same card, wherever the change carried it (made now if it was
        // not yet), else the next one that stayed, else the one before.
        EntryCard *target = shown.value(*spot.card);
        if (auto *windowPage = qobject_cast<WindowPage *>(page); !target && windowPage)
            target = windowPage->cardFor(*spot.card);
        const qsizetype at = spot.order.indexOf(*spot.card);
        for (qsizetype i = at + 1; !target && at >= 0 && i < spot.order.size(); ++i)
            target = shown.value(spot.order.at(i));
        for (qsizetype i = at - 1; !target && i >= 0; --i)
            target = shown.value(spot.order.at(i));
        QWidget *focus = page;
        if (target) {
            const QList<QWidget *> controls = cardControls(target);
            focus = spot.control >= 0 ? controls.at(spot.control) : nullptr;
            if (!focus || !focus->isVisibleTo(page))
                focus = controls.first();
        }
        if (window()->focusWidget() != focus)
            focus->setFocus(Qt::OtherFocusReason);
    } else if (page && (!spot.widget || !spot.widget->isVisibleTo(page))) {
        page->setFocus(Qt::OtherFocusReason);
    }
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
