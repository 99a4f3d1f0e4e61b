/*
 * Builds the Fetch page and keeps it current: a header, the setup panel, the inbox title and note,
 * a column of excerpt cards for pending ideas, and a collapsible list of earlier fetches. Service
 * and store signals never redraw directly. They mark parts in m_dirty, and queueRefresh posts one
 * refreshNow per event-loop turn, which refreshes only the marked parts. refreshInbox recomputes
 * the pending list, and placeCards then reuses, creates and orders cards in batches while a
 * FocusKeeper carries the focus across. A card's review request opens one FetchedReview sheet at a
 * time.
 */
#include "fetch/view/fetchview.h"

#include "fetch/fetchlists.h"
#include "fetch/fetchservice.h"
#include "fetch/view/excerptcard.h"
#include "fetch/view/fetchedreview.h"
#include "fetch/view/fetchparts.h"
#include "fetch/view/fetchsetup.h"
#include "journal/store.h"
#include "platform/urlopener.h"
#include "ui/accessibility.h"
#include "ui/dogmark.h"
#include "ui/focuskeeper.h"
#include "ui/look.h"
#include "ui/plainlabel.h"
#include "ui/sheetparts.h"
#include "ui/widgets.h"

#include <QHBoxLayout>
#include <QUrl>
#include <QVBoxLayout>

namespace kesu {

namespace {

namespace Text {
const QString title = QStringLiteral("Let Kesu fetch your thoughts.");
const QString subtitle = QStringLiteral("From selected conversations to a draft you control.");
const QString aboutInbox = QStringLiteral(
    "Your messages are captured thoughts. AI responses and Claude Code outputs are reports, not verified "
    "achievements. The capture date may differ from the conversation date. Kesu does not turn an AI response into "
    "your accomplishment.");
const QString empty = QStringLiteral("Nothing fetched yet. Once connected, continue a conversation in ChatGPT, "
                                     "Claude or Grok in your browser.");
const QString earlier = QStringLiteral("Earlier fetches");
} // namespace Text

} // namespace

FetchView::FetchView(FetchService &fetch, Store &store, UrlOpener &opener, QWidget *parent)
    : QWidget(parent)
    , m_fetch(fetch)
    , m_store(store)
    , m_opener(opener)
{
    setObjectName(QStringLiteral("fetchView"));
    build();
    connect(&m_fetch, &FetchService::ideasChanged, this, [this] { queueRefresh(RefreshInbox); });
    for (auto signal : {&FetchService::runningChanged, &FetchService::errorChanged, &FetchService::enabledChanged,
                        &FetchService::sourcesChanged, &FetchService::lastReceivedChanged})
        connect(&m_fetch, signal, this, [this] { queueRefresh(RefreshSetup); });
    connect(&m_store, &Store::projectsChanged, this, [this] { queueRefresh(RefreshMenu); });
    // Everything is marked dirty and refreshed synchronously, so the page is filled when the
    // constructor returns rather than a turn later.
    m_dirty = RefreshSetup | RefreshInbox | RefreshMenu;
    refreshNow();
}

void FetchView::build()
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(22);

    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(new DogMark(45, this));
    auto *heading = new QVBoxLayout;
    heading->setSpacing(6);
    auto *title = new PlainLabel(Text::title, serifFont(27), Palette::ink(), this);
    title->setWordWrap(true);
    heading->addWidget(title);
    auto *subtitle = new PlainLabel(Text::subtitle, textFont(TextStyle::body), Palette::secondary(), this);
    subtitle->setWordWrap(true);
    heading->addWidget(subtitle);
    header->addLayout(heading, 1);
    page->addLayout(header);

    m_setup = new FetchSetupPanel(m_fetch, m_store, this);
    page->addWidget(m_setup);

    // The inbox title has no text until refreshInbox sets it from the pending count.
    m_title = new PlainLabel(QString(), serifFont(24), Palette::ink(), this);
    m_title->setObjectName(QStringLiteral("inboxTitle"));
    m_title->setWordWrap(true);
    page->addWidget(m_title);

    auto *about = new PlainLabel(Text::aboutInbox, textFont(TextStyle::callout), Palette::secondary(), this);
    about->setWordWrap(true);
    page->addWidget(about);

    m_empty = new PlainLabel(Text::empty, textFont(TextStyle::body), Palette::secondary(), this);
    m_empty->setObjectName(QStringLiteral("emptyInbox"));
    m_empty->setWordWrap(true);
    m_empty->setContentsMargins(22, 22, 22, 22);
    page->addWidget(m_empty);

