#include "window/shell/pagescroll.h"

#include "ui/focuskeeper.h"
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
