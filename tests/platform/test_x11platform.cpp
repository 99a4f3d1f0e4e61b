#include "platform/x11/x11activewindow.h"
#include "platform/x11/x11hotkeybackend.h"
#include "testsupport/x11input.h"

#include <QApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace kesu;

namespace {

// Each step is taken in before the next, so a key that did nothing has truly
// done nothing by the time the test looks.
void xdotool(const QStringList &args)
{
    testsupport::xdotoolTakenIn(args);
}

} // namespace

namespace {

constexpr HotKey optionF{3, 2048};

} // namespace

// Runs on a real X server with a window manager (tests/run-x11.sh).
class TestX11Platform : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shortcutFiresOncePerPress();
    void locksDoNotStopTheShortcut_data();
    void locksDoNotStopTheShortcut();
    void combinationHeldByAnotherClientIsRefused();
    void noConnectionIsReportedNotCrashed();
    void focusGoesBackToTheWindowInFront();
};

void TestX11Platform::shortcutFiresOncePerPress()
{
    X11HotKeyBackend backend;
    QSignalSpy pressed(&backend, &HotKeyBackend::pressed);
    QCOMPARE(backend.registerHotKey(optionF), 0);

    xdotool({QStringLiteral("key"), QStringLiteral("alt+f")});
    QTRY_COMPARE(pressed.count(), 1);

    // Held down until the server repeats it: still one press.
    {
        testsupport::KeyPressWatch keys;
        xdotool({QStringLiteral("keydown"), QStringLiteral("alt+f")});
        QTRY_VERIFY(keys.repeated());
    }
    xdotool({QStringLiteral("keyup"), QStringLiteral("f")});
    xdotool({QStringLiteral("keyup"), QStringLiteral("alt")});
    QCOMPARE(pressed.count(), 2);

    // Other modifiers are other combinations.
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+f")});
    xdotool({QStringLiteral("key"), QStringLiteral("alt+g")});
    QCOMPARE(pressed.count(), 2);

    backend.unregisterHotKey();
    xdotool({QStringLiteral("key"), QStringLiteral("alt+f")});
    QCOMPARE(pressed.count(), 2);
}

void TestX11Platform::locksDoNotStopTheShortcut_data()
{
    QTest::addColumn<QStringList>("locks");
    QTest::newRow("NumLock") << QStringList{"Num_Lock"};
    QTest::newRow("CapsLock") << QStringList{"Caps_Lock"};
    QTest::newRow("both") << QStringList{"Num_Lock", "Caps_Lock"};
}

void TestX11Platform::locksDoNotStopTheShortcut()
{
    QFETCH(QStringList, locks);
    X11HotKeyBackend backend;
    QSignalSpy pressed(&backend, &HotKeyBackend::pressed);
    QCOMPARE(backend.registerHotKey(HotKey{2, 4096}), 0); // Control-D

    for (const QString &lock : locks)
        xdotool({QStringLiteral("key"), lock});
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+d")});
    QTRY_COMPARE(pressed.count(), 1);
    for (const QString &lock : locks)
        xdotool({QStringLiteral("key"), lock});
}

void TestX11Platform::combinationHeldByAnotherClientIsRefused()
{
    // A second connection is another client as far as the server is concerned.
    auto other = std::make_unique<testsupport::ForeignGrab>('W', XCB_MOD_MASK_4);
    QVERIFY(other->held());

    X11HotKeyBackend backend;
    QCOMPARE(backend.registerHotKey(HotKey{13, 256}), 10); // Command-W: BadAccess
    QCOMPARE(backend.registerHotKey(HotKey{12, 256}), 0);  // Command-Q is free

    // The server lets go of the other client's grab once it has seen it leave.
    other.reset();
    QTRY_COMPARE(backend.registerHotKey(HotKey{13, 256}), 0);
}

void TestX11Platform::noConnectionIsReportedNotCrashed()
{
    X11HotKeyBackend backend(static_cast<xcb_connection_t *>(nullptr));
    QCOMPARE(backend.registerHotKey(optionF), HotKeyBackend::noX11Connection);
    X11ActiveWindowTracker tracker(nullptr);
    QVERIFY(!tracker.frontmost());
    tracker.activate(ActiveWindow{42, 1});
}

void TestX11Platform::focusGoesBackToTheWindowInFront()
{
    X11ActiveWindowTracker tracker;
    QProcess peer;
    peer.start(QStringLiteral(KESU_X11_PEER), {});
    QVERIFY(peer.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(tracker.frontmost() && tracker.frontmost()->pid == peer.processId(), 10000);
    const ActiveWindow peerWindow = *tracker.frontmost();

    QWidget own;
    own.resize(200, 100);
    own.show();
    // Qt sends its activation request once the window is mapped; one still
    // on its way would take the focus back after the peer got it.
    QVERIFY(QTest::qWaitForWindowExposed(&own));
    own.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&own));
    QTRY_VERIFY_WITH_TIMEOUT(tracker.frontmost() && tracker.frontmost()->pid == QCoreApplication::applicationPid(),
                             10000);

    tracker.activate(peerWindow);
    QTRY_VERIFY_WITH_TIMEOUT(tracker.frontmost() == peerWindow, 10000);

    peer.kill();
    QVERIFY(peer.waitForFinished());
    QTRY_VERIFY(!testsupport::windowExists(peerWindow.window));
    tracker.activate(peerWindow); // gone: nothing happens, nothing breaks
}

QTEST_MAIN(TestX11Platform)
#include "test_x11platform.moc"
