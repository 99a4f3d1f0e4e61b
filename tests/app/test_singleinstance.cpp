#include "app/singleinstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace kesu;

class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void laterStartAsksTheFirstToComeForward();
    void anotherPathToTheFolderMeetsTheSameKesu();
    void folderMovedOrReplacedUnderTheFirstStillMeetsIt_data();
    void folderMovedOrReplacedUnderTheFirstStillMeetsIt();
    void nothingInTheFolderLetsASecondIn_data();
    void nothingInTheFolderLetsASecondIn();
    void folderThatCannotBeWrittenStillOpens();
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
    QVERIFY(second.anotherIsRunning());
    QCOMPARE(second.refusal(), QStringLiteral("Kesu is already running; its window has been brought forward."));
    QTRY_COMPARE(asked.count(), 1);

    // Another journal is another Kesu.
    SingleInstance elsewhere(home.path() + QStringLiteral("/Other"));
    QVERIFY(elsewhere.acquire());
    QCOMPARE(asked.count(), 1);
}

void TestSingleInstance::anotherPathToTheFolderMeetsTheSameKesu()
{
    QTemporaryDir home;
    const QString folder = home.path() + QStringLiteral("/Solvane");
    const QString link = home.path() + QStringLiteral("/Linked");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::link(folder, link));
    SingleInstance first(folder);
    QVERIFY(first.acquire());
    QSignalSpy asked(&first, &SingleInstance::activationRequested);

    SingleInstance throughLink(link + QStringLiteral("/"));
    QVERIFY(!throughLink.acquire());
    QTRY_COMPARE(asked.count(), 1);
    SingleInstance roundabout(home.path() + QStringLiteral("/Other/../Solvane"));
    QVERIFY(QDir().mkpath(home.path() + QStringLiteral("/Other")));
    QVERIFY(!roundabout.acquire());
    QTRY_COMPARE(asked.count(), 2);
}

void TestSingleInstance::folderMovedOrReplacedUnderTheFirstStillMeetsIt_data()
{
    QTest::addColumn<bool>("replaced"); // else moved away, the next start making a new folder
    QTest::newRow("moved away") << false;
    QTest::newRow("replaced") << true;
}

// The lock stays with the folder the first Kesu opened. Moved away, the
// folder is still the first one's: the socket at the path finds it, and the
// start that hands over creates nothing there. A folder put in its place has
// a free lock, so no Kesu works on it: the next start opens it and asks
// nobody, and is the one later starts meet.
void TestSingleInstance::folderMovedOrReplacedUnderTheFirstStillMeetsIt()
{
    QFETCH(bool, replaced);
    QTemporaryDir home;
    const QString folder = home.path() + QStringLiteral("/Solvane");
    SingleInstance first(folder);
    QVERIFY(first.acquire());
    QSignalSpy asked(&first, &SingleInstance::activationRequested);
    QVERIFY(QDir().rename(folder, home.path() + QStringLiteral("/Solvane-moved")));
    if (replaced)
        QVERIFY(QDir().mkpath(folder));

    SingleInstance second(folder);
    if (replaced) {
        QVERIFY(second.acquire());
        // Asking happens within acquire(), so nothing can arrive later.
        QCOMPARE(asked.count(), 0);
        QSignalSpy secondAsked(&second, &SingleInstance::activationRequested);
        SingleInstance third(folder);
        QVERIFY(!third.acquire());
        QVERIFY(third.anotherIsRunning());
        QTRY_COMPARE(secondAsked.count(), 1);
        return;
    }
    QVERIFY(!second.acquire());
    QVERIFY(second.anotherIsRunning());
    QTRY_COMPARE(asked.count(), 1);
    QVERIFY(!QFileInfo::exists(folder));
    // The first one's socket is still there for the next start.
    SingleInstance third(folder);
    QVERIFY(!third.acquire());
    QTRY_COMPARE(asked.count(), 2);
}

void TestSingleInstance::nothingInTheFolderLetsASecondIn_data()
{
    // What may stand where an earlier Kesu kept its lock file, put there by
    // an ended Kesu, by another program or by another user.
    QTest::addColumn<QString>("what");
    QTest::newRow("a symbolic link to a file") << "link";
    QTest::newRow("a dangling symbolic link") << "dangling";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a file no one may open") << "closed";
    QTest::newRow("a file naming a process") << "stale";
}

void TestSingleInstance::nothingInTheFolderLetsASecondIn()
{
    QFETCH(QString, what);
    QTemporaryDir home;
    const QString folder = home.path() + QStringLiteral("/Solvane");
    QVERIFY(QDir().mkpath(folder));
    const QString lockPath = folder + QStringLiteral("/.kesu.lock");
    const QString elsewhere = home.path() + QStringLiteral("/elsewhere");
    QFile file(what == "link" ? elsewhere : lockPath);
    if (what == "link" || what == "closed" || what == "stale") {
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n');
        file.close();
    }
    if (what == "link")
        QVERIFY(QFile::link(elsewhere, lockPath));
    if (what == "dangling")
        QVERIFY(QFile::link(home.path() + QStringLiteral("/none"), lockPath));
    if (what == "folder")
        QVERIFY(QDir().mkpath(lockPath));
    if (what == "closed")
        QVERIFY(::chmod(QFile::encodeName(lockPath).constData(), 0) == 0);

    SingleInstance first(folder);
    QVERIFY2(first.acquire(), qPrintable(first.refusal()));
    SingleInstance second(folder);
    QVERIFY(!second.acquire());
    QVERIFY(second.anotherIsRunning());
}

void TestSingleInstance::folderThatCannotBeWrittenStillOpens()
{
    QTemporaryDir home;
    const QString folder = home.path() + QStringLiteral("/Solvane");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
    SingleInstance first(folder);
    QVERIFY2(first.acquire(), qPrintable(first.refusal()));
    SingleInstance second(folder);
    QVERIFY(!second.acquire());
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_singleinstance.moc"
