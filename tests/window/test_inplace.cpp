// Pages change in place, offscreen: after each change of a table, a page's
// cards are exactly what the entry filters give, and the cards of entries
// the change left alone are the same widgets as before.
#include "journal/journalcoding.h"
#include "journal/uuidtext.h"
#include "pagetesthelpers.h"
#include "window/model/daygroups.h"
#include "window/cards/entrycard.h"
#include "window/cards/entrylisting.h"
#include "window/model/ideafolders.h"
#include "window/cards/lazycolumn.h"
#include "window/model/projectstory.h"
#include "window/model/weeksections.h"
#include "windowfixture.h"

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
    // Hidden columns and columns with no cards yet are skipped, so a list that has made nothing
    // never shows up as an empty list.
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

// Orders lists by their first entry's id text, so the comparison does not depend on the order in
// which the page created its columns.
Lists sorted(Lists lists)
{
    // Empty lists must go before sorting, because the comparator reads first(), which needs at
    // least one entry.
    lists.removeIf([](const QList<Entry> &list) { return list.isEmpty(); });
    std::sort(lists.begin(), lists.end(), [](const QList<Entry> &a, const QList<Entry> &b) {
        return a.first().id.toString() < b.first().id.toString();
    });
    return lists;
}

QHash<QUuid, EntryCard *> cardsOf(QWidget *page)
{
    // Keyed by entry id. If two visible columns show the same entry, the one found later replaces
    // the earlier.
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
    // Works the lists out from the model functions and the window's state alone, never from the
    // page's widgets, so the page is checked against an independent answer.
    const QList<Entry> filtered = window.state().filtered();
    Lists lists;
    if (section == Section::day) {
        // Four lists for the state's date. Any of them may be empty, and sorted drops those.
        const DayGroups groups =
            dayGroups(EntryFilters::daily(filtered, window.state().date()), filtered, window.state().date(), false);
        lists = {groups.threads, groups.planned, groups.unfolded, groups.nextThreads};
    } else if (section == Section::week) {
        // One list per week section, each newest first.
        for (const WeekSection &part : weekSections(EntryFilters::week(filtered, window.state().date())))
            lists.append(EntryFilters::latestFirst(part.entries));
    } else if (section == Section::archive) {
        lists = {EntryFilters::latestFirst(EntryFilters::archived(filtered))};
    } else if (section == Section::ideas) {
        // One list per folder, grouped against the store's projects and narrowed by the project
        // filter and the search query.
        const IdeaFolders::Page page = IdeaFolders::page(filtered, window.services().store.projects(),
                                                         window.state().projectFilter(), window.state().query());
        for (const IdeaFolders::Folder &folder : page.folders)
            lists.append(EntryFilters::latestFirst(folder.ideas));
    } else if (section == Section::projects) {
        lists = {EntryFilters::latestFirst(ProjectStory::story(filtered, window.state().projectKind()))};
    }
    // Sorted the same way as the shown lists, so the two sides compare list by list.
    return sorted(lists);
}

// The expected lists as far as their cards are made: a list's cards are
// made from its top, so each shown list is the start of its expected one.
Lists madeOf(const Lists &expected, const Lists &shown)
{
    // For example, if the expected list headed by X has 40 entries and the page shows X's list
    // with 12 cards, X's list is cut to its first 12. An expected list that heads no shown list
    // stays whole, so a list the page never showed still fails.
    QHash<QUuid, qsizetype> made;
    // Every shown list has at least one entry, because shownLists skips empty columns, so first()
    // is sound here.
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
    // Built in memory and encoded, so the fixture can put it on disk before its store opens the
    // folder.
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
            // Project p's idea i is (30p + i + 1) days old. Project 0's first idea is one day old
            // and project 11's last is 360 days old, so no two ideas share a date.
            e.date = now - (p * 30 + i + 1) * 86400.0;
            e.projectID = project.id;
            journal.entries.append(e);
        }
    }
    QString error;
    // An encoding error gives an empty array, which the fixture takes as no journal to write.
    return encodeJournal(journal, &error).value_or(QByteArray());
}

