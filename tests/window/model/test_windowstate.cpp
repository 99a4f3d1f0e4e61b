// The window's state: the sections' table, what each setter announces, and
// the lists the pages read through the filters.
#include "journal/referencedate.h"
#include "journal/store.h"
#include "journal/uuidtext.h"
#include "testsupport/entrytexts.h"
#include "testsupport/sections.h"
#include "window/model/windowstate.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kesu;
using testsupport::texts;

namespace {

// The ISO text carries no zone, so QDateTime::fromString reads it as local time before it becomes
// the journal's DateStamp.
DateStamp at(const char *wallClock)
{
    return dateStampFrom(QDateTime::fromString(QString::fromLatin1(wallClock), Qt::ISODate));
}

// A journal around Wednesday 2026-06-10, a week of the C locale's Monday.
struct DayJournal
{
    // There are two entries on the fixture's day and an idea two days earlier in the same week.
    // There is also an idea about six weeks earlier, an archived idea on the day, and a note five
    // days later.
    DayJournal()
    {
        garden = *store.addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
        store.add(QStringLiteral("Sow the beans"), Kind::task, at("2026-06-10T10:00"), garden);
        store.add(QStringLiteral("Loose seed note"), Kind::note, at("2026-06-10T09:00"));
        store.add(QStringLiteral("A seed bank"), Kind::idea, at("2026-06-08T12:00"), garden);
        store.add(QStringLiteral("An old idea"), Kind::idea, at("2026-05-01T12:00"));
        store.add(QStringLiteral("Shelved seed idea"), Kind::idea, at("2026-06-10T11:00"), garden);
        // update takes entries().last(), so it must come straight after adding the entry it
        // archives.
        store.update(store.entries().last(), [](Entry &e) { e.archived = true; });
        store.add(QStringLiteral("Next week's seeds"), Kind::note, at("2026-06-15T08:00"), garden);
    }

    // dir must be declared before store, since members are built in declaration order and store is
    // built from dir.path(). The directory goes when the DayJournal does.
    QTemporaryDir dir;
    Store store{dir.path()};
    QUuid garden;
};

// Every change signal of the state, counted.
struct Spies
{
    // Each of the six change signals is watched under a short name, and the expected lists in
    // settersAnnounceRealChanges use these names.
    explicit Spies(WindowState &state)
    {
        const QList<std::pair<QString, void (WindowState::*)()>> changes = {
            {QStringLiteral("section"), &WindowState::sectionChanged},
            {QStringLiteral("project"), &WindowState::projectChanged},
            {QStringLiteral("projectKind"), &WindowState::projectKindChanged},
            {QStringLiteral("date"), &WindowState::dateChanged},
            {QStringLiteral("query"), &WindowState::queryChanged},
            {QStringLiteral("folders"), &WindowState::collapsedIdeaFoldersChanged},
        };
        for (const auto &[name, signal] : changes)
            spies.emplace_back(name, std::make_unique<QSignalSpy>(&state, signal));
    }

    // The signals heard since the last call, by name, each as often as heard.
    QStringList heard()
    {
        // Names come out in the order of the table above, not in the order the signals fired, so
        // "section" always comes before "date".
        QStringList names;
        for (const auto &[name, spy] : spies) {
            for (qsizetype i = 0; i < spy->count(); ++i)
                names << name;
            // Clearing each spy makes the next call report only later signals, so a first change
            // and its repeat are checked apart.
            spy->clear();
        }
        return names;
    }

    // The spies are held through unique_ptr because QSignalSpy cannot be copied or moved, while
    // the vector may move its elements as it grows.
    std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> spies;
};

} // namespace

