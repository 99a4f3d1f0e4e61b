#include "testsupport/tempfolder.h"
#include "testsupport/x11tools.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>

#include <unistd.h>

using testsupport::activeWindowName;
using testsupport::activeWindowPid;
using testsupport::runXdotool;

namespace {

// An account with no processes of its own, so that a limit on its processes
// counts Kesu's threads alone (a limit does not hold for root). Of this test
// run alone: another run of the test at the same time has its own.
uint strangerUid()
{
    return 2'000'000 + uint(::getpid());
}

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

// The colours the window shows: one or two where nothing was drawn (what
// lay behind it), dozens where text and controls were. None while it is
// not on screen.
int coloursShown(quint64 window)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const auto closing = qScopeGuard([connection] { xcb_disconnect(connection); });
    if (xcb_connection_has_error(connection))
        return 0;
    xcb_get_geometry_reply_t *geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, xcb_window_t(window)), nullptr);
    if (!geometry)
        return 0;
    const auto freeGeometry = qScopeGuard([geometry] { std::free(geometry); });
    xcb_get_image_reply_t *image = xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_window_t(window), 0, 0, geometry->width,
                      geometry->height, ~0u),
        nullptr);
    if (!image)
        return 0;
    const auto freeImage = qScopeGuard([image] { std::free(image); });
    if (geometry->depth < 24)
        return 0;
    const auto *pixels = reinterpret_cast<const quint32 *>(xcb_get_image_data(image));
    const int count = xcb_get_image_data_length(image) / 4;
    QSet<quint32> colours;
    for (int i = 0; i < count; ++i)
        colours.insert(pixels[i] & 0xffffff);
    return int(colours.size());
}

// The program's main window once it is on screen; 0 before.
quint64 mainWindowOf(qint64 pid)
{
    return testsupport::runXdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--pid"),
                                    QString::number(pid), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                    QStringLiteral("^Kesu$")})
        .section(QLatin1Char('\n'), 0, 0)
        .toULongLong();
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
    QTest::addColumn<bool>("mustPaint");
    for (int processes = 1; processes <= 10; ++processes)
        QTest::addRow("%d", processes) << processes << false;
    QTest::newRow("room to spare") << 200 << true;
}

// Under any limit on threads Kesu either paints its window or says why it
// cannot start and ends, within seconds: the toolkit waits for ever for a
// thread of its own that did not start, which must never leave a black
// window with no word. It never ends by an uncaught failure to start one.
void TestHarshStart::windowUnderAThreadLimit()
{
    QFETCH(int, processes);
    QFETCH(bool, mustPaint);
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
    const QString account = QString::number(strangerUid());
    QProcess chown;
    chown.start(QStringLiteral("chown"), {"-R", account + QLatin1Char(':') + account, home.path()});
    QVERIFY(chown.waitForFinished() && chown.exitCode() == 0);

    QProcess kesu;
    kesu.setProcessEnvironment(env);
    kesu.start(QStringLiteral("prlimit"),
               {QStringLiteral("--nproc=%1").arg(processes), QStringLiteral("setpriv"),
                QStringLiteral("--reuid=") + account, QStringLiteral("--regid=") + account,
                QStringLiteral("--clear-groups"), QStringLiteral(KESU_BINARY)});
    QVERIFY(kesu.waitForStarted());
    const auto ending = qScopeGuard([&kesu] {
        kesu.kill();
        kesu.waitForFinished(10000);
    });
    // prlimit and setpriv hand their process on: the window is Kesu's.
    const qint64 pid = kesu.processId();
    const auto painted = [pid] {
        const quint64 window = mainWindowOf(pid);
        return window && coloursShown(window) > 16;
    };
    QTRY_VERIFY_WITH_TIMEOUT(kesu.state() == QProcess::NotRunning || painted(), 20000);
    if (kesu.state() == QProcess::Running)
        return;
    QVERIFY2(!mustPaint, "Kesu ended although the limit leaves it room");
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
