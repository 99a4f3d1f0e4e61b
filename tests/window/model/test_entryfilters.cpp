// The window's entry filters: project, search, day and week, and the
// listing's order.
#include "journal/uuidtext.h"
#include "testsupport/entrytexts.h"
#include "window/model/entryfilters.h"

#include <QTest>

using namespace kesu;
using testsupport::texts;
using namespace kesu::EntryFilters;

namespace {

// Tests the EntryFilters functions one at a time: a project filter parsed from text, a text
// search, day and week intervals with the entries inside them, and the latestFirst and archived
// listings. Entries come from entry(), whose date defaults to 0 and project to none, and moments
// from at(), which reads a wall clock in a given zone. The garden and kitchen ids are fixed so the
// project cases can be built from uuidText. Results are compared as texts in the order the filter
// returns them.
const QUuid garden = QUuid::fromString(QStringLiteral("{0F3C2A51-9B7E-4D2A-8C11-5E6F7A8B9C0D}"));
const QUuid kitchen = QUuid::fromString(QStringLiteral("{A1B2C3D4-E5F6-4711-8899-AABBCCDDEEFF}"));

Entry entry(const QString &text, std::optional<QUuid> project = std::nullopt, DateStamp date = 0, bool archived = false)
{
    Entry e;
    e.id = QUuid::createUuid();
    e.text = text;
    e.projectID = project;
    e.date = date;
    e.archived = archived;
    return e;
}

// setTimeZone keeps the parsed date and clock fields and reads them in zone, so one text gives
// different DateStamps in different zones.
DateStamp at(const QString &wallClock, const QTimeZone &zone)
{
    QDateTime moment = QDateTime::fromString(wallClock, Qt::ISODate);
    moment.setTimeZone(zone);
    return dateStampFrom(moment);
}

} // namespace

