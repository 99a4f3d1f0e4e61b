#include "journal/threadschedule.h"

#include <QTest>

using namespace kesu;

class TestThreadSchedule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nextDate_data();
    void nextDate();
    void dayIsTakenInTheGivenZone();
};

void TestThreadSchedule::nextDate_data()
{
    // The given moment is wall-clock time in the zone; the expected start of
    // day is written with its offset, so a wrong hour or a wrong day shows.
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("given");
    QTest::addColumn<bool>("includeWeekends");
    QTest::addColumn<QString>("expected");

    // 2024-01-08 is a Monday.
    const QByteArray utc = "UTC";
    QTest::newRow("Monday 09:30") << utc << "2024-01-08T09:30" << false << "2024-01-09T00:00+00:00";
    QTest::newRow("Monday 09:30, weekends") << utc << "2024-01-08T09:30" << true << "2024-01-09T00:00+00:00";
    QTest::newRow("Thursday 23:59") << utc << "2024-01-11T23:59:59" << false << "2024-01-12T00:00+00:00";
    QTest::newRow("Thursday 23:59, weekends") << utc << "2024-01-11T23:59:59" << true << "2024-01-12T00:00+00:00";
    QTest::newRow("Friday 08:00") << utc << "2024-01-12T08:00" << false << "2024-01-15T00:00+00:00";
    QTest::newRow("Friday 08:00, weekends") << utc << "2024-01-12T08:00" << true << "2024-01-13T00:00+00:00";
    QTest::newRow("Saturday 12:00") << utc << "2024-01-13T12:00" << false << "2024-01-15T00:00+00:00";
    QTest::newRow("Saturday 12:00, weekends") << utc << "2024-01-13T12:00" << true << "2024-01-14T00:00+00:00";
    QTest::newRow("Sunday midnight") << utc << "2024-01-14T00:00" << false << "2024-01-15T00:00+00:00";
    QTest::newRow("Sunday midnight, weekends") << utc << "2024-01-14T00:00" << true << "2024-01-15T00:00+00:00";
    QTest::newRow("midnight moves on") << utc << "2024-01-09T00:00" << true << "2024-01-10T00:00+00:00";

    // Cairo: daylight saving began at midnight on Friday 2024-04-26, so that
    // day starts at 01:00.
    const QByteArray cairo = "Africa/Cairo";
    QTest::newRow("Cairo, day before the change") << cairo << "2024-04-25T10:00" << false << "2024-04-26T01:00+03:00";
    QTest::newRow("Cairo, weekends") << cairo << "2024-04-25T23:30" << true << "2024-04-26T01:00+03:00";
    QTest::newRow("Cairo, the short day itself") << cairo << "2024-04-26T12:00" << true << "2024-04-27T00:00+03:00";
    // Santiago: daylight saving began at midnight on Sunday 2024-09-08 and
    // ended at midnight on Sunday 2024-04-07 (Saturday had 25 hours).
    const QByteArray santiago = "America/Santiago";
    QTest::newRow("Santiago, Saturday, weekends") << santiago << "2024-09-07T12:00" << true << "2024-09-08T01:00-03:00";
    QTest::newRow("Santiago, Saturday") << santiago << "2024-09-07T12:00" << false << "2024-09-09T00:00-03:00";
    QTest::newRow("Santiago, Friday") << santiago << "2024-09-06T22:00" << false << "2024-09-09T00:00-03:00";
    QTest::newRow("Santiago, long Saturday") << santiago << "2024-04-06T23:30" << true << "2024-04-07T00:00-04:00";
    // Beirut: daylight saving began at midnight on Sunday 2022-03-27.
    QTest::newRow("Beirut, Saturday, weekends") << QByteArray("Asia/Beirut") << "2022-03-26T09:00" << true
                                                << "2022-03-27T01:00+03:00";
}

void TestThreadSchedule::nextDate()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, given);
    QFETCH(bool, includeWeekends);
    QFETCH(QString, expected);
    const QTimeZone tz(zone);
    QVERIFY2(tz.isValid(), zone.constData());
    const QDateTime local = QDateTime::fromString(given, Qt::ISODate);
    const QDateTime moment(local.date(), local.time(), tz);
    QVERIFY(moment.isValid());

    const QDateTime next = ThreadSchedule::nextDate(moment, includeWeekends, tz);
    const QDateTime want = QDateTime::fromString(expected, Qt::ISODate);
    QVERIFY(want.isValid());
    // A midnight that does not exist makes an invalid QDateTime that still
    // reports a plausible instant, so validity is checked on its own.
    QVERIFY(next.isValid());
    QCOMPARE(next.toMSecsSinceEpoch(), want.toMSecsSinceEpoch());
    QCOMPARE(next.timeZone(), tz);
    if (!includeWeekends) {
        const QDateTime weekday = ThreadSchedule::nextWeekday(moment, tz);
        QVERIFY(weekday.isValid());
        QCOMPARE(weekday.toMSecsSinceEpoch(), want.toMSecsSinceEpoch());
    }
}

void TestThreadSchedule::dayIsTakenInTheGivenZone()
{
    // Thursday 22:30 in UTC is already Friday 11:30 in Auckland.
    const QDateTime moment(QDate(2024, 1, 11), QTime(22, 30), QTimeZone::utc());
    const QTimeZone auckland("Pacific/Auckland");
    QCOMPARE(ThreadSchedule::nextDate(moment, true, auckland),
             QDateTime(QDate(2024, 1, 13), QTime(0, 0), auckland));
    QCOMPARE(ThreadSchedule::nextDate(moment, false, auckland),
             QDateTime(QDate(2024, 1, 15), QTime(0, 0), auckland));
    // Without a zone, the user's own (UTC while the tests run).
    QCOMPARE(ThreadSchedule::nextDate(moment, true).toMSecsSinceEpoch(),
             QDateTime(QDate(2024, 1, 12), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch());
}

QTEST_GUILESS_MAIN(TestThreadSchedule)
#include "test_threadschedule.moc"