class TestWindowState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a section, its sidebar title, its header text, the page that shows it,
    // whether it has chrome, and whether it picks a date.
    void sections_data()
    {
        QTest::addColumn<Section>("section");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("header");
        QTest::addColumn<Section>("page");
        QTest::addColumn<bool>("chrome");
        QTest::addColumn<bool>("datePicker");

        const QString day = QStringLiteral("What will today become?");
        QTest::newRow("day") << Section::day << "Your day" << day << Section::day << true << true;
        QTest::newRow("week") << Section::week << "Your week"
                              << "Look at what took shape." << Section::week << true << true;
        QTest::newRow("fetch") << Section::fetch << "Fetch" << day << Section::fetch << true << false;
        // Tasks and the guide are the only sections without chrome, and day, week and history the
        // only ones with a date picker.
        QTest::newRow("tasks") << Section::tasks << "Tasks" << day << Section::tasks << false << false;
        QTest::newRow("ideas") << Section::ideas << "Ideas"
                               << "Let an idea be an idea." << Section::ideas << true << false;
        QTest::newRow("projects") << Section::projects << "Projects"
                                  << "Follow the thread." << Section::projects << true << false;
        // History has its own title but is shown on the day page under the day's header.
        QTest::newRow("history") << Section::history << "History" << day << Section::day << true << true;
        QTest::newRow("archive") << Section::archive << "Archive"
                                 << "Kept for another day." << Section::archive << true << false;
        QTest::newRow("guide") << Section::guide << "Meet Kesu" << day << Section::guide << false << false;
    }

    // Each section's title leads back to it, and each has its header, its
    // page and its chrome.
    void sections()
    {
        QFETCH(Section, section);
        QFETCH(QString, title);
        QFETCH(QString, header);
        QFETCH(Section, page);
        QFETCH(bool, chrome);
        QFETCH(bool, datePicker);
        QCOMPARE(sectionTitle(section), title);
        // sectionWithTitle must undo sectionTitle, so every title must be distinct.
        QCOMPARE(sectionWithTitle(title), std::optional(section));
        QCOMPARE(headerTitle(section), header);
        QCOMPARE(pageOf(section), page);
        QCOMPARE(hasChrome(section), chrome);
        QCOMPARE(picksDate(section), datePicker);
    }

    // The sidebar's order, the guide last, each section once.
    void everySectionInTheSidebarsOrder()
    {
        QStringList titles;
        // allSections is expected to give the nine sections in sidebar order.
        for (const Section section : allSections())
            titles << sectionTitle(section);
        QCOMPARE(titles, (QStringList{"Your day", "Your week", "Fetch", "Tasks", "Ideas", "Projects", "History",
                                      "Archive", "Meet Kesu"}));
    }

    // Only an exact title names a section: another case, padding or a header text gives none.
    void otherTextsAreNoSection_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("empty") << QString();
        QTest::newRow("unknown") << "Someday";
        QTest::newRow("other case") << "your day";
        QTest::newRow("padded") << " Fetch";
        QTest::newRow("header title") << "Follow the thread.";
    }

    void otherTextsAreNoSection()
    {
        QFETCH(QString, title);
        QVERIFY(!sectionWithTitle(title));
    }

    // Each row names a change made in the test and the signals it should raise, by the names Spies
    // uses.
    void settersAnnounceRealChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("heard");
        QTest::newRow("section") << "section" << QStringList{"section"};
        QTest::newRow("project") << "project" << QStringList{"project"};
        QTest::newRow("project by its text") << "project text" << QStringList{"project"};
        QTest::newRow("kind") << "projectKind" << QStringList{"projectKind"};
        QTest::newRow("date") << "date" << QStringList{"date"};
        QTest::newRow("query") << "query" << QStringList{"query"};
        QTest::newRow("folders") << "folders" << QStringList{"folders"};
        QTest::newRow("to another section") << "navigate week" << QStringList{"section"};
        // Going to the day raises both section and date, because it also sets the date back to
        // today.
        QTest::newRow("to the day: back to today") << "navigate day" << QStringList{"section", "date"};
    }

    // A change is heard once, by its own signal only; the same value again
    // is no change. Navigating to the day also brings back today.
    void settersAnnounceRealChanges()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, heard);
        // The store here is a fresh DayJournal in its own temporary directory, so no row sees
        // another row's journal.
        DayJournal j;
        WindowState state(j.store);
        // The defaults are the day section and "all" for both project and kind.
        QCOMPARE(state.section(), Section::day);
        QCOMPARE(state.project(), QStringLiteral("all"));
        QCOMPARE(state.projectKind(), QStringLiteral("all"));
        // The state is moved off the day section and given a fixed date before any spy listens.
        // That way every change below, navigating to day or week included, is a real one, and the
        // setup's own signals go unheard.
        state.setSection(Section::archive);
        state.setDate(at("2026-06-10T12:00"));
        Spies spies(state);

        const auto apply = [&] {
            if (change == QLatin1String("section"))
                state.setSection(Section::ideas);
            else if (change == QLatin1String("project"))
                state.setProject(ProjectFilter::project(j.garden));
            else if (change == QLatin1String("project text"))
                state.setProject(QString());
            else if (change == QLatin1String("projectKind"))
                state.setProjectKind(rawValue(Kind::idea));
            else if (change == QLatin1String("date"))
                state.setDate(at("2026-06-11T12:00"));
            else if (change == QLatin1String("query"))
                state.setQuery(QStringLiteral("seed"));
            else if (change == QLatin1String("folders"))
                state.setCollapsedIdeaFolders(QSet<QString>{uuidText(j.garden)});
            else if (change == QLatin1String("navigate week"))
                state.navigate(Section::week);
            else if (change == QLatin1String("navigate day"))
                state.navigate(Section::day);
        };
        // This is read before the change, so the date that navigating to the day sets must fall
        // between it and a reading taken after.
        const DateStamp before = dateStampNow();
        apply();
        QCOMPARE(spies.heard(), heard);
        if (change == QLatin1String("navigate day"))
            QVERIFY(state.date() >= before && state.date() <= dateStampNow());
        // Navigating to another section leaves the date as it was.
        if (change == QLatin1String("navigate week"))
            QCOMPARE(state.date(), at("2026-06-10T12:00"));
        // The same again: nothing to announce, except the day's "today" when
        // the clock has moved on.
        apply();
        // On the repeat, only navigating to the day may raise a date signal, when the clock's
        // stamp moved between the two calls; every other repeat must stay silent.
        const QStringList again = spies.heard();
        QVERIFY2(again.isEmpty() || (change == QLatin1String("navigate day") && again == QStringList{"date"}),
                 qPrintable(again.join(QLatin1Char(','))));
    }

    // Each row gives the texts expected from filtered, daily, week and ideas under one project
    // filter and query.
    void listsFollowTheFilters_data()
    {
        QTest::addColumn<QString>("project"); // "garden" for the project's id text
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("filtered");
        QTest::addColumn<QStringList>("daily");
        QTest::addColumn<QStringList>("week");
        QTest::addColumn<QStringList>("ideas");

        // filtered keeps archived and future entries alike. daily keeps the live entries of the
        // set date, and week those of its week: the earlier idea is in, the later note is not.
        // ideas lists live ideas of any date.
        QTest::newRow("everything") << "all"
                                    << "" << QStringList{"Sow the beans", "Loose seed note",   "A seed bank",
                                                         "An old idea",   "Shelved seed idea", "Next week's seeds"}
                                    << QStringList{"Sow the beans", "Loose seed note"}
                                    << QStringList{"Sow the beans", "Loose seed note", "A seed bank"}
                                    << QStringList{"A seed bank", "An old idea"};
        QTest::newRow("one project") << "garden"
                                     << ""
                                     << QStringList{"Sow the beans", "A seed bank", "Shelved seed idea",
                                                    "Next week's seeds"}
                                     << QStringList{"Sow the beans"} << QStringList{"Sow the beans", "A seed bank"}
                                     << QStringList{"A seed bank"};
        QTest::newRow("unsorted") << ""
                                  << "" << QStringList{"Loose seed note", "An old idea"}
                                  << QStringList{"Loose seed note"} << QStringList{"Loose seed note"}
                                  << QStringList{"An old idea"};
        // The search ignores case, so "SEED" finds lower-case "seed".
        QTest::newRow("search") << "all"
                                << "SEED"
                                << QStringList{"Loose seed note", "A seed bank", "Shelved seed idea",
                                               "Next week's seeds"}
                                << QStringList{"Loose seed note"} << QStringList{"Loose seed note", "A seed bank"}
                                << QStringList{"A seed bank"};
        // The day list is empty because the only entry on the day in Garden mentioning seed is
        // archived.
        QTest::newRow("project and search")
            << "garden"
            << "seed" << QStringList{"A seed bank", "Shelved seed idea", "Next week's seeds"} << QStringList{}
            << QStringList{"A seed bank"} << QStringList{"A seed bank"};
        // A random id matches no entry and empties every list.
        QTest::newRow("a project no entry has") << QUuid::createUuid().toString(QUuid::WithoutBraces) << ""
                                                << QStringList{} << QStringList{} << QStringList{} << QStringList{};
    }

    // The day, the week and the ideas leave out what is archived; all follow
    // the project filter and the search, in journal order.
    void listsFollowTheFilters()
    {
        QFETCH(QString, project);
        QFETCH(QString, query);
        QFETCH(QStringList, filtered);
        QFETCH(QStringList, daily);
        QFETCH(QStringList, week);
        QFETCH(QStringList, ideas);
        DayJournal j;
        WindowState state(j.store);
        // The date is set first, so daily and week look at the fixture's day and not at today.
        state.setDate(at("2026-06-10T12:00"));
        state.setProject(project == QLatin1String("garden") ? uuidText(j.garden) : project);
        state.setQuery(query);
        QCOMPARE(texts(state.filtered()), filtered);
        QCOMPARE(texts(state.daily()), daily);
        QCOMPARE(texts(state.week()), week);
        QCOMPARE(texts(state.ideas()), ideas);

        // A journal change shows at the next call: nothing is kept.
        QVERIFY(j.store.add(QStringLiteral("Late seed idea"), Kind::idea, at("2026-06-10T13:00"),
                            project == QLatin1String("garden") ? std::optional(j.garden) : std::nullopt));
        // The late idea has the garden project in garden rows and none otherwise. It therefore
        // passes "all", garden and the empty filter but not the random id; it also holds "seed",
        // so the search rows admit it too.
        const bool passes =
            (project == QLatin1String("all") || project == QLatin1String("garden") || project.isEmpty());
        // Each list grows by one at the next call with no signal sent, so the lists are read from
        // the store each time.
        QCOMPARE(state.ideas().size(), ideas.size() + (passes ? 1 : 0));
        QCOMPARE(state.daily().size(), daily.size() + (passes ? 1 : 0));
    }
};

QTEST_MAIN(TestWindowState)
#include "test_windowstate.moc"