// Cards a page made that its lists do not need: each list may make the
// cards down to a little beyond the view and one batch more, and a list
// with nothing near the view none at all.
QString cardsBeyondNeed(QWidget *page, QScrollArea *scroll)
{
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
        // A list with no card near the view gets no allowance, so any card it made pushes the
        // total over. Lists with 5, 0 and 2 near cards allow 5 plus a batch and 2 plus a batch.
        allowed += shown > 0 ? shown + EntryListing::batch : 0;
    }
    // The check is page-wide: one list may run over if others leave room. An empty string means it
    // passed.
    return made <= allowed ? QString() : QStringLiteral("%1 cards made, %2 needed").arg(made).arg(allowed);
}

// What is in sight without its cards: a folder still waiting, or a list
// that stops short of the view's bottom with cards left to make.
QString sightUnfilled(QWidget *page, QScrollArea *scroll)
{
    QWidget *viewport = scroll->viewport();
    const auto inSight = [viewport](QWidget *w) {
        // A widget is in sight when its rectangle, mapped into viewport coordinates, overlaps the
        // viewport's own rectangle.
        return QRect(w->mapTo(viewport, QPoint(0, 0)), w->size()).intersects(viewport->rect());
    };
    for (QWidget *slot : page->findChildren<QWidget *>(QStringLiteral("pendingIdeas")))
        if (slot->isVisibleTo(page) && inSight(slot))
            return QStringLiteral("a folder in sight waits for its cards");
    for (LazyColumn *column : page->findChildren<LazyColumn *>()) {
        // A column that has made all its cards is skipped, since nothing more could fill the view.
        if (!column->isVisibleTo(page) || !inSight(column) || column->builtCount() == column->totalCount())
            continue;
        EntryCard *last = column->cards().isEmpty() ? nullptr : column->cards().last();
        // The list fails when it has no cards yet, or when its last card ends above the viewport's
        // bottom. With a 700-pixel viewport, a last card ending at 650 fails and one ending at 700
        // passes.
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
    // Starts at -1 so the first count of made cards is never taken as unchanged.
    int before = -1;
    // The cap of 50 turns stops a page that keeps making cards from hanging the test. The loop
    // then just returns.
    for (int turn = 0; turn < 50; ++turn) {
        settle();
        int made = 0;
        for (LazyColumn *column : page->findChildren<LazyColumn *>())
            made += column->builtCount();
        // Two equal totals in a row mean a turn made no cards.
        if (made == before)
            return;
        before = made;
    }
}

Entry find(const Store &store, const QString &text)
{
    // The first entry with exactly this text. With no match, a default-constructed Entry is
    // returned.
    for (const Entry &e : store.entries())
        if (e.text == text)
            return e;
    return {};
}

} // namespace

