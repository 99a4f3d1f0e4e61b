#include "testsupport/tempfolder.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

// Starts the real program, as a user would, with HOME and the XDG folders in
// a scratch folder.
class TestLaunch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsAndKeepsRunning_data();
    void startsAndKeepsRunning();
    void oneKesuPerJournal();
    void folderMovedUnderTheFirstStillHandsOver_data();
    void folderMovedUnderTheFirstStillHandsOver();
    void takesTheOpenFilesItIsAllowed();

private:
    QProcessEnvironment environment(const QString &home) const;
};

QProcessEnvironment TestLaunch::environment(const QString &home) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    // No session bus: a keyring lookup fails at once instead of waiting on
    // an unlock prompt.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/kesu-test-bus"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

void TestLaunch::startsAndKeepsRunning_data()
{
    QTest::addColumn<QByteArray>("journal"); // empty: first launch
    QTest::newRow("first launch") << QByteArray();
    QTest::newRow("unreadable journal") << QByteArray("{\"version\":3,\"entries\":[],\"projects\":[]}");
}

void TestLaunch::startsAndKeepsRunning()
{
    QFETCH(QByteArray, journal);
    QTemporaryDir home;
    const QString data = home.path() + QStringLiteral("/data/Solvane");
    if (!journal.isEmpty())
        QVERIFY(testsupport::writeAll(data + QStringLiteral("/entries.json"), journal));

    QProcess kesu;
    kesu.setProcessEnvironment(environment(home.path()));
    kesu.setProcessChannelMode(QProcess::ForwardedChannels);
    kesu.start(QStringLiteral(KESU_BINARY), {});
    QVERIFY(kesu.waitForStarted());

    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(data + QStringLiteral("/Images")).isDir(), 10000);
    QVERIFY(!kesu.waitForFinished(1000));
    QCOMPARE(kesu.state(), QProcess::Running);

    if (journal.isEmpty())
        QVERIFY(!QFileInfo::exists(data + QStringLiteral("/entries.json")));
    else
        QCOMPARE(testsupport::readAll(data + QStringLiteral("/entries.json")), journal);

    kesu.terminate();
    QVERIFY(kesu.waitForFinished(5000));
}

void TestLaunch::oneKesuPerJournal()
{
    QTemporaryDir home;
    const QString data = home.path() + QStringLiteral("/data/Solvane");
    const auto start = [&](QProcess &p) {
        p.setProcessEnvironment(environment(home.path()));
        p.start(QStringLiteral(KESU_BINARY), {});
        QVERIFY(p.waitForStarted());
    };

    QProcess first;
    start(first);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(data + QStringLiteral("/Images")).isDir(), 10000);

    // A second start on the same journal hands over to the first and leaves.
    QProcess second;
    start(second);
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(second.readAllStandardError().contains("its window has been brought forward"));
    QCOMPARE(first.state(), QProcess::Running);

    // The same journal reached through a link is the same Kesu, whose socket
    // the second start finds.
    QVERIFY(QFile::link(home.path() + QStringLiteral("/data"), home.path() + QStringLiteral("/linked")));
    QProcess throughLink;
    QProcessEnvironment linked = environment(home.path());
    linked.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/linked"));
    throughLink.setProcessEnvironment(linked);
    throughLink.start(QStringLiteral(KESU_BINARY), {});
    QVERIFY(throughLink.waitForFinished(10000));
    QCOMPARE(throughLink.exitCode(), 0);
    QVERIFY(throughLink.readAllStandardError().contains("its window has been brought forward"));
    QCOMPARE(first.state(), QProcess::Running);

    // A Kesu that died without cleaning up does not keep the journal locked.
    first.kill();
    QVERIFY(first.waitForFinished(5000));
    QProcess third;
    start(third);
    QVERIFY(!third.waitForFinished(1500));
    third.terminate();
    QVERIFY(third.waitForFinished(5000));
}

void TestLaunch::folderMovedUnderTheFirstStillHandsOver_data()
{
    QTest::addColumn<bool>("replaced"); // else moved away
    QTest::newRow("moved away") << false;
    QTest::newRow("replaced by a backup") << true;
}

void TestLaunch::folderMovedUnderTheFirstStillHandsOver()
{
    QFETCH(bool, replaced);
    QTemporaryDir home;
    const QString data = home.path() + QStringLiteral("/data/Solvane");
    QProcess first;
    first.setProcessEnvironment(environment(home.path()));
    first.start(QStringLiteral(KESU_BINARY), {});
    QVERIFY(first.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(data + QStringLiteral("/Images")).isDir(), 10000);

    QVERIFY(QDir().rename(data, data + QStringLiteral("-moved")));
    if (replaced)
        QVERIFY(testsupport::writeAll(data + QStringLiteral("/entries.json"), "[]"));
    QProcess second;
    second.setProcessEnvironment(environment(home.path()));
    second.start(QStringLiteral(KESU_BINARY), {});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(second.readAllStandardError().contains("its window has been brought forward"));
    QCOMPARE(first.state(), QProcess::Running);
    first.terminate();
    QVERIFY(first.waitForFinished(5000));
}

void TestLaunch::takesTheOpenFilesItIsAllowed()
{
    // Started as a desktop session often starts programs: 1,024 files,
    // though many more are allowed.
    rlimit files{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &files), 0);
    if (files.rlim_max <= 1024)
        QSKIP("This system allows no more than 1,024 open files.");
    QTemporaryDir home;
    QProcess kesu;
    kesu.setProcessEnvironment(environment(home.path()));
    kesu.setChildProcessModifier([] {
        rlimit lowered{};
        ::getrlimit(RLIMIT_NOFILE, &lowered);
        lowered.rlim_cur = 1024;
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    });
    kesu.start(QStringLiteral(KESU_BINARY), {});
    QVERIFY(kesu.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(home.path() + QStringLiteral("/data/Solvane/Images")).isDir(), 10000);

    const QString limits =
        QString::fromLatin1(testsupport::readAll(QStringLiteral("/proc/%1/limits").arg(kesu.processId())));
    const qsizetype line = limits.indexOf(QStringLiteral("Max open files"));
    QVERIFY(line >= 0);
    const QStringList fields =
        limits.mid(line + 14, limits.indexOf(u'\n', line) - line - 14).split(u' ', Qt::SkipEmptyParts);
    QCOMPARE(fields.value(0), QString::number(files.rlim_max));
    QCOMPARE(fields.value(1), QString::number(files.rlim_max));
    kesu.terminate();
    QVERIFY(kesu.waitForFinished(5000));
}

QTEST_GUILESS_MAIN(TestLaunch)
#include "test_launch.moc"
