#include "testsupport/tempfolder.h"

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
};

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
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    kesu.setProcessEnvironment(env);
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

QTEST_GUILESS_MAIN(TestLaunch)
#include "test_launch.moc"
