#include "testsupport/tempfolder.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Starts the real program, as a user would, with HOME and the XDG folders in
// a scratch folder.
class TestLaunch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsAndKeepsRunning_data();
    void startsAndKeepsRunning();
    void oneKesuPerJournal();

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

QTEST_GUILESS_MAIN(TestLaunch)
#include "test_launch.moc"
