// Pages change in place, offscreen: after each change of a table, a page's
// cards are exactly what the entry filters give, and the cards of entries
// the change left alone are the same widgets as before. After sequences of
// changes made through the window, every page matches one built afresh.
#include "journal/journalcoding.h"
#include "journal/uuidtext.h"
#include "pagetesthelpers.h"
#include "testsupport/looks.h"
#include "window/cards/entrycard.h"
#include "window/cards/entrylisting.h"
#include "window/cards/lazycolumn.h"
#include "window/model/daygroups.h"
#include "window/model/ideafolders.h"
#include "window/model/projectstory.h"
#include "window/model/weeksections.h"
#include "window/sheets/entryeditor.h"
#include "window/pagekit/windowpage.h"
#include "windowfixture.h"
#include "windowtesthelpers.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <algorithm>
#include <functional>

using namespace kesu;
using testsupport::WindowFixture;
using namespace testsupport::pages;

namespace {

using Lists = QList<QList<Entry>>;

// Each shown list of cards, as the entries its cards show.
Lists shownLists(QWidget *page)
{
    // Columns are read in findChildren order. A column counts only if it is visible relative to
    // the page and already holds made cards, and each list holds the entries of those cards rather
    // than the column's whole list.
    Lists lists;
    for (LazyColumn *column : page->findChildren<LazyColumn *>()) {
        if (!column->isVisibleTo(page) || column->cards().isEmpty())
            continue;
        QList<Entry> list;
        for (EntryCard *card : column->cards())
            list.append(card->entry());
        lists.append(list);
    }
    return lists;
}

// Drops empty lists, then orders the rest by their first entry's id text, so two sets of lists
// compare equal whatever order the page lays them out in. first() is reached only on lists that
// survived the removal.
Lists sorted(Lists lists)
{
    lists.removeIf([](const QList<Entry> &list) { return list.isEmpty(); });
    std::sort(lists.begin(), lists.end(), [](const QList<Entry> &a, const QList<Entry> &b) {
        return a.first().id.toString() < b.first().id.toString();
    });
    return lists;
}

// Keyed by entry id; if an entry were shown in two columns, the card met last would be kept.
QHash<QUuid, EntryCard *> cardsOf(QWidget *page)
{
    QHash<QUuid, EntryCard *> cards;
    for (LazyColumn *column : page->findChildren<LazyColumn *>())
        if (column->isVisibleTo(page))
            for (EntryCard *card : column->cards())
                cards.insert(card->entry().id, card);
    return cards;
}

// What each page must show, from the filters alone.
Lists expected(Section section, ContentView &window)
{
    // Recomputes each page's lists from the window state's filtered entries through the model
    // functions. The Day gives its four groups, the Week one list per section, the Archive its
    // archived entries, Ideas one list per folder and Projects the story for the chosen kind. All
    // but the Day's lists are ordered latest first, and any other section gives no lists.
    const QList<Entry> filtered = window.state().filtered();
    Lists lists;
    if (section == Section::day) {
        const DayGroups groups =
            dayGroups(EntryFilters::daily(filtered, window.state().date()), filtered, window.state().date(), false);
        lists = {groups.threads, groups.planned, groups.unfolded, groups.nextThreads};
    } else if (section == Section::week) {
        for (const WeekSection &part : weekSections(EntryFilters::week(filtered, window.state().date())))
            lists.append(EntryFilters::latestFirst(part.entries));
    } else if (section == Section::archive) {
        lists = {EntryFilters::latestFirst(EntryFilters::archived(filtered))};
    } else if (section == Section::ideas) {
        const IdeaFolders::Page page = IdeaFolders::page(filtered, window.services().store.projects(),
                                                         window.state().projectFilter(), window.state().query());
        for (const IdeaFolders::Folder &folder : page.folders)
            lists.append(EntryFilters::latestFirst(folder.ideas));
    } else if (section == Section::projects) {
        lists = {EntryFilters::latestFirst(ProjectStory::story(filtered, window.state().projectKind()))};
    }
    // Sorted the same way as the shown lists, so the comparison ignores page order.
    return sorted(lists);
}

// The expected lists as far as their cards are made: a list's cards are
// made from its top, so each shown list is the start of its expected one.
Lists madeOf(const Lists &expected, const Lists &shown)
{
    // Cuts each expected list to as many entries as there are cards in the shown list that starts
    // with the same entry. For an expected list of ten whose column made three cards, the first
    // three remain. An expected list with no shown counterpart stays whole, so a list the page
    // should show but doesn't still fails the comparison.
    QHash<QUuid, qsizetype> made;
    for (const QList<Entry> &list : shown)
        made.insert(list.first().id, list.size());
    Lists lists;
    for (const QList<Entry> &list : expected)
        lists.append(list.mid(0, made.value(list.first().id, list.size())));
    return lists;
}

// Twelve projects of thirty ideas each, a day apart.
QByteArray manyIdeas()
{
    // Makes 12 × 30 = 360 ideas, each a whole number of days before now. Project p's idea i sits
    // (p*30 + i + 1) days back, from 1 day for project 0's first idea to 360 for project 11's
    // last.
    Journal journal;
    const DateStamp now = dateStampNow();
    for (int p = 0; p < 12; ++p) {
        Project project;
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Project %1").arg(p);
        project.color = p;
        journal.projects.append(project);
        for (int i = 0; i < 30; ++i) {
            Entry e;
            e.id = QUuid::createUuid();
            e.text = QStringLiteral("Idea %1 of project %2").arg(i).arg(p);
            e.kind = Kind::idea;
            e.date = now - (p * 30 + i + 1) * 86400.0;
            e.projectID = project.id;
            journal.entries.append(e);
        }
    }
    QString error;
    // An encoding failure gives an empty byte array.
    return encodeJournal(journal, &error).value_or(QByteArray());
}

// Cards a page made that its lists do not need: each list may make the
// cards down to a little beyond the view and one batch more, and a list
// with nothing near the view none at all.
QString cardsBeyondNeed(QWidget *page, QScrollArea *scroll)
{
    // Treats a card as needed when its top lies above three viewport heights from the view's top,
    // which includes cards above the view. A column may have made its needed cards plus
    // EntryListing::batch, and a column with none may have made nothing. With a 700-pixel viewport
    // the line is at 2100, and a column with five cards above it may have made 5 + batch.
    QWidget *viewport = scroll->viewport();
    // The look-ahead of every list is within two viewports below the view.
    const int near = 3 * viewport->height();
    int made = 0;
    int allowed = 0;
    for (LazyColumn *column : page->findChildren<LazyColumn *>()) {
        if (!column->isVisibleTo(page))
            continue;
        int shown = 0;
        for (EntryCard *card : column->cards())
            shown += card->mapTo(viewport, QPoint(0, 0)).y() < near;
        made += column->builtCount();
        allowed += shown > 0 ? shown + EntryListing::batch : 0;
    }
    // Gives an empty string when the page stayed within its allowance, otherwise a message with
    // both counts.
    return made <= allowed ? QString() : QStringLiteral("%1 cards made, %2 needed").arg(made).arg(allowed);
}

// What is in sight without its cards: a folder still waiting, or a list
// that stops short of the view's bottom with cards left to make.
QString sightUnfilled(QWidget *page, QScrollArea *scroll)
{
    QWidget *viewport = scroll->viewport();
    // A widget is in sight when its rectangle, mapped into viewport coordinates, meets the
    // viewport's rectangle.
    const auto inSight = [viewport](QWidget *w) {
        return QRect(w->mapTo(viewport, QPoint(0, 0)), w->size()).intersects(viewport->rect());
    };
    // A visible "pendingIdeas" widget in sight means a folder there still waits.
    for (QWidget *slot : page->findChildren<QWidget *>(QStringLiteral("pendingIdeas")))
        if (slot->isVisibleTo(page) && inSight(slot))
            return QStringLiteral("a folder in sight waits for its cards");
    for (LazyColumn *column : page->findChildren<LazyColumn *>()) {
        // A column out of sight or already complete cannot stop short.
        if (!column->isVisibleTo(page) || !inSight(column) || column->builtCount() == column->totalCount())
            continue;
        EntryCard *last = column->cards().isEmpty() ? nullptr : column->cards().last();
        // A column in sight with cards left to make must reach at least the viewport's bottom, and
        // a column with no cards fails at once. With a 600-pixel viewport, a last card ending at
        // 450 fails and one ending at 700 passes.
        if (!last || last->mapTo(viewport, QPoint(0, last->height())).y() < viewport->height())
            return QStringLiteral("a list stops at %1 of %2 cards in sight")
                .arg(column->builtCount())
                .arg(column->totalCount());
    }
    return {};
}

// Turns of the event loop until the lists stop making cards: each batch
// made may ask for a look at the view again.
void settleCards(QWidget *page)
{
    // before starts at -1, which no count equals, so at least two turns run. The loop ends when a
    // turn made no new card, or after 50 turns.
    int before = -1;
    for (int turn = 0; turn < 50; ++turn) {
        settle();
        int made = 0;
        for (LazyColumn *column : page->findChildren<LazyColumn *>())
            made += column->builtCount();
        if (made == before)
            return;
        before = made;
    }
}

// Gives the first entry with exactly that text, or a default Entry when none has it.
Entry find(const Store &store, const QString &text)
{
    for (const Entry &e : store.entries())
        if (e.text == text)
            return e;
    return {};
}

// ---- Pages against pages built afresh ----

// A page as a reader meets it: its texts outside the cards and each list's
// entries, in the page's order, and how far it scrolls.
struct PageLook
{
    // Label texts outside the cards, in the page's order.
    QStringList texts;
    // Each column's full list of entry ids, whether their cards are made or not.
    QList<QList<QUuid>> lists;
    // Cards found outside every column.
    QStringList faults;
};

// Declared ahead because lookAt and lookAtLayout call each other.
void lookAt(QWidget *w, QWidget *page, PageLook &look, QSet<QWidget *> &seen);

// Visits layout items in order and descends into nested layouts; spacers carry neither a widget
// nor a layout and are passed over.
void lookAtLayout(QLayout *layout, QWidget *page, PageLook &look, QSet<QWidget *> &seen)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *w = item->widget())
            lookAt(w, page, look, seen);
        else if (QLayout *inner = item->layout())
            lookAtLayout(inner, page, look, seen);
    }
}

