// How the day page and the week page group their entries, and the texts
// built from the groups.
#include "testsupport/entrytexts.h"
#include "window/model/daygroups.h"
#include "window/model/weeksections.h"

#include <QTest>

using namespace kesu;
using testsupport::texts;

namespace {

// Checks how dayGroups sorts one day's entries into the planned, unfolded, threads and reflections
// blocks, how it finds the next day's threads, and the count and banner texts built from the
// groups, then how weekSections splits a week into numbered places. Every moment is written as a
// Helsinki wall clock and turned into a DateStamp by at(), so the cases read as local times.
// initTestCase sets US English as the default locale before any test runs.
const QTimeZone helsinki("Europe/Helsinki");

// A wall-clock moment in Helsinki: "2026-06-12T09:30" (a Friday).
DateStamp at(const QString &wallClock)
{
    // Qt::ISODate without an offset gives a moment with no zone attached; setTimeZone then keeps
    // the parsed date and clock fields and reads them as Helsinki time, so "2026-06-12T09:30"
    // stays 09:30 local instead of being shifted.
    QDateTime moment = QDateTime::fromString(wallClock, Qt::ISODate);
    moment.setTimeZone(helsinki);
    return dateStampFrom(moment);
}

// Each entry gets a fresh random id, so entries with equal text stay distinct; completed and
// archived default to false.
Entry entry(const QString &text, Kind kind, const QString &wallClock, bool completed = false, bool archived = false)
{
    Entry e;
    e.id = QUuid::createUuid();
    e.text = text;
    e.kind = kind;
    e.date = at(wallClock);
    e.completed = completed;
    e.archived = archived;
    return e;
}

// Where each entry of a day went, as "block:text".
QStringList placed(const DayGroups &g)
{
    QStringList list;
    for (const auto &[block, entries] : {std::pair{"planned", &g.planned}, std::pair{"unfolded", &g.unfolded},
                                         std::pair{"threads", &g.threads}, std::pair{"reflections", &g.reflections}})
        for (const Entry &e : *entries)
            list << QStringLiteral("%1:%2").arg(QLatin1String(block), e.text);
    return list;
}

// The inbox item shape fetchedCount reads: a state text and the moment it was captured.
struct Idea
{
    QString state;
    DateStamp capturedAt;
};

} // namespace

