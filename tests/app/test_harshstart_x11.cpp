#include "testsupport/tempfolder.h"
#include "testsupport/x11tools.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using testsupport::activeWindowName;
using testsupport::activeWindowPid;
using testsupport::runXdotool;

namespace {

// An account with no processes of its own, so that a limit on its processes
// counts Kesu's threads alone (a limit does not hold for root).
constexpr int strangerUid = 64044;

QProcessEnvironment environment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    // No session bus: a keyring lookup fails at once instead of waiting on
    // an unlock prompt.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/kesu-test-bus"));
    return env;
}

} // namespace

// The real program started where starting is hard: no thread to be had, or
// a stored value far beyond anything typed.
class TestHarshStart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowUnderAThreadLimit_data();
    void windowUnderAThreadLimit();
    void hugeStoredDraft();
};

void TestHarshStart::windowUnderAThreadLimit_data()
{
    QTest::addColumn<int>("processes"); // the account's limit, Kesu's main thread included
    QTest::newRow("no thread beyond the first") << 1;
    QTest::newRow("two threads beyond the first") << 3;
}

// Under a limit on threads Kesu never ends by an uncaught failure to start
// one. The toolkit cannot show a window without threads of its own, so with
// fewer than it needs Kesu says so and ends instead of hanging.
void TestHarshStart::windowUnderAThreadLimit()
{
    QFETCH(int, processes);
    if (::getuid() != 0)
        QSKIP("Runs as root, to start Kesu as an ordinary account.");
    QTemporaryDir home;
    // Fetch switched on: its network thread and the keyring's are asked for too.
    QVERIFY(testsupport::writeAll(home.path() + QStringLiteral("/config/Kesu/settings.json"),
                                  R"({"fetchEnabled":true,"hasSeenWelcome":true})"));
    QVERIFY(QDir().mkpath(home.path() + QStringLiteral("/run")));
    QVERIFY(QFile::setPermissions(home.path() + QStringLiteral("/run"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment env = environment(home.path());
    // The X server's cookie, readable by the account.
    if (const QString cookie = qEnvironmentVariable("XAUTHORITY"); !cookie.isEmpty()) {
        QVERIFY(QFile::copy(cookie, home.path() + QStringLiteral("/Xauthority")));
        env.insert(QStringLiteral("XAUTHORITY"), home.path() + QStringLiteral("/Xauthority"));
    }
    QProcess chown;
    chown.start(QStringLiteral("chown"), {"-R", QStringLiteral("%1:%1").arg(strangerUid), home.path()});
    QVERIFY(chown.waitForFinished() && chown.exitCode() == 0);

    QProcess kesu;
    kesu.setProcessEnvironment(env);
    kesu.start(QStringLiteral("prlimit"), {QStringLiteral("--nproc=%1").arg(processes), QStringLiteral("setpriv"),
                                           QStringLiteral("--reuid=%1").arg(strangerUid),
                                           QStringLiteral("--regid=%1").arg(strangerUid),
                                           QStringLiteral("--clear-groups"), QStringLiteral(KESU_BINARY)});
    QVERIFY(kesu.waitForStarted());
    QVERIFY(kesu.waitForFinished(20000));
    const QByteArray said = kesu.readAllStandardError();
    QCOMPARE(kesu.exitStatus(), QProcess::NormalExit);
    QVERIFY2(kesu.exitCode() == 1, said.constData());
    QVERIFY2(said.contains("Kesu could not start: the system gives it no threads"), said.constData());
    QVERIFY2(!said.contains("terminate called"), said.constData());
}

// A draft of 300,000,000 characters in the settings file: ignored and said
// so, and the capture panel comes up empty at the shortcut.
void TestHarshStart::hugeStoredDraft()
{
    QTemporaryDir home;
    QFile settings(home.path() + QStringLiteral("/config/Kesu/settings.json"));
    QVERIFY(QDir().mkpath(home.path() + QStringLiteral("/config/Kesu")));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(R"({"hasSeenWelcome":true,"captureProject":"","captureDraft":")");
    const QByteArray block(1 << 20, 'x');
    qint64 written = 0;
    for (; written + block.size() <= 300'000'000; written += block.size())
        QCOMPARE(settings.write(block), qint64(block.size()));
    QCOMPARE(settings.write(QByteArray(300'000'000 - written, 'x')), 300'000'000 - written);
    settings.write(R"("})");
    settings.close();

    QProcess kesu;
    QProcessEnvironment env = environment(home.path());
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    kesu.setProcessEnvironment(env);
    kesu.start(QStringLiteral(KESU_BINARY), {});
    QVERIFY(kesu.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(activeWindowPid() == kesu.processId() || kesu.state() == QProcess::NotRunning, 60000);
    QCOMPARE(kesu.state(), QProcess::Running);
    QVERIFY(kesu.readAllStandardError().contains("captureDraft"));
    // The panel's window is made once the main window has painted.
    QTRY_VERIFY_WITH_TIMEOUT(!runXdotool({QStringLiteral("search"), QStringLiteral("--name"),
                                          QStringLiteral("Kesu quick capture")})
                                  .isEmpty(),
                             20000);
    runXdotool({QStringLiteral("key"), QStringLiteral("alt+f")});
    QTRY_VERIFY_WITH_TIMEOUT(activeWindowName().startsWith(QStringLiteral("Kesu quick capture")) ||
                                 kesu.state() == QProcess::NotRunning,
                             20000);
    QCOMPARE(kesu.state(), QProcess::Running);
    kesu.terminate();
    QVERIFY(kesu.waitForFinished(10000));
}

QTEST_GUILESS_MAIN(TestHarshStart)
#include "test_harshstart_x11.moc"