// Walks the widgets in the order their layouts give them, which is the
// page's order whatever their heights.
void lookAt(QWidget *w, QWidget *page, PageLook &look, QSet<QWidget *> &seen)
{
    // A widget is reached both through its parent's layout and through children(), so seen keeps
    // each to one visit, and the layout's place comes first. A widget hidden relative to the page
    // is skipped with everything inside it.
    if (seen.contains(w) || !w->isVisibleTo(page))
        return;
    seen.insert(w);
    // Columns return before their cards are reached, so any card met here lies outside every list.
    if (qobject_cast<EntryCard *>(w)) {
        look.faults << QStringLiteral("a card outside every list: %1").arg(testsupport::cardText(w));
        return;
    }
    // A column gives its ids and the labels directly under it, but nothing from inside its cards.
    if (auto *column = qobject_cast<LazyColumn *>(w)) {
        QList<QUuid> ids;
        for (const Entry &entry : column->entries())
            ids << entry.id;
        look.lists << ids;
        for (auto *label : column->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
            if (label->isVisibleTo(page))
                look.texts << label->text();
        return;
    }
    // A label's text is taken, and the walk still goes on into anything inside it.
    if (auto *label = qobject_cast<QLabel *>(w))
        look.texts << label->text();
    if (QLayout *layout = w->layout())
        lookAtLayout(layout, page, look, seen);
    // Children outside any layout come after those in layouts; child windows such as open sheets
    // are left out.
    for (QObject *child : w->children())
        if (auto *inner = qobject_cast<QWidget *>(child); inner && !inner->isWindow())
            lookAt(inner, page, look, seen);
}

PageLook lookAt(QWidget *page)
{
    PageLook look;
    QSet<QWidget *> seen;
    lookAt(page, page, look, seen);
    return look;
}

// What is wrong with the cards made: each column's cards show its entries
// in its order, as the journal holds them now.
QString madeCardsFault(QWidget *page, const Store &store)
{
    // Cards must follow their column's entries in order. at only moves forward, so a card whose
    // entry lies before the previous card's, or is absent, runs at to the end. Each card must also
    // show its entry exactly as the store holds it now.
    QHash<QUuid, Entry> journal;
    for (const Entry &e : store.entries())
        journal.insert(e.id, e);
    for (LazyColumn *column : page->findChildren<LazyColumn *>()) {
        if (!column->isVisibleTo(page))
            continue;
        qsizetype at = 0;
        for (EntryCard *card : column->cards()) {
            while (at < column->entries().size() && column->entries().at(at).id != card->entry().id)
                ++at;
            if (at == column->entries().size())
                return QStringLiteral("a card out of its list's order: %1").arg(card->entry().text);
            if (!(card->entry() == journal.value(card->entry().id)))
                return QStringLiteral("a card shows an old state of: %1").arg(card->entry().text);
        }
    }
    return {};
}

// Writes each list as [..|..] of its entries' first 12 characters for failure messages; ids not in
// the store are left out.
QString idsText(const QList<QList<QUuid>> &lists, const Store &store)
{
    QStringList out;
    for (const QList<QUuid> &list : lists) {
        QStringList texts;
        for (const QUuid &id : list)
            for (const Entry &e : store.entries())
                if (e.id == id)
                    texts << e.text.left(12);
        out << QLatin1Char('[') + texts.join(QLatin1Char('|')) + QLatin1Char(']');
    }
    return out.join(QLatin1Char(' '));
}

// The cards in the order Tab reaches their controls.
QList<QUuid> tabbed(QWidget *page)
{
    // Follows the focus chain from the page until it comes back round, taking widgets that accept
    // Tab focus and are visible. Each is climbed to its card, and widgets outside cards are
    // skipped. Repeats in a row are merged, so a card with several controls counts once, while a
    // card reached again later appears twice and no longer matches the page's order.
    QList<QUuid> order;
    for (QWidget *w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(page))
            continue;
        QWidget *card = w;
        while (card && card != page && !qobject_cast<EntryCard *>(card))
            card = card->parentWidget();
        if (auto *entryCard = qobject_cast<EntryCard *>(card))
            if (order.isEmpty() || order.last() != entryCard->entry().id)
                order << entryCard->entry().id;
    }
    return order;
}