class TestDayGroups : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void placement_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("completed");
        QTest::addColumn<QString>("block");
        QTest::addColumn<QString>("counts");

        // The counts line when nothing counts: open tasks, notes, insights, resumes and
        // reflections all give it.
        const QString none = QStringLiteral("0 planned tasks completed · 0 ideas · 0 experiments · 0 things created");
        QTest::newRow("open task") << Kind::task << false << "planned" << none;
        QTest::newRow("completed task") << Kind::task << true << "planned"
                                        << "1 planned tasks completed · 0 ideas · 0 experiments · 0 things created";
        QTest::newRow("note") << Kind::note << false << "unfolded" << none;
        QTest::newRow("idea") << Kind::idea << false << "unfolded"
                              << "0 planned tasks completed · 1 ideas · 0 experiments · 0 things created";
        QTest::newRow("experiment") << Kind::experiment << false << "unfolded"
                                    << "0 planned tasks completed · 0 ideas · 1 experiments · 0 things created";
        QTest::newRow("insight") << Kind::insight << false << "unfolded" << none;
        QTest::newRow("done") << Kind::done << false << "unfolded"
                              << "0 planned tasks completed · 0 ideas · 0 experiments · 1 things created";
        // A done entry counts as created whether or not it is completed; in these rows only the
        // completed task raises the planned count.
        QTest::newRow("completed done counts as created, not as a task")
            << Kind::done << true << "unfolded"
            << "0 planned tasks completed · 0 ideas · 0 experiments · 1 things created";
        QTest::newRow("resume") << Kind::resume << false << "threads" << none;
        QTest::newRow("reflection") << Kind::reflection << false << "reflections" << none;
    }

    void placement()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, completed);
        QFETCH(QString, block);
        QFETCH(QString, counts);

        // The same one-entry list is passed as both day and filtered journal, with noon of that
        // day as the moment and weekends off.
        const QList<Entry> day{entry(QStringLiteral("x"), kind, QStringLiteral("2026-06-12T09:30"), completed)};
        const DayGroups g = dayGroups(day, day, at(QStringLiteral("2026-06-12T12:00")), false, helsinki);
        QCOMPARE(placed(g), QStringList{block + QStringLiteral(":x")});
        QCOMPARE(dayCounts(g), counts);
    }

    // Threads go by date, and tie one and tie two, both at 12:00, keep their journal order;
    // planned and unfolded keep journal order, so plan b (11:00) stays above plan a (07:00) and
    // idea (23:59) above note (00:00). Only plan b is a completed task, so tasksCompleted is 1.
    void columnsKeepJournalOrderAndThreadsGoByDate()
    {
        const QList<Entry> day{
            entry("late thread", Kind::resume, "2026-06-12T18:00"),
            entry("plan b", Kind::task, "2026-06-12T11:00", true),
            entry("early thread", Kind::resume, "2026-06-12T08:00"),
            entry("plan a", Kind::task, "2026-06-12T07:00"),
            entry("tie one", Kind::resume, "2026-06-12T12:00"),
            entry("idea", Kind::idea, "2026-06-12T23:59"),
            entry("tie two", Kind::resume, "2026-06-12T12:00"),
            entry("note", Kind::note, "2026-06-12T00:00"),
        };
        const DayGroups g = dayGroups(day, day, at("2026-06-12T12:00"), false, helsinki);
        QCOMPARE(texts(g.threads), (QStringList{"early thread", "tie one", "tie two", "late thread"}));
        QCOMPARE(texts(g.planned), (QStringList{"plan b", "plan a"}));
        QCOMPARE(texts(g.unfolded), (QStringList{"idea", "note"}));
        QCOMPARE(g.tasksCompleted, 1);
    }

    // Without weekends, Friday, Saturday and Sunday all lead to Monday; with weekends, Friday
    // leads to Saturday. In the Thursday row the line still names Friday while the list is empty.
    void nextThreadDay_data()
    {
        QTest::addColumn<QString>("day");
        QTest::addColumn<bool>("weekends");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("listed");

        QTest::newRow("Friday, weekdays only") << "2026-06-12T16:00" << false << "Next weekday: Monday, June 15, 2026"
                                               << QStringList{"monday late", "monday early", "monday midnight"};
        QTest::newRow("Saturday, weekdays only") << "2026-06-13T10:00" << false << "Next weekday: Monday, June 15, 2026"
                                                 << QStringList{"monday late", "monday early", "monday midnight"};
        QTest::newRow("Sunday, weekdays only") << "2026-06-14T23:59" << false << "Next weekday: Monday, June 15, 2026"
                                               << QStringList{"monday late", "monday early", "monday midnight"};
        QTest::newRow("Friday, weekends too")
            << "2026-06-12T00:00" << true << "Next day: Saturday, June 13, 2026" << QStringList{"saturday"};
        QTest::newRow("Monday leads to Tuesday")
            << "2026-06-15T09:00" << false << "Next weekday: Tuesday, June 16, 2026" << QStringList{"tuesday"};
        QTest::newRow("Thursday, nothing left")
            << "2026-06-11T09:00" << false << "Next weekday: Friday, June 12, 2026" << QStringList{};
    }

    void nextThreadDay()
    {
        QFETCH(QString, day);
        QFETCH(bool, weekends);
        QFETCH(QString, line);
        QFETCH(QStringList, listed);

        // The filtered journal: journal order is not date order, archived
        // entries are still in it, and only resume entries count.
        const QList<Entry> filtered{
            entry("monday late", Kind::resume, "2026-06-15T20:00"),
            entry("saturday", Kind::resume, "2026-06-13T09:00"),
            entry("monday archived", Kind::resume, "2026-06-15T09:00", false, true),
            entry("monday early", Kind::resume, "2026-06-15T06:00"),
            entry("monday note", Kind::note, "2026-06-15T06:00"),
            entry("monday midnight", Kind::resume, "2026-06-15T00:00"),
            entry("tuesday", Kind::resume, "2026-06-16T00:00"),
            entry("sunday midnight ends it", Kind::resume, "2026-06-14T00:00"),
        };
        // The day list is empty, so only the filtered list feeds nextThreads. Monday keeps the
        // journal order late, early, midnight, drops the archived resume and the note, and takes
        // the 00:00 entry, so a day's start is inclusive; the Tuesday 00:00 entry stays out of
        // Monday and the Sunday 00:00 entry out of Saturday, so its end is exclusive.
        const DayGroups g = dayGroups({}, filtered, at(day), weekends, helsinki);
        QCOMPARE(nextDayLine(g.nextDay, weekends), line);
        QCOMPARE(texts(g.nextThreads), listed);
    }

    // Only the exact text "pending" counts, so "Pending" does not; the capture must fall from
    // 00:00 up to but not at the next midnight, so 23:59:59.999 counts and 00:00 on June 13 does
    // not.
    void fetchedBannerCount_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("captured");
        QTest::addColumn<bool>("counted");

        QTest::newRow("pending, that day") << "pending"
                                           << "2026-06-12T10:00" << true;
        QTest::newRow("pending, first moment") << "pending"
                                               << "2026-06-12T00:00" << true;
        QTest::newRow("pending, last moment") << "pending"
                                              << "2026-06-12T23:59:59.999" << true;
        QTest::newRow("pending, next midnight") << "pending"
                                                << "2026-06-13T00:00" << false;
        QTest::newRow("pending, day before") << "pending"
                                             << "2026-06-11T23:00" << false;
        QTest::newRow("accepted") << "accepted"
                                  << "2026-06-12T10:00" << false;
        QTest::newRow("dismissed") << "dismissed"
                                   << "2026-06-12T10:00" << false;
        QTest::newRow("other case") << "Pending"
                                    << "2026-06-12T10:00" << false;
    }

    void fetchedBannerCount()
    {
        QFETCH(QString, state);
        QFETCH(QString, captured);
        QFETCH(bool, counted);

        const auto day = EntryFilters::dayInterval(at("2026-06-12T15:00"), helsinki);
        // The second item, pending at 08:00 the same day, always counts, so a row expects 2 when
        // its own item counts and 1 otherwise.
        const QList<Idea> inbox{{state, at(captured)}, {"pending", at("2026-06-12T08:00")}};
        QCOMPARE(fetchedCount(inbox, day), counted ? 2 : 1);
    }

    void fixedTexts()
    {
        // The banner keeps the plural "thoughts" even for 1, and the counts line shows 1200 with
        // no group separator.
        QCOMPARE(fetchedBanner(1), QStringLiteral("Kesu fetched 1 thoughts · review your day's draft"));
        QCOMPARE(fetchedBanner(12), QStringLiteral("Kesu fetched 12 thoughts · review your day's draft"));
        DayGroups g;
        g.tasksCompleted = 1200;
        QCOMPARE(dayCounts(g),
                 QStringLiteral("1200 planned tasks completed · 0 ideas · 0 experiments · 0 things created"));
    }

    void weekSections_data()
    {
        QTest::addColumn<QList<Kind>>("kinds");
        // Each as "place size title: entries"; the place is what a section is known by.
        QTest::addColumn<QStringList>("sections");

        // Sections come out by place and empty ones are left out; notes get no section, so a week
        // of only notes gives none.
        QTest::newRow("empty week") << QList<Kind>{} << QStringList{};
        QTest::newRow("only notes") << QList<Kind>{Kind::note, Kind::note} << QStringList{};
        // Entry 1, an odd index, is the completed task under place 6, and entry 8 the open task
        // under place 7, the only section with title size 22. Insight (5) and reflection (0) share
        // the title Thought but keep places 2 and 5 apart.
        QTest::newRow("every kind, shuffled")
            << QList<Kind>{Kind::reflection, Kind::task,       Kind::note, Kind::idea, Kind::resume,
                           Kind::insight,    Kind::experiment, Kind::done, Kind::task}
            << QStringList{"0 23 Done: 7",
                           "1 23 Experiment: 6",
                           "2 23 Thought: 5",
                           "3 23 Idea: 3",
                           "4 23 Continue from here: 4",
                           "5 23 Thought: 0",
                           "6 23 Plans brought to life: 1",
                           "7 22 Still open — keep, move or let go.: 8"};
        QTest::newRow("insight and reflection apart")
            << QList<Kind>{Kind::insight, Kind::reflection, Kind::idea}
            << QStringList{"2 23 Thought: 0", "3 23 Idea: 2", "5 23 Thought: 1"};
        // Tasks 0 and 2 sit at even indexes and stay open, so the open section lists both in
        // journal order; task 1 is completed.
        QTest::newRow("tasks only") << QList<Kind>{Kind::task, Kind::task, Kind::task}
                                    << QStringList{"6 23 Plans brought to life: 1",
                                                   "7 22 Still open — keep, move or let go.: 0 2"};
    }

    void weekSections()
    {
        QFETCH(QList<Kind>, kinds);
        QFETCH(QStringList, sections);

        // Entry i is named by its position; odd tasks are completed.
        QList<Entry> week;
        // All entries share one date, so only kind and completion decide their section.
        for (int i = 0; i < kinds.size(); ++i)
            week << entry(QString::number(i), kinds.at(i), "2026-06-12T10:00", i % 2 == 1);
        QStringList got;
        for (const WeekSection &s : kesu::weekSections(week))
            got << QStringLiteral("%1 %2 %3: %4")
                       .arg(int(s.place))
                       .arg(s.titleSize)
                       .arg(s.title, texts(s.entries).join(' '));
        QCOMPARE(got, sections);
    }
};

QTEST_GUILESS_MAIN(TestDayGroups)
#include "test_daygroups.moc"