    // Cards live in their own column widget; cardFocus uses it to tell cards apart from other
    // widgets.
    m_cardColumn = new QWidget(this);
    m_cardLayout = new QVBoxLayout(m_cardColumn);
    m_cardLayout->setContentsMargins(0, 0, 0, 0);
    m_cardLayout->setSpacing(22);
    page->addWidget(m_cardColumn);

    auto *history = new QWidget(this);
    auto *historyLayout = new QVBoxLayout(history);
    historyLayout->setContentsMargins(0, 0, 0, 0);
    historyLayout->setSpacing(4);
    m_historyToggle = new DisclosureButton(Palette::ink(), 12, history);
    m_historyToggle->setObjectName(QStringLiteral("earlierFetches"));
    m_historyToggle->setText(Text::earlier);
    m_historyToggle->setAccessibleName(Text::earlier);
    m_historyToggle->setAutoRaise(true);
    m_historyToggle->setFont(textFont(TextStyle::headline));
    styleButton(m_historyToggle, ButtonStyle::plain, Palette::ink());
    // refreshHistory calls setOpen back on the toggle; setShowHistory's equality check keeps that
    // round trip from repeating.
    connect(m_historyToggle, &DisclosureButton::openChanged, this, &FetchView::setShowHistory);
    historyLayout->addWidget(m_historyToggle, 0, Qt::AlignLeft);
    m_historyColumn = new QWidget(history);
    auto *rows = new QVBoxLayout(m_historyColumn);
    rows->setContentsMargins(18, 0, 0, 0);
    rows->setSpacing(0);
    historyLayout->addWidget(m_historyColumn);
    page->addWidget(history);
    page->addStretch();
}

// ---- Refreshing ----

void FetchView::queueRefresh(int parts)
{
    // Parts add up until the queued call runs. For example, ideasChanged followed by
    // enabledChanged in the same turn leaves RefreshInbox|RefreshSetup, and one refreshNow handles
    // both.
    m_dirty |= parts;
    if (m_queued)
        return;
    m_queued = true;
    QMetaObject::invokeMethod(this, &FetchView::refreshNow, Qt::QueuedConnection);
}

void FetchView::refreshNow()
{
    // The flag and the dirty bits are cleared before any work, so a signal raised during this
    // refresh queues a fresh pass instead of being lost.
    m_queued = false;
    const int dirty = std::exchange(m_dirty, 0);
    if (dirty & RefreshSetup)
        m_setup->refresh();
    if (dirty & RefreshMenu)
        m_setup->refreshMenu();
    if (dirty & RefreshInbox)
        refreshInbox();
}

void FetchView::refreshInbox()
{
    // m_pending is kept so that later queued placeCards passes work from the same list.
    m_pending = FetchLists::pending(m_fetch.ideas());
    m_title->setText(FetchLists::reviewTitle(m_pending.size()));
    m_empty->setVisible(m_pending.isEmpty());
    placeCards();
    refreshHistory();
}

void FetchView::placeCards()
{
    // The keeper records which card holds the focus before any widget moves. While m_holdingFocus
    // is set, focusNextPrevChild swallows focus moves.
    const FocusKeeper<QString> keeper = cardFocus();
    const auto held = keeper.hold();
    m_holdingFocus = true;
    // This run either is the queued pass or replaces it, so the flag is cleared before deciding
    // whether to queue again.
    m_placeQueued = false;
    // Unchanged excerpts keep their cards. At most one batch is made per turn
    // of the event loop, so a long inbox shows its first cards at once and
    // the rest follow; what shows is always the head of the pending list.
    QHash<QString, std::pair<FetchedIdea, QPointer<QWidget>>> kept;
    QList<QPointer<QWidget>> order;
    int made = 0;
    bool complete = true;
    for (const FetchedIdea &idea : std::as_const(m_pending)) {
        const auto found = m_cards.constFind(idea.id);
        // A card is reused only when the id matches, the record is unchanged and the widget still
        // exists; an edited record gets a new card.
        const bool reusable = found != m_cards.constEnd() && found->first == idea && found->second;
        // Reused cards never count toward the batch. For example, with a batch of 2 and pending
        // A(new), B(new), C(existing), D(new): A and B are made, C is reused, and D ends the pass.
        if (complete && !reusable && made == cardBatch)
            complete = false;
        if (!complete) {
            // A set-aside card stays in m_cards, so the deletion loop below keeps it, but it is
            // absent from order this pass.
            if (reusable)
                kept.insert(idea.id, *found); // set aside for a later turn
            continue;
        }
        QPointer<QWidget> card = reusable ? found->second : QPointer<QWidget>(makeCard(idea));
        made += reusable ? 0 : 1;
        kept.insert(idea.id, {idea, card});
        order.append(card);
    }
    // Deletes cards whose id left the pending list or whose widget was replaced. Hiding first
    // makes the card vanish at once, and the QPointer entries go null when deletion happens.
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it) {
        const auto now = kept.constFind(it.key());
        if (it->second && (now == kept.constEnd() || now->second != it->second)) {
            m_cardLayout->removeWidget(it->second);
            it->second->hide();
            it->second->deleteLater();
        }
    }
    // True when the previous order is a prefix of the new one, which is the next-batch case.
    const bool extends =
        order.size() > m_cardOrder.size() && std::equal(m_cardOrder.cbegin(), m_cardOrder.cend(), order.cbegin());
    if (extends) {
        // The next batch of a long inbox: only the new cards go in.
        for (qsizetype i = m_cardOrder.size(); i < order.size(); ++i) {
            m_cardLayout->addWidget(order.at(i));
            order.at(i)->show();
        }
        orderFocus(order, m_cardOrder.size());
    } else if (order != m_cardOrder) {
        for (const QPointer<QWidget> &card : std::as_const(m_cardOrder))
            if (card)
                m_cardLayout->removeWidget(card);
        for (const QPointer<QWidget> &card : std::as_const(m_cardOrder))
            if (card && !order.contains(card))
                card->hide();
        for (const QPointer<QWidget> &card : std::as_const(order)) {
            m_cardLayout->addWidget(card);
            card->show();
        }
        orderFocus(order, 0);
    }
    m_cards = std::move(kept);
    m_cardOrder = std::move(order);
    m_holdingFocus = false;
    // Focus is restored only after the flag is cleared and the layout holds the final order.
    keeper.restore(held);
    // m_placeQueued keeps at most one follow-up pass queued for the remaining cards.
    if (!complete && !m_placeQueued) {
        m_placeQueued = true;
        QMetaObject::invokeMethod(this, &FetchView::placeCards, Qt::QueuedConnection);
    }
}