class TestEntryFilters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void projectFilter_data()
    {
        QTest::addColumn<QString>("project");
        QTest::addColumn<QStringList>("kept");

        // "all" keeps every entry, archived ones too, and an empty text keeps only entries with no
        // project. An id matches only in the exact form uuidText gives, so lower-case, braced and
        // capitalised "All" texts keep nothing, as does an id no entry has.
        QTest::newRow("all, archived included")
            << QStringLiteral("all") << QStringList{"loose", "weeding", "soup", "old weeding"};
        QTest::newRow("no project") << QString() << QStringList{"loose"};
        QTest::newRow("upper-case id") << uuidText(garden) << QStringList{"weeding", "old weeding"};
        QTest::newRow("lower-case id") << uuidText(garden).toLower() << QStringList{};
        QTest::newRow("braced id") << QStringLiteral("{%1}").arg(uuidText(garden)) << QStringList{};
        QTest::newRow("unknown id") << uuidText(QUuid::createUuid()) << QStringList{};
        QTest::newRow("All in capitals") << QStringLiteral("All") << QStringList{};
    }

    void projectFilter()
    {
        QFETCH(QString, project);
        QFETCH(QStringList, kept);
        const QList<Entry> journal = {entry("loose"), entry("weeding", garden), entry("soup", kitchen),
                                      entry("old weeding", garden, 0, true)};
        // An empty query leaves the project filter alone to decide.
        QCOMPARE(texts(filtered(journal, ProjectFilter::fromText(project), QString())), kept);
    }

    // Queries match as literal text, case-insensitively with full folding (ß against SS both ways)
    // and with composed and decomposed accents equal, but they are not trimmed and accents are not
    // stripped: " garden" needs a space before garden, and cafe never finds Café.
    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("match");

        QTest::newRow("empty query") << "Plan the garden"
                                     << "" << true;
        QTest::newRow("capitals find lower case") << "plan the garden"
                                                  << "GARDEN" << true;
        QTest::newRow("lower case finds capitals") << "PLAN THE GARDEN"
                                                   << "garden" << true;
        QTest::newRow("one space keeps spaced text") << "plan it"
                                                     << " " << true;
        QTest::newRow("one space drops unspaced text") << "planit"
                                                       << " " << false;
        QTest::newRow("untrimmed query") << "garden plan"
                                         << " garden" << false;
        QTest::newRow("untrimmed query inside") << "the garden"
                                                << " garden" << true;
        QTest::newRow("bracket is literal") << "a (b"
                                            << "(" << true;
        QTest::newRow("bracket not a pattern") << "ab"
                                               << "(" << false;
        QTest::newRow("dot not a pattern") << "ab"
                                           << "." << false;
        QTest::newRow("accent counts") << "Café"
                                       << "cafe" << false;
        QTest::newRow("missing accent counts") << "Cafe"
                                               << "café" << false;
        QTest::newRow("precomposed query, combining text")
            << QStringLiteral("Cafe\u0301 au lait") << QStringLiteral("caf\u00e9") << true;
        QTest::newRow("combining query, precomposed text")
            << QStringLiteral("CAF\u00c9") << QStringLiteral("cafe\u0301") << true;
        QTest::newRow("accented capitals")
            << QStringLiteral("\u00c9T\u00c9") << QStringLiteral("\u00e9t\u00e9") << true;
        QTest::newRow("full folding") << QStringLiteral("Stra\u00dfe") << QStringLiteral("STRASSE") << true;
        QTest::newRow("full folding, ascii text") << QStringLiteral("strasse") << QStringLiteral("stra\u00dfe") << true;
        QTest::newRow("non-ascii query, ascii text")
            << QStringLiteral("naive") << QStringLiteral("na\u00efve") << false;
        QTest::newRow("emoji") << QStringLiteral("dog \U0001F436 walk") << QStringLiteral("\U0001F436") << true;
    }

    void search()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(bool, match);
        // Search is checked on its own, then through filtered with the garden project: only the
        // second entry has that project, so one entry comes back exactly when the text matches.
        QCOMPARE(Search(query, QLocale(QLocale::English)).matches(text), match);
        // Both tests must pass, and the order is the journal's.
        const QList<Entry> journal = {entry(text), entry(text, garden), entry(QStringLiteral("zzz"))};
        QCOMPARE(filtered(journal, ProjectFilter::project(garden), query, QLocale(QLocale::English)).size(),
                 match ? 1 : 0);
    }

    // In UTC, 14 January runs from 02:00 to 02:00 Helsinki time, so first moment (22:00 UTC on the
    // 13th) drops out and next midnight (22:00 UTC on the 14th) comes in.
    void daily_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("kept");

        QTest::newRow("ordinary day") << QByteArray("Europe/Helsinki") << "2026-01-14T12:00"
                                      << QStringList{"first moment", "noon", "last moment"};
        QTest::newRow("selected at midnight") << QByteArray("Europe/Helsinki") << "2026-01-14T00:00"
                                              << QStringList{"first moment", "noon", "last moment"};
        QTest::newRow("in UTC") << QByteArray("UTC") << "2026-01-14T12:00"
                                << QStringList{"noon", "last moment", "next midnight"};
    }

    void daily()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, selected);
        QFETCH(QStringList, kept);
        // Written in Helsinki time (UTC+2 in January).
        const QTimeZone helsinki("Europe/Helsinki");
        const DateStamp start = at(QStringLiteral("2026-01-14T00:00"), helsinki);
        const DateStamp end = at(QStringLiteral("2026-01-15T00:00"), helsinki);
        // The neighbours a millisecond before and at the next midnight show the start is inclusive
        // and the end exclusive; the archived noon entry is left out.
        const QList<Entry> journal = {
            entry("day before", {}, start - 0.001),
            entry("first moment", {}, start),
            entry("noon", {}, at(QStringLiteral("2026-01-14T12:00"), helsinki)),
            entry("archived noon", {}, at(QStringLiteral("2026-01-14T12:00"), helsinki), true),
            entry("last moment", {}, end - 0.000001),
            entry("next midnight", {}, end),
        };
        const QTimeZone tz(zone);
        QCOMPARE(texts(EntryFilters::daily(journal, at(selected, tz), tz)), kept);
    }

    void dayAcrossDaylightSaving()
    {
        // Helsinki skips 03:00–04:00 on 2026-03-29: that day is 23 hours long.
        const QTimeZone helsinki("Europe/Helsinki");
        // The interval ends at the next wall-clock midnight, so a fixed 86,400-second day would
        // fail this check.
        const Interval day = dayInterval(at(QStringLiteral("2026-03-29T15:00"), helsinki), helsinki);
        QCOMPARE(day.end - day.start, 23 * 3600.0);
    }

    // For Wednesday 14 January, Monday first starts the week on the 12th and Sunday first on the
    // 11th, each ending at the midnight seven days on. The daylight-saving rows keep both bounds
    // at local midnights though those weeks are an hour shorter or longer.
    void week_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("firstDay");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");

        // 2026-01-14 is a Wednesday.
        QTest::newRow("Monday first") << QByteArray("UTC") << "2026-01-14T09:00" << int(Qt::Monday)
                                      << "2026-01-12T00:00"
                                      << "2026-01-19T00:00";
        QTest::newRow("Sunday first") << QByteArray("UTC") << "2026-01-14T09:00" << int(Qt::Sunday)
                                      << "2026-01-11T00:00"
                                      << "2026-01-18T00:00";
        QTest::newRow("on the first day")
            << QByteArray("UTC") << "2026-01-12T00:00" << int(Qt::Monday) << "2026-01-12T00:00"
            << "2026-01-19T00:00";
        QTest::newRow("on the last day") << QByteArray("UTC") << "2026-01-17T23:59" << int(Qt::Sunday)
                                         << "2026-01-11T00:00"
                                         << "2026-01-18T00:00";
        // Daylight saving starts on Sunday 2026-03-29 in Helsinki.
        QTest::newRow("Monday first, DST inside")
            << QByteArray("Europe/Helsinki") << "2026-03-27T10:00" << int(Qt::Monday) << "2026-03-23T00:00"
            << "2026-03-30T00:00";
        QTest::newRow("Sunday first, DST on day one")
            << QByteArray("Europe/Helsinki") << "2026-03-31T10:00" << int(Qt::Sunday) << "2026-03-29T00:00"
            << "2026-04-05T00:00";
        // New York falls back on Sunday 2026-11-01.
        QTest::newRow("Sunday first, fall back")
            << QByteArray("America/New_York") << "2026-11-04T20:00" << int(Qt::Sunday) << "2026-11-01T00:00"
            << "2026-11-08T00:00";
    }

    void week()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, selected);
        QFETCH(int, firstDay);
        QFETCH(QString, start);
        QFETCH(QString, end);
        const QTimeZone tz(zone);
        const auto span = weekInterval(at(selected, tz), Qt::DayOfWeek(firstDay), tz);
        // weekInterval returns an optional, so its presence is checked before the bounds are read.
        QVERIFY(span);
        QCOMPARE(span->start, at(start, tz));
        QCOMPARE(span->end, at(end, tz));

        // Week bounds behave like the day's: the first instant and the last microsecond are kept,
        // the millisecond before and the next week's first instant are not, and the archived entry
        // is left out.
        const QList<Entry> journal = {
            entry("before", {}, span->start - 0.001),
            entry("first instant", {}, span->start),
            entry("archived", {}, span->start + 60, true),
            entry("last moment", {}, span->end - 0.000001),
            entry("next week", {}, span->end),
        };
        QCOMPARE(texts(EntryFilters::week(journal, at(selected, tz), Qt::DayOfWeek(firstDay), tz)),
                 (QStringList{"first instant", "last moment"}));
    }

    void localesChooseTheirFirstDay()
    {
        // Checks Qt's locale data for the two first days used above: Sunday for US English, Monday
        // for Finnish in Finland.
        QCOMPARE(QLocale(QLocale::English, QLocale::UnitedStates).firstDayOfWeek(), Qt::Sunday);
        QCOMPARE(QLocale(QLocale::Finnish, QLocale::Finland).firstDayOfWeek(), Qt::Monday);
    }

    void listingIsLatestFirstAndStable()
    {
        const QList<Entry> given = {entry("a", {}, 10), entry("b", {}, 30), entry("c", {}, 10), entry("d", {}, 30),
                                    entry("e", {}, 20)};
        // Latest first with ties in given order: b and d at 30 keep b above d, a and c at 10 keep
        // a above c.
        QCOMPARE(texts(latestFirst(given)), (QStringList{"b", "d", "e", "a", "c"}));
        // Lists already in one order or the other, with and without equal
        // dates: equal dates keep their order whichever way the list came.
        const struct
        {
            QList<Entry> given;
            QStringList listed;
        } ordered[] = {
            {{entry("a", {}, 10), entry("b", {}, 20), entry("c", {}, 30)}, {"c", "b", "a"}},
            {{entry("a", {}, 10), entry("b", {}, 20), entry("c", {}, 20), entry("d", {}, 30)}, {"d", "b", "c", "a"}},
            {{entry("a", {}, 30), entry("b", {}, 20), entry("c", {}, 20), entry("d", {}, 10)}, {"a", "b", "c", "d"}},
            {{entry("a", {}, 10), entry("b", {}, 10)}, {"a", "b"}},
            {{entry("a", {}, 10)}, {"a"}},
            {{}, {}},
        };
        // Each row must come out latest first whether its input was ascending, descending, two
        // equal dates, one entry or empty.
        for (const auto &row : ordered)
            QCOMPARE(texts(latestFirst(row.given)), row.listed);
        // archived keeps only archived entries, in the order given.
        QCOMPARE(texts(archived({entry("x", {}, 1, true), entry("y"), entry("z", {}, 2, true)})),
                 (QStringList{"x", "z"}));
    }
};

QTEST_APPLESS_MAIN(TestEntryFilters)
#include "test_entryfilters.moc"