// True when every visible column has made the cards for all of its entries.
bool allMade(QWidget *page)
{
    for (LazyColumn *column : page->findChildren<LazyColumn *>())
        if (column->isVisibleTo(page) && column->builtCount() < column->totalCount())
            return false;
    return true;
}

// The kept page against one built afresh on the same journal, filters,
// day and size: the empty text when they match.
QString compareWithFresh(WindowFixture &f, ContentView &kept, Section section)
{
    // The kept page is shown on that section and settled before anything is read from it.
    kept.state().setSection(section);
    settle();
    settleCards(kept.page());
    // A second window over the same store and services, made on the stack and gone when this
    // function returns; the state copied next is all it takes from the kept one.
    ContentView fresh(f.store, f.voice, f.capture, f.fetch, f.settings, f.files);
    fresh.state().setDate(kept.state().date());
    fresh.state().setProject(kept.state().projectFilter());
    fresh.state().setProjectKind(kept.state().projectKind());
    fresh.state().setQuery(kept.state().query());
    fresh.state().setCollapsedIdeaFolders(kept.state().collapsedIdeaFolders());
    fresh.state().setSection(section);
    // Both windows have the same size so their scroll ranges can be compared.
    fresh.resize(kept.size());
    fresh.show();
    if (!QTest::qWaitForWindowExposed(&fresh))
        return QStringLiteral("the fresh window did not show");
    settle();
    settleCards(fresh.page());
    settle();

    // Every message starts with the section's title.
    const QString name = sectionTitle(section) + QStringLiteral(": ");
    auto *keptScroll = kept.findChild<QScrollArea *>(QStringLiteral("pageScroll"));
    auto *freshScroll = fresh.findChild<QScrollArea *>(QStringLiteral("pageScroll"));
    const PageLook was = lookAt(kept.page());
    const PageLook now = lookAt(fresh.page());
    // Only the kept page's problems are reported; the fresh page serves as the reference.
    if (!was.faults.isEmpty())
        return name + was.faults.join(QStringLiteral("; "));
    // Texts are compared in order, as the page reads.
    if (was.texts != now.texts)
        return name + QStringLiteral("texts\n  %1\nafresh\n  %2")
                          .arg(was.texts.join(QStringLiteral(" / ")), now.texts.join(QStringLiteral(" / ")));
    // Both sides list every entry, made or not, so this compares what the pages list rather than
    // how many cards they have made.
    if (was.lists != now.lists)
        return name + QStringLiteral("lists\n  %1\nafresh\n  %2")
                          .arg(idsText(was.lists, f.store), idsText(now.lists, f.store));
    const int keptRange = keptScroll->verticalScrollBar()->maximum();
    const int freshRange = freshScroll->verticalScrollBar()->maximum();
    // A tenth of the range, or of the view for a page shorter than that.
    const int slack = std::max(freshRange, freshScroll->viewport()->height()) / 10;
    // A fresh range of 2000 gives a slack of 200; a page with range 0 in a 600-pixel view gets 60.
    if (std::abs(keptRange - freshRange) > slack)
        return name + QStringLiteral("scroll range %1, afresh %2").arg(keptRange).arg(freshRange);
    // The cards made so far are checked before scrolling makes more.
    if (const QString fault = madeCardsFault(kept.page(), f.store); !fault.isEmpty())
        return name + fault;
    // Read from the top to the end, every card is made and right.
    QScrollBar *bar = keptScroll->verticalScrollBar();
    // Goes from the top one page step at a time, settling after each, for at most 200 steps or
    // until every visible column is complete.
    bar->setValue(0);
    settleCards(kept.page());
    for (int step = 0; step < 200 && !allMade(kept.page()); ++step) {
        bar->setValue(bar->value() + bar->pageStep());
        settleCards(kept.page());
    }
    // The message gives each unfinished column's made and total counts, its y and height in the
    // page, and the scroll value.
    if (!allMade(kept.page())) {
        QStringList where;
        for (LazyColumn *column : kept.page()->findChildren<LazyColumn *>())
            if (column->isVisibleTo(kept.page()) && column->builtCount() < column->totalCount())
                where << QStringLiteral("%1/%2 at %3 h %4 scroll %5")
                             .arg(column->builtCount())
                             .arg(column->totalCount())
                             .arg(column->mapTo(kept.page(), QPoint()).y())
                             .arg(column->height())
                             .arg(bar->value());
        return name + QStringLiteral("cards left unmade at the end of the page: ") + where.join(QStringLiteral(", "));
    }
    // A second check covers the cards the scrolling made.
    if (const QString fault = madeCardsFault(kept.page(), f.store); !fault.isEmpty())
        return name + fault;
    // Tab meets the cards in the page's order.
    QList<QUuid> read;
    // The page's order is its lists read one after another as lookAt walks them. Every card is
    // made by now, so Tab can reach each.
    for (const QList<QUuid> &list : lookAt(kept.page()).lists)
        read << list;
    // The focus chain must meet the cards in that same order.
    if (tabbed(kept.page()) != read)
        return name + QStringLiteral("Tab meets\n  %1\nthe page reads\n  %2")
                          .arg(idsText({tabbed(kept.page())}, f.store), idsText({read}, f.store));
    return {};
}