FocusKeeper<QString> FetchView::cardFocus()
{
    FocusKeeper<QString>::Items items;
    items.keyOf = [this](QWidget *w) -> std::optional<QString> {
        // A widget counts as a card only if it is a direct child of the card column and currently
        // shown; its key is the "ideaID" property.
        if (w->parentWidget() != m_cardColumn || !m_cardOrder.contains(w))
            return std::nullopt;
        return w->property("ideaID").toString();
    };
    // The ids of the shown cards, in display order, skipping destroyed ones.
    items.order = [this](QWidget *) {
        QStringList ids;
        for (const QPointer<QWidget> &card : std::as_const(m_cardOrder))
            if (card)
                ids.append(card->property("ideaID").toString());
        return ids;
    };
    // Set-aside cards map to null here, because only cards in m_cardOrder are shown.
    items.shown = [this](const QString &id) -> QWidget * {
        const auto found = m_cards.constFind(id);
        QWidget *card = found != m_cards.constEnd() ? found->second.data() : nullptr;
        return card && m_cardOrder.contains(card) ? card : nullptr;
    };
    // What of a card can hold the focus, the text once the pointer made it
    // selectable; "Review & keep" first, as every card has it.
    items.controls = [](QWidget *card) {
        QList<QWidget *> controls;
        // The list always has four entries in this order, with null where a card has no child of
        // that name.
        for (const char *name : {"reviewButton", "dismissButton", "sourceLink", "excerptText"})
            controls.append(card->findChild<QWidget *>(QLatin1String(name)));
        return controls;
    };
    // A card kept or set aside hands the focus to the next one's main action.
    items.neighbourStartsAtFirst = true;
    return FocusKeeper<QString>(m_cardColumn, std::move(items), this);
}

bool FetchView::focusNextPrevChild(bool next)
{
    // Returning true while m_holdingFocus reports a focus move as done without moving anything,
    // which leaves placement to the FocusKeeper.
    return m_holdingFocus || QWidget::focusNextPrevChild(next);
}

void FetchView::refreshHistory()
{
    m_historyToggle->setOpen(m_showHistory);
    // The previous rows widget is hidden and deleted later; a fresh one is built on every refresh.
    if (m_historyRows) {
        m_historyRows->hide();
        m_historyRows->deleteLater();
    }
    m_historyColumn->setVisible(m_showHistory);
    // While the list is closed, no rows are built at all.
    if (!m_showHistory)
        return;
    m_historyRows = new QWidget(m_historyColumn);
    m_historyRows->setObjectName(QStringLiteral("earlierRows"));
    auto *rows = new QVBoxLayout(m_historyRows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const FetchedIdea &idea : FetchLists::earlier(m_fetch.ideas()))
        rows->addWidget(makeHistoryRow(idea, m_historyRows));
    m_historyColumn->layout()->addWidget(m_historyRows);
}

