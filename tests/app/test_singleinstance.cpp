#include "app/singleinstance.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace kesu;

class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void laterStartAsksTheFirstToComeForward();
    void leftLockCountsForNothing_data();
    void leftLockCountsForNothing();
};

void TestSingleInstance::laterStartAsksTheFirstToComeForward()
{
    QTemporaryDir home;
    const QString folder = home.path() + QStringLiteral("/Solvane");
    SingleInstance first(folder);
    QVERIFY(first.acquire());
    QSignalSpy asked(&first, &SingleInstance::activationRequested);

    SingleInstance second(folder);
    QVERIFY(!second.acquire());
    QTRY_COMPARE(asked.count(), 1);

    // Another journal is another Kesu.
    SingleInstance elsewhere(home.path() + QStringLiteral("/Other"));
    QVERIFY(elsewhere.acquire());
    QCOMPARE(asked.count(), 1);
}

void TestSingleInstance::leftLockCountsForNothing_data()
{
    // What an ended Kesu left in the lock file: its process id, which the
    // system may since have given to any process, this one included (and
    // so to a Kesu running on another journal).
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("an id now running Kesu on another journal")
        << QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
               QCoreApplication::applicationName().toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n';
    QTest::newRow("an ended process") << QByteArray("999999999\nkesu\nhost\n");
    QTest::newRow("empty") << QByteArray();
}

void TestSingleInstance::leftLockCountsForNothing()
{
    QFETCH(QByteArray, content);
    QTemporaryDir home;
    const QString folder = home.path() + QStringLiteral("/Solvane");
    QVERIFY(QDir().mkpath(folder));
    QFile lock(folder + QStringLiteral("/.kesu.lock"));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.write(content);
    lock.close();
    // This process is a live Kesu on another journal.
    SingleInstance other(home.path() + QStringLiteral("/Other"));
    QVERIFY(other.acquire());

    SingleInstance here(folder);
    QVERIFY(here.acquire());
    QVERIFY(lock.open(QIODevice::ReadOnly));
    QVERIFY(lock.readAll().contains(QFile::encodeName(folder + QStringLiteral("/entries.json"))));
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_singleinstance.moc"