// ---- A journal of every kind and the changes a user makes ----

const QDateTime weekDay = QDateTime::fromString(QStringLiteral("2026-06-12T12:00"), Qt::ISODate);

// Four projects and entries of all eight kinds over nineteen days around
// Friday 2026-06-12, a few archived, some tasks done.
QByteArray everyKind()
{
    // Mixed case and accents give the search something to fold. The text is picked by (i*3 + i/8)
    // % 8, so entry 0 takes the first text, entry 1 the fourth and entry 8 the second.
    static const char *const texts[] = {
        "café sketch",    "garden meet",       "write kesu draft",   "Search should fold case: ÉCOLE vs école",
        "design tehtävä", "CAFÉ by the fence", "water the long bed", "Cafe plan"};
    static const Kind kinds[] = {Kind::note,    Kind::task, Kind::idea,   Kind::experiment,
                                 Kind::insight, Kind::done, Kind::resume, Kind::reflection};
    Journal journal;
    for (int p = 0; p < 4; ++p) {
        Project project;
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Project %1").arg(p);
        project.color = p;
        journal.projects.append(project);
    }
    for (int i = 0; i < 120; ++i) {
        Entry e;
        e.id = QUuid::createUuid();
        // The appended number makes every text unique.
        e.text = QStringLiteral("%1 %2").arg(QString::fromUtf8(texts[(i * 3 + i / 8) % 8])).arg(i);
        // Kinds cycle through all eight, so tasks are the entries with i % 8 == 1.
        e.kind = kinds[i % 8];
        // The days i*7 % 19 − 9 run from nine before to nine after; entry 3 lands at 21 % 19 − 9 =
        // −7 days. The hours i % 10 − 4 shift each entry by −4 to +5.
        e.date = dateStampFrom(weekDay.addDays(i * 7 % 19 - 9).addSecs(3600 * (i % 10 - 4)));
        // Every fifth entry (i % 5 == 4) has no project; the others cycle through the four.
        if (i % 5 < 4)
            e.projectID = journal.projects.at(i % 5).id;
        // Only tasks whose i is divisible by 3 are done: entry 9 is, entry 1 is not.
        e.completed = e.kind == Kind::task && i % 3 == 0;
        // Entries 0, 11, 22 and so on to 110 are archived, eleven of the 120.
        e.archived = i % 11 == 0;
        journal.entries.append(e);
    }
    QString error;
    return encodeJournal(journal, &error).value_or(QByteArray());
}

// The entries the current page lists that the test wants.
QList<Entry> listedOnPage(ContentView &window, const std::function<bool(const Entry &)> &wanted)
{
    // Reads each visible column's whole list, made cards or not, so a pick may be an entry whose
    // card cardInView still has to make.
    QList<Entry> listed;
    for (LazyColumn *column : window.page()->findChildren<LazyColumn *>())
        if (column->isVisibleTo(window.page()))
            for (const Entry &entry : column->entries())
                if (wanted(entry))
                    listed << entry;
    return listed;
}

// The card of an entry on the page, made and scrolled into view as a reader would.
EntryCard *cardInView(ContentView &window, const Entry &entry)
{
    // Gives null when the page isn't a WindowPage or has no card for the entry.
    auto *page = qobject_cast<WindowPage *>(window.page());
    EntryCard *card = page ? page->cardFor(entry.id) : nullptr;
    if (!card)
        return nullptr;
    // Lets the page lay out before scrolling to the card.
    settle();
    window.findChild<QScrollArea *>(QStringLiteral("pageScroll"))->ensureWidgetVisible(card);
    settleCards(window.page());
    // The card is looked up again after settling, and that one is returned.
    return page->cardFor(entry.id);
}