void FetchView::startAfresh()
{
    // reject() emits finished, whose handler already clears m_sheet and m_reviewing; the reset
    // below covers the case with no sheet.
    if (m_sheet)
        m_sheet->reject();
    m_reviewing.reset();
    setShowHistory(false);
}

void FetchView::setShowHistory(bool show)
{
    if (show == m_showHistory)
        return;
    m_showHistory = show;
    refreshHistory();
}

void FetchView::orderFocus(const QList<QPointer<QWidget>> &order, qsizetype from)
{
    // Cards made later would otherwise come after "Earlier fetches" and the
    // window's action row; only the cards from `from` on are chained anew.
    const auto focusables = [](QWidget *card) {
        QList<QWidget *> list;
        for (QWidget *w : card->findChildren<QWidget *>())
            if (w->focusPolicy() & Qt::TabFocus)
                list.append(w);
        return list;
    };
    // The chain starts after the setup panel's last control or, when from > 0, after the last
    // focusable child of the nearest earlier live card. For example, with from = 3 and card 2
    // destroyed, it starts after card 1.
    QWidget *previous = m_setup->lastControl();
    for (qsizetype i = from - 1; i >= 0; --i) {
        if (!order.at(i))
            continue;
        if (const QList<QWidget *> list = focusables(order.at(i)); !list.isEmpty()) {
            previous = list.last();
            break;
        }
    }
    for (qsizetype i = from; i < order.size(); ++i) {
        if (!order.at(i))
            continue;
        // Every Tab-focusable child of each new card is joined, in findChildren order.
        for (QWidget *w : focusables(order.at(i))) {
            setTabOrder(previous, w);
            previous = w;
        }
    }
    // Closes the chain at the history toggle, so it follows the last card.
    setTabOrder(previous, m_historyToggle);
}

QList<QWidget *> FetchView::cards() const
{
    QList<QWidget *> list;
    for (const QPointer<QWidget> &card : m_cardOrder)
        if (card)
            list.append(card);
    return list;
}

QList<QWidget *> FetchView::historyRows() const
{
    QList<QWidget *> rows;
    // Only direct QWidget children are collected; the layout object fails qobject_cast and is
    // skipped.
    if (m_historyRows)
        for (QObject *child : m_historyRows->children())
            if (auto *w = qobject_cast<QWidget *>(child))
                rows.append(w);
    return rows;
}

// ---- Cards and rows ----

QWidget *FetchView::makeCard(const FetchedIdea &idea)
{
    auto *card = new ExcerptCard(idea, m_cardColumn);
    // idea is captured by value, so the sheet reviews the record as it was when the card was made.
    connect(card, &ExcerptCard::reviewRequested, this, [this, idea] { review(idea); });
    connect(card, &ExcerptCard::dismissRequested, this, [this, idea] {
        // dismiss() returns nothing here, so success is read from the pending count dropping.
        const qsizetype before = FetchLists::pendingCount(m_fetch.ideas());
        m_fetch.dismiss(idea);
        // Refused, the excerpt stays pending and the setup card shows why.
        if (FetchLists::pendingCount(m_fetch.ideas()) < before)
            announceDone(this, QStringLiteral("Excerpt dismissed"));
    });
    connect(card, &ExcerptCard::sourceRequested, this, [this](const QUrl &url) { m_opener.open(url); });
    return card;
}

QWidget *FetchView::makeHistoryRow(const FetchedIdea &idea, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("earlierRow"));
    // Rows carry the id under the same "ideaID" property name as cards.
    row->setProperty("ideaID", idea.id);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    auto *text = new OneLineText(idea.text, row);
    text->setFont(textFont(TextStyle::body));
    layout->addWidget(text, 1);
    // Without wrapping, the state stays on one line beside the elided text.
    auto *state = FetchParts::caption(FetchLists::capitalized(idea.state), row, false);
    state->setObjectName(QStringLiteral("ideaState"));
    layout->addWidget(state);
    return row;
}

// ---- The review sheet ----

void FetchView::review(const FetchedIdea &idea)
{
    // While a sheet is open, further review requests are ignored.
    if (m_sheet)
        return;
    m_reviewing = idea;
    m_sheet = new FetchedReview(m_fetch, m_store, idea, this);
    connect(m_sheet, &QDialog::accepted, this,
            [this] { announceDone(this, QStringLiteral("Kept in today's journal")); });
    // finished fires on both keep and cancel, so the sheet's cleanup lives only here.
    connect(m_sheet, &QDialog::finished, this, [this] {
        m_reviewing.reset();
        if (m_sheet)
            m_sheet->deleteLater();
        m_sheet = nullptr;
    });
    // open() shows the sheet window-modal and returns at once; the outcome arrives through the
    // connected signals.
    placeOverWindow(*m_sheet);
    m_sheet->open();
}

} // namespace kesu