class TestInPlace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A fixed default locale keeps locale-dependent text, such as the row names from sectionTitle,
    // the same on every machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void pagesFollowTheFiltersAndKeepTheirCards_data()
    {
        QTest::addColumn<Section>("section");
        for (const Section section : {Section::day, Section::week, Section::archive, Section::ideas, Section::projects})
            QTest::newRow(qPrintable(sectionTitle(section))) << section;
    }

    void pagesFollowTheFiltersAndKeepTheirCards()
    {
        QFETCH(Section, section);
        WindowFixture f;
        // Each addProject result is dereferenced as it comes.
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
        // Archived only after adding, since add takes no archived flag. The "restore" change later
        // brings it back.
        f.store.update(find(f.store, QStringLiteral("Old sowing plan")), [](Entry &e) { e.archived = true; });

        ContentView &window = f.make();
        window.state().setDate(at("2026-06-12T12:00"));
        window.state().setSection(section);
        // The projects page needs a chosen project, so it shows the first project's story.
        if (section == Section::projects)
            window.state().setProject(uuidText(garden));
        showAt(window, 1150);

        // A QVERIFY inside the inner lambda returns only from that lambda, which is why the loop
        // checks currentTestFailed after each change.
        const auto update = [&f](const char *text, const std::function<void(Entry &)> &edit) {
            return [&f, text, edit] { QVERIFY(f.store.update(find(f.store, QString::fromUtf8(text)), edit)); };
        };
        // The changes run in order on the state each one leaves behind. "untick" undoes "tick",
        // and "search cleared" undoes "search".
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
        QWidget *page = window.page();
        // The page is checked once before any change, so a fault in the first build is not blamed
        // on the first change.
        QCOMPARE(sorted(shownLists(page)), madeOf(expected(section, window), shownLists(page)));
        for (const auto &change : changes) {
            // Cards and entry values are snapshotted before the change, so the check can tell
            // untouched entries from changed ones.
            const QHash<QUuid, EntryCard *> before = cardsOf(page);
            QHash<QUuid, Entry> entriesBefore;
            for (const Entry &e : f.store.entries())
                entriesBefore.insert(e.id, e);
            change.change();
            if (QTest::currentTestFailed())
                return;
            settle();
            // The page must be the same widget throughout: it is changed in place, never replaced.
            QCOMPARE(window.page(), page);
            QVERIFY2(sorted(shownLists(page)) == madeOf(expected(section, window), shownLists(page)), change.name);
            const QHash<QUuid, EntryCard *> after = cardsOf(page);
            for (auto it = after.cbegin(); it != after.cend(); ++it) {
                // Only cards whose entry existed and is unchanged must be the same widget. Cards
                // for edited or new entries may be made anew.
                if (before.contains(it.key()) && entriesBefore.value(it.key()) == it.value()->entry())
                    QVERIFY2(before.value(it.key()) == it.value(),
                             qPrintable(QStringLiteral("%1: %2 was made anew")
                                            .arg(QString::fromUtf8(change.name), it.value()->entry().text)));
            }
        }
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
        // The guide counts as seen, settings use the default path, and the journal holds the 360
        // ideas of manyIdeas.
        WindowFixture f(true, {}, manyIdeas());
        // The fourth project; a story of 30 ideas from the middle of the journal.
        const QUuid project = f.store.projects().at(3).id;
        ContentView &window = f.make();
        if (story)
            window.state().setProject(uuidText(project));
        showAt(window, 1150);
        auto *scroll = window.findChild<QScrollArea *>(QStringLiteral("pageScroll"));
        // Back from a short page, laid out before the kept one shows again.
        const auto leaveAndReturn = [&window, section] {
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
                 // Ten viewports down; QScrollBar::setValue clamps at the maximum if the page is
                 // shorter.
                 bar->setValue(bar->value() + 10 * scroll->viewport()->height());
             }},
            {"a refresh, scrolled",
             [&f] { f.store.add(QStringLiteral("Late idea"), Kind::idea, dateStampNow(), std::nullopt); }},
        };
        // Taken after the first step, since only that step shows the section.
        QWidget *page = nullptr;
        for (const auto &step : steps) {
            step.change();
            settleCards(window.page());
            if (!page)
                page = window.page();
            QCOMPARE(window.page(), page);
            // An empty page would pass both checks below without showing anything, so at least one
            // card must exist.
            QVERIFY(!cardsOf(page).isEmpty());
            const QString beyond = cardsBeyondNeed(page, scroll);
            QVERIFY2(beyond.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(QString::fromUtf8(step.name), beyond)));
            // Too few cards in sight and too many made are checked separately, so a page cannot
            // pass one by failing the other.
            const QString unfilled = sightUnfilled(page, scroll);
            QVERIFY2(unfilled.isEmpty(),
                     qPrintable(QStringLiteral("%1: %2").arg(QString::fromUtf8(step.name), unfilled)));
        }
    }
};

QTEST_MAIN(TestInPlace)
#include "test_inplace.moc"