void typeText(QWidget *target, const QString &text, QRandomGenerator &random)
{
    for (const QChar c : text) {
        // Each character goes as key text with Key_unknown, so letters like é arrive as typed text
        // whatever the keyboard layout.
        QTest::sendKeyEvent(QTest::KeyAction::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
        // Sometimes the next key comes before the page has caught up.
        if (random.bounded(2))
            settle();
    }
}

// One change a user makes through the window, picked by the generator.
// Returns what it did, for the failure message; sets *fault when a change
// left the focus where it must not be.
QString randomChange(WindowFixture &f, ContentView &window, QRandomGenerator &random, QString *fault)
{
    // Picks uniformly over the list; every caller checks that the list isn't empty first.
    const auto pick = [&random](const QList<Entry> &list) { return list.at(random.bounded(int(list.size()))); };
    const auto isTask = [](const Entry &e) { return e.kind == Kind::task; };
    auto *search = window.findChild<QLineEdit *>(QStringLiteral("search"));
    // bounded(14) gives 0 to 13. Ticks by click and ticks by Space each take two values, so they
    // come twice as often as the other changes, and 13 falls to the default.
    switch (random.bounded(14)) {
    case 0:
    case 1: {
        const QList<Entry> tasks = listedOnPage(window, isTask);
        EntryCard *card = tasks.isEmpty() ? nullptr : cardInView(window, pick(tasks));
        if (!card)
            return QStringLiteral("no task to tick");
        const QString text = card->entry().text;
        // A click on the card's icon button ticks or unticks the task.
        QTest::mouseClick(card->iconButton(), Qt::LeftButton);
        return QStringLiteral("tick by click: ") + text;
    }
    case 2:
    case 3: {
        const QList<Entry> tasks = listedOnPage(window, isTask);
        EntryCard *card = tasks.isEmpty() ? nullptr : cardInView(window, pick(tasks));
        if (!card)
            return QStringLiteral("no task to tick");
        const Entry entry = card->entry();
        // A sheet closed before may have left no window active.
        window.activateWindow();
        if (!QTest::qWaitFor([&window] { return window.isActiveWindow(); }))
            *fault = QStringLiteral("the window did not become active");
        // Focus is given with Tab as the reason, as when a user tabs there.
        card->iconButton()->setFocus(Qt::TabFocusReason);
        if (QApplication::focusWidget() != card->iconButton())
            *fault = QStringLiteral("the tick of %1 took no focus").arg(entry.text);
        // Space on the focused tick; the card may move to another list.
        QTest::keyClick(card->iconButton(), Qt::Key_Space);
        settle();
        settleCards(window.page());
        // The focus stays on the tick of the same entry, wherever it went.
        auto *page = qobject_cast<WindowPage *>(window.page());
        // This is checked only while the entry still has a card on this page, and the message
        // names the widget that took the focus.
        if (EntryCard *now = page->cardFor(entry.id); now && QApplication::focusWidget() != now->iconButton())
            *fault = QStringLiteral("the focus left the tick of %1 for %2 %3 in %4")
                         .arg(entry.text,
                              QApplication::focusWidget()
                                  ? QString::fromLatin1(QApplication::focusWidget()->metaObject()->className())
                                  : QStringLiteral("none"),
                              QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName() : QString(),
                              sectionTitle(window.state().section()));
        return QStringLiteral("tick by Space: ") + entry.text;
    }
    case 4: {
        const QList<Entry> listed = listedOnPage(window, [](const Entry &) { return true; });
        if (listed.isEmpty())
            return QStringLiteral("nothing to change the type of");
        const Entry entry = pick(listed);
        // editEntry opens the sheet; after settling, the last visible EntryEditor found is used.
        window.sheets().editEntry(entry);
        settle();
        EntryEditor *editor = nullptr;
        for (EntryEditor *open : window.findChildren<EntryEditor *>())
            if (open->isVisible())
                editor = open;
        if (!editor)
            return QStringLiteral("no editor opened");
        // The new kind is drawn from captureKinds, and save() writes it.
        const Kind kind = captureKinds.at(random.bounded(int(captureKinds.size())));
        editor->pickKind(kind);
        editor->save();
        return QStringLiteral("type of %1 to %2").arg(entry.text, displayName(kind));
    }
    case 5: {
        const QList<Entry> live = listedOnPage(window, [](const Entry &e) { return !e.archived; });
        // Only entries not yet archived are picked, and toggleArchived() on the card archives the
        // chosen one.
        EntryCard *card = live.isEmpty() ? nullptr : cardInView(window, pick(live));
        if (!card)
            return QStringLiteral("nothing to archive");
        const QString text = card->entry().text;
        card->toggleArchived();
        return QStringLiteral("archive: ") + text;
    }
    case 6: {
        // Restoring needs the Archive page, reached through its sidebar item.
        testsupport::navItem(&window, sectionTitle(Section::archive))->click();
        settle();
        const QList<Entry> archived = listedOnPage(window, [](const Entry &e) { return e.archived; });
        EntryCard *card = archived.isEmpty() ? nullptr : cardInView(window, pick(archived));
        if (!card)
            return QStringLiteral("nothing to restore");
        const QString text = card->entry().text;
        card->toggleArchived();
        return QStringLiteral("restore: ") + text;
    }
    case 7: {
        const Kind kind = captureKinds.at(random.bounded(int(captureKinds.size())));
        const QList<Project> projects = f.store.projects();
        // p runs from 0 to the number of projects, and the top value means no project: with four
        // projects, 0 to 3 pick one and 4 leaves the entry unsorted.
        const int p = random.bounded(int(projects.size()) + 1);
        const QString text = QStringLiteral("Caught café %1").arg(random.bounded(1000));
        // Dated within a week either side of the journal's Friday and written straight to the
        // store, so the page must follow a change that came from outside it.
        f.store.add(text, kind, dateStampFrom(weekDay.addDays(random.bounded(15) - 7)),
                    p < projects.size() ? std::optional<QUuid>(projects.at(p).id) : std::nullopt);
        return QStringLiteral("capture: ") + text;
    }
    case 8: {
        const QList<QPushButton *> rows = testsupport::projectRows(&window);
        // The two values past the project rows choose the "allProjects" and "unsorted" buttons:
        // with four rows, 4 is all projects and 5 is unsorted.
        const int at = random.bounded(int(rows.size()) + 2);
        QPushButton *row = at < rows.size()
                               ? rows.at(at)
                               : window.findChild<QPushButton *>(at == rows.size() ? QStringLiteral("allProjects")
                                                                                   : QStringLiteral("unsorted"));
        row->click();
        return QStringLiteral("project filter: ") + row->accessibleName();
    }
    case 9: {
        const Section sections[] = {Section::day,      Section::week,    Section::ideas,
                                    Section::projects, Section::history, Section::archive};
        const Section section = sections[random.bounded(6)];
        // The day's own item brings back today; the test's journal lives in June 2026.
        if (section == Section::day)
            window.state().setSection(section);
        else
            testsupport::navItem(&window, sectionTitle(section))->click();
        return QStringLiteral("to ") + sectionTitle(section);
    }
    case 10: {
        // A filled search is erased key by key, sometimes settling between keys; an empty one gets
        // one of the seven words typed.
        if (!search->text().isEmpty()) {
            search->setFocus(Qt::MouseFocusReason);
            while (!search->text().isEmpty()) {
                QTest::keyClick(search, Qt::Key_Backspace);
                if (random.bounded(2))
                    settle();
            }
            return QStringLiteral("search erased");
        }
        static const char *const words[] = {"café", "ca", "É", "e", "sketch", "école", "Project"};
        const QString word = QString::fromUtf8(words[random.bounded(7)]);
        search->setFocus(Qt::MouseFocusReason);
        typeText(search, word, random);
        return QStringLiteral("search typed: ") + word;
    }
    case 11: {
        // Picks −9 to +9 days, the span everyKind's entries cover.
        const int days = random.bounded(19) - 9;
        window.state().setDate(dateStampFrom(weekDay.addDays(days)));
        return QStringLiteral("date: %1 days").arg(days);
    }
    case 12: {
        // Widths run from 720 to 1150 and heights from 540 to 800, both ends included.
        const QSize size(720 + random.bounded(431), 540 + random.bounded(261));
        window.resize(size);
        return QStringLiteral("resize to %1×%2").arg(size.width()).arg(size.height());
    }
    default: {
        // One time in three the fox setting is flipped; otherwise the page scrolls.
        if (random.bounded(3) == 0) {
            const bool fox = !f.settings.flag(SettingKeys::showFox);
            f.settings.setFlag(SettingKeys::showFox, fox);
            return fox ? QStringLiteral("mascot shown") : QStringLiteral("mascot hidden");
        }
        QScrollBar *bar = window.findChild<QScrollArea *>(QStringLiteral("pageScroll"))->verticalScrollBar();
        // bounded(maximum + 1) makes the maximum itself reachable; with a maximum of 0 the view
        // stays at the top.
        bar->setValue(random.bounded(bar->maximum() + 1));
        return QStringLiteral("scrolled to %1").arg(bar->value());
    }
    }
}

} // namespace

class TestInPlace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A fixed locale keeps the formatted texts the same on every machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void pagesFollowTheFiltersAndKeepTheirCards_data()
    {
        QTest::addColumn<Section>("section");
        // One row per section, named by its title.
        for (const Section section : {Section::day, Section::week, Section::archive, Section::ideas, Section::projects})
            QTest::newRow(qPrintable(sectionTitle(section))) << section;
    }

    void pagesFollowTheFiltersAndKeepTheirCards()
    {
        QFETCH(Section, section);
        WindowFixture f;
        const QUuid garden = *f.store.addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
        const QUuid lab = *f.store.addProject(QStringLiteral("Lab"), 1, QStringLiteral("hammer"));
        // Friday 2026-06-12 and its week.
        const struct
        {
            const char *text;
            Kind kind;
            const char *when;
            std::optional<QUuid> project;
        } rows[] = {
            {"Sow the beans", Kind::task, "2026-06-12T08:00", garden},
            {"Water the seedlings", Kind::task, "2026-06-12T09:00", garden},
            {"Order the sieve", Kind::task, "2026-06-12T10:00", lab},
            {"Sow a second row", Kind::idea, "2026-06-12T11:00", garden},
            {"A rain sensor", Kind::idea, "2026-06-10T12:00", lab},
            {"Mulch with straw", Kind::experiment, "2026-06-12T13:00", garden},
            {"Built the trellis", Kind::done, "2026-06-11T14:00", garden},
            {"Pick the thread up", Kind::resume, "2026-06-12T07:00", garden},
            {"Check the straw", Kind::resume, "2026-06-15T08:00", garden},
            {"Old sowing plan", Kind::task, "2026-06-09T08:00", garden},
            {"Loose note", Kind::note, "2026-06-12T15:00", std::nullopt},
        };
        for (const auto &row : rows)
            f.store.add(QString::fromUtf8(row.text), row.kind, at(QString::fromLatin1(row.when)), row.project);
        // Archived before the window exists, so "restore" has an archived entry to bring back.
        f.store.update(find(f.store, QStringLiteral("Old sowing plan")), [](Entry &e) { e.archived = true; });

        ContentView &window = f.make();
        window.state().setDate(at("2026-06-12T12:00"));
        window.state().setSection(section);
        // The Projects page shows a story only for a chosen project, and Garden holds most rows.
        if (section == Section::projects)
            window.state().setProject(uuidText(garden));
        showAt(window, 1150);

        // Each change finds its entry by text when it runs, so it edits the entry as the earlier
        // changes left it. A QVERIFY inside the lambda returns only from the lambda, which is why
        // the loop checks currentTestFailed().
        const auto update = [&f](const char *text, const std::function<void(Entry &)> &edit) {
            return [&f, text, edit] { QVERIFY(f.store.update(find(f.store, QString::fromUtf8(text)), edit)); };
        };
        const struct
        {
            const char *name;
            std::function<void()> change;
        } changes[] = {
            {"tick", update("Sow the beans", [](Entry &e) { e.completed = true; })},
            {"move to tomorrow", update("Water the seedlings", [](Entry &e) { e.date = at("2026-06-13T09:00"); })},
            {"archive", update("Sow a second row", [](Entry &e) { e.archived = true; })},
            {"restore", update("Old sowing plan", [](Entry &e) { e.archived = false; })},
            {"edit", update("Mulch with straw", [](Entry &e) { e.text = QStringLiteral("Mulch with hay"); })},
            {"to another project", update("A rain sensor", [garden](Entry &e) { e.projectID = garden; })},
            {"capture",
             [&f] { f.store.add(QStringLiteral("Sow late"), Kind::idea, at("2026-06-12T16:00"), std::nullopt); }},
            {"search", [&window] { window.state().setQuery(QStringLiteral("sow")); }},
            {"search cleared", [&window] { window.state().setQuery(QString()); }},
            {"untick", update("Sow the beans", [](Entry &e) { e.completed = false; })},
        };
        // The page widget is kept, because every change must leave the same page in place.
        QWidget *page = window.page();
        // Before any change, the made cards are already the start of what the filters give.
        QCOMPARE(sorted(shownLists(page)), madeOf(expected(section, window), shownLists(page)));
        for (const auto &change : changes) {
            // Cards and entries are recorded as they were before the change, to tell entries the
            // change left alone from changed ones.
            const QHash<QUuid, EntryCard *> before = cardsOf(page);
            QHash<QUuid, Entry> entriesBefore;
            for (const Entry &e : f.store.entries())
                entriesBefore.insert(e.id, e);
            change.change();
            if (QTest::currentTestFailed())
                return;
            settle();
            QCOMPARE(window.page(), page);
            QVERIFY2(sorted(shownLists(page)) == madeOf(expected(section, window), shownLists(page)), change.name);
            const QHash<QUuid, EntryCard *> after = cardsOf(page);
            // An entry that existed before and still equals its old state must keep the very same
            // card widget; changed entries may get new cards.
            for (auto it = after.cbegin(); it != after.cend(); ++it) {
                if (before.contains(it.key()) && entriesBefore.value(it.key()) == it.value()->entry())
                    QVERIFY2(before.value(it.key()) == it.value(),
                             qPrintable(QStringLiteral("%1: %2 was made anew")
                                            .arg(QString::fromUtf8(change.name), it.value()->entry().text)));
            }
        }
    }

    // A list below the first makes its first card at once; that card, pushed
    // past it by a new entry, stays the same widget while it is on screen.
    void aCardOnScreenStaysWhenPushedPastTheFirstOnes()
    {
        WindowFixture f;
        // A done entry and a task ticked below; together they make the page's two cards.
        f.store.add(QStringLiteral("Built the trellis"), Kind::done, at("2026-06-10T08:00"), std::nullopt);
        f.store.add(QStringLiteral("Sow the beans"), Kind::task, at("2026-06-10T09:00"), std::nullopt);
        QVERIFY(f.store.update(find(f.store, QStringLiteral("Sow the beans")), [](Entry &e) { e.completed = true; }));
        ContentView &window = f.make();
        window.state().setDate(at("2026-06-12T12:00"));
        window.state().setSection(Section::week);
        showActive(window, QSize(1150, 800));
        settleCards(window.page());
        // Watched, as a card made anew may take the place in memory of one gone.
        QHash<QUuid, QPointer<EntryCard>> before;
        for (EntryCard *card : cardsOf(window.page()))
            before.insert(card->entry().id, card);
        // Exactly these two cards are made.
        QCOMPARE(before.size(), 2);
        // The latest comes first in its list.
        f.store.add(QStringLiteral("Water the beans"), Kind::task, at("2026-06-11T08:00"), std::nullopt);
        // Ticked like the earlier task.
        QVERIFY(f.store.update(find(f.store, QStringLiteral("Water the beans")), [](Entry &e) { e.completed = true; }));
        settleCards(window.page());
        const QHash<QUuid, EntryCard *> after = cardsOf(window.page());
        // The new entry adds the third card.
        QCOMPARE(after.size(), 3);
        for (const Entry &entry : f.store.entries())
            if (before.contains(entry.id))
                QVERIFY2(before.value(entry.id) && after.value(entry.id) == before.value(entry.id),
                         qPrintable(entry.text + QStringLiteral(" was made anew")));
    }

    // A kept page makes what fills the view and little more, also when it
    // is shown again: the lists must not judge the view by the page squeezed
    // into the last page's height while the window lays it out anew.
    void keptPagesMakeOnlyWhatFillsTheView_data()
    {
        QTest::addColumn<Section>("section");
        QTest::addColumn<bool>("story");
        QTest::newRow("Ideas") << Section::ideas << false;
        QTest::newRow("a project's story") << Section::projects << true;
    }

    void keptPagesMakeOnlyWhatFillsTheView()
    {
        QFETCH(Section, section);
        QFETCH(bool, story);
        // The fixture is loaded with manyIdeas' 360 ideas.
        WindowFixture f(true, {}, manyIdeas());
        // The fourth project, whose story the second row shows.
        const QUuid project = f.store.projects().at(3).id;
        ContentView &window = f.make();
        if (story)
            window.state().setProject(uuidText(project));
        showAt(window, 1150);
        auto *scroll = window.findChild<QScrollArea *>(QStringLiteral("pageScroll"));
        // Back from a short page, laid out before the kept one shows again.
        const auto leaveAndReturn = [&window, section] {
            // Day is settled before coming back, so the kept page returns after another page has
            // been laid out.
            window.state().setSection(Section::day);
            settleCards(window.page());
            window.state().setSection(section);
        };
        const struct
        {
            const char *name;
            std::function<void()> change;
        } steps[] = {
            {"first show", [&window, section] { window.state().setSection(section); }},
            {"a refresh",
             [&f] { f.store.add(QStringLiteral("A new idea"), Kind::idea, dateStampNow(), std::nullopt); }},
            {"left and shown again", leaveAndReturn},
            {"left and shown again, changed meanwhile",
             [&] {
                 window.state().setSection(Section::day);
                 f.store.add(QStringLiteral("Another idea"), Kind::idea, dateStampNow(), project);
                 leaveAndReturn();
             }},
            {"left and shown again once more", leaveAndReturn},
            {"scrolled past a few folders",
             [scroll] {
                 QScrollBar *bar = scroll->verticalScrollBar();
                 // Scrolls ten viewport heights down; setValue stops at the scroll bar's maximum.
                 bar->setValue(bar->value() + 10 * scroll->viewport()->height());
             }},
            {"a refresh, scrolled",
             [&f] { f.store.add(QStringLiteral("Late idea"), Kind::idea, dateStampNow(), std::nullopt); }},
        };
        QWidget *page = nullptr;
        for (const auto &step : steps) {
            step.change();
            settleCards(window.page());
            // The page of the first step is the one every later step must keep.
            if (!page)
                page = window.page();
            QCOMPARE(window.page(), page);
            QVERIFY(!cardsOf(page).isEmpty());
            // After each step the page must hold no more cards than the view needs, and nothing in
            // sight may be left without cards.
            const QString beyond = cardsBeyondNeed(page, scroll);
            QVERIFY2(beyond.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(QString::fromUtf8(step.name), beyond)));
            const QString unfilled = sightUnfilled(page, scroll);
            QVERIFY2(unfilled.isEmpty(),
                     qPrintable(QStringLiteral("%1: %2").arg(QString::fromUtf8(step.name), unfilled)));
        }
    }

    void pagesFollowTheDateToAnotherDay_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("clockFrom");
        QTest::addColumn<QString>("clockTo");
        // A clock a month past every row's dates, for the rows where only the shown date moves.
        const QString later = QStringLiteral("2026-07-12T12:00");
        // The rows move within a day and across midnight forwards and backwards. Two more keep the
        // shown day while the clock crosses midnight into it or out of it.
        QTest::newRow("another hour of the same day") << "2026-06-12T09:00"
                                                      << "2026-06-12T21:00" << later << later;
        QTest::newRow("a minute past midnight") << "2026-06-12T23:59"
                                                << "2026-06-13T00:01" << later << later;
        QTest::newRow("a minute before midnight") << "2026-06-12T00:01"
                                                  << "2026-06-11T23:59" << later << later;
        QTest::newRow("the same day as the clock comes to it") << "2026-06-13T10:00"
                                                               << "2026-06-13T11:00"
                                                               << "2026-06-12T23:00"
                                                               << "2026-06-13T00:30";
        QTest::newRow("the same day as the clock leaves it") << "2026-06-12T10:00"
                                                             << "2026-06-12T11:00"
                                                             << "2026-06-12T12:00"
                                                             << "2026-06-13T00:30";
    }

    // The day and the week made on one date, then the date moved (and the
    // clock with it): each page shows what one made afresh shows.
    void pagesFollowTheDateToAnotherDay()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, clockFrom);
        QFETCH(QString, clockTo);
        WindowFixture f(true, {}, everyKind());
        // The store's clock reads this variable by reference, so assigning it below moves the
        // clock.
        DateStamp clock = at(clockFrom);
        f.store.setClock([&clock] { return clock; });
        ContentView &window = f.make();
        window.state().setDate(at(from));
        showActive(window, QSize(1150, 800));
        // Week and Day are both built on the first date, so each is a kept page when the date
        // moves.
        for (const Section section : {Section::week, Section::day}) {
            window.state().setSection(section);
            settle();
            settleCards(window.page());
        }
        // The clock moves first, then the shown date.
        clock = at(clockTo);
        window.state().setDate(at(to));
        settle();
        // Each page, kept since before the move, is compared with one built on the new date.
        for (const Section section : {Section::day, Section::week}) {
            const QString fault = compareWithFresh(f, window, section);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
    }

    // Sequences of changes through the window on a journal of every kind,
    // then every page against one built afresh. The three scripted rows are
    // the ways the week once kept sections and cards it no longer had; the
    // seeded rows are random sequences that reproduce from their seed.
    void pagesMatchFreshOnesAfterChanges_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("seed");
        QTest::newRow("week, a project from the sidebar, week again") << QStringLiteral("project") << 0;
        QTest::newRow("week, search typed and erased") << QStringLiteral("search") << 0;
        QTest::newRow("week at 720×540, three ticks by Space") << QStringLiteral("space") << 0;
        // Each seed gives its own random sequence of thirty changes.
        for (const int seed : {1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233})
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << QStringLiteral("random") << seed;
    }

    void pagesMatchFreshOnesAfterChanges()
    {
        QFETCH(QString, script);
        QFETCH(int, seed);
        WindowFixture f(true, {}, everyKind());
        ContentView &window = f.make();
        window.state().setDate(dateStampFrom(weekDay));
        // The space row uses the smallest size randomChange can pick.
        showActive(window, script == QLatin1String("space") ? QSize(720, 540) : QSize(1150, 800));
        // A fixed seed gives the same sequence of changes on every run.
        QRandomGenerator random(seed);
        QStringList done;
        // Every step is recorded for the failure message and settled with its cards before the
        // next one.
        const auto step = [&](const QString &what) {
            done << what;
            settle();
            settleCards(window.page());
        };
        testsupport::navItem(&window, sectionTitle(Section::week))->click();
        step(QStringLiteral("to Your week"));
        // Chooses a project from the sidebar, then the Week item again.
        if (script == QLatin1String("project")) {
            for (QPushButton *row : testsupport::projectRows(&window))
                if (row->accessibleName() == QLatin1String("Project 1"))
                    row->click();
            step(QStringLiteral("project filter: Project 1"));
            testsupport::navItem(&window, sectionTitle(Section::week))->click();
            step(QStringLiteral("to Your week"));
        } else if (script == QLatin1String("search")) {
            auto *search = window.findChild<QLineEdit *>(QStringLiteral("search"));
            search->setFocus(Qt::MouseFocusReason);
            // Types one letter at a time and settles after each, then erases the same way.
            for (const QChar c : QStringLiteral("café")) {
                QTest::sendKeyEvent(QTest::KeyAction::Click, search, Qt::Key_unknown, QString(c), Qt::NoModifier);
                step(QStringLiteral("typed ") + c);
            }
            while (!search->text().isEmpty()) {
                QTest::keyClick(search, Qt::Key_Backspace);
                step(QStringLiteral("erased a letter"));
            }
        } else if (script == QLatin1String("space")) {
            // Takes the first open task the week lists; its tick is pressed three times, ticking,
            // unticking and ticking again.
            const QList<Entry> open =
                listedOnPage(window, [](const Entry &e) { return e.kind == Kind::task && !e.completed; });
            QVERIFY(!open.isEmpty());
            EntryCard *card = cardInView(window, open.first());
            QVERIFY(card);
            card->iconButton()->setFocus(Qt::TabFocusReason);
            for (int press = 0; press < 3; ++press) {
                QWidget *focus = QApplication::focusWidget();
                QVERIFY(focus);
                QTest::keyClick(focus, Qt::Key_Space);
                step(QStringLiteral("Space on the tick of ") + open.first().text);
                // After each press the focus must be on the tick of that entry's current card.
                QCOMPARE(QApplication::focusWidget(),
                         qobject_cast<WindowPage *>(window.page())->cardFor(open.first().id)->iconButton());
            }
            // KESU_SCREENSHOT=/some/folder keeps the page as the presses left it.
            testsupport::keepScreenshot(&window, QStringLiteral("week-after-space-ticks"));
        } else {
            // Makes thirty random changes; a focus problem fails at once with the steps so far.
            for (int change = 0; change < 30; ++change) {
                QString fault;
                const QString what = randomChange(f, window, random, &fault);
                step(what);
                QVERIFY2(fault.isEmpty(),
                         qPrintable(fault + QStringLiteral("\nafter:\n  ") + done.join(QStringLiteral("\n  "))));
            }
        }
        // Each of these five pages of the kept window is compared with one built afresh.
        for (const Section section :
             {Section::week, Section::day, Section::archive, Section::ideas, Section::projects}) {
            const QString fault = compareWithFresh(f, window, section);
            // The fault first: a long message is cut short.
            QVERIFY2(fault.isEmpty(),
                     qPrintable(QStringLiteral("%1\nafter:\n  %2").arg(fault, done.join(QStringLiteral("\n  ")))));
        }
    }
};

QTEST_MAIN(TestInPlace)
#include "test_inplace.moc"
