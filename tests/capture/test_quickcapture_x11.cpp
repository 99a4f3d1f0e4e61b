#include "capture/captureeditor.h"
#include "capture/capturecoordinator.h"
#include "capture/capturepanel.h"
#include "capture/voicecapture.h"
#include "journal/store.h"
#include "platform/settings.h"
#include "platform/x11/x11activewindow.h"
#include "platform/x11/x11hotkeybackend.h"
#include "platform/x11/x11windows.h"
#include "testsupport/x11input.h"

#include <QApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <xcb/xcb.h>

using namespace kesu;

namespace {

// Each step is taken in before the test looks on; the shortcut's toggle is
// queued from the key event, so it has run by then too.
void xdotool(const QStringList &args)
{
    testsupport::xdotoolTakenIn(args);
}

// The window the X server sends key presses to.
quint32 keyboardFocus()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11->connection();
    xcb_get_input_focus_reply_t *reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const quint32 focus = reply ? reply->focus : 0;
    std::free(reply);
    return focus;
}

} // namespace

// The shortcut over another application, on a real X server with a window
// manager: the real grab, the real panel, the real focus hand-back.
class TestQuickCaptureX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void shortcutShowsAndHidesOverAnotherClient();
    void calledBackAtOnceTakesTheKeyboard_data();
    void calledBackAtOnceTakesTheKeyboard();
    void captureOpenedOnlyForAPanelStillShown();
    void combinationTakenElsewhereShowsItsNumber();

private:
    int openedCount() const { return m_opened->count(); }

    QTemporaryDir m_dir;
    QProcess m_peer;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<VoiceCapture> m_voice;
    std::unique_ptr<X11HotKeyBackend> m_hotKeys;
    std::unique_ptr<X11ActiveWindowTracker> m_windows;
    std::unique_ptr<CaptureCoordinator> m_capture;
    std::unique_ptr<QSignalSpy> m_opened;
    ActiveWindow m_peerWindow;
};

void TestQuickCaptureX11::initTestCase()
{
    m_store = std::make_unique<Store>(m_dir.path());
    m_settings = std::make_unique<Settings>(m_dir.path() + QStringLiteral("/settings.json"));
    m_voice = std::make_unique<VoiceCapture>();
    m_hotKeys = std::make_unique<X11HotKeyBackend>();
    m_windows = std::make_unique<X11ActiveWindowTracker>();
    m_capture = std::make_unique<CaptureCoordinator>(*m_store, *m_voice, *m_settings, *m_hotKeys, *m_windows);
    QVERIFY(!m_capture->shortcutError());
    m_opened = std::make_unique<QSignalSpy>(m_capture.get(), &CaptureCoordinator::opened);

    m_peer.start(QStringLiteral(KESU_X11_PEER), {});
    QVERIFY(m_peer.waitForStarted());
    // A loaded machine may map the peer's window late, and the manager need
    // not focus a window that asks for the focus itself: ask on its behalf.
    xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--pid"),
             QString::number(m_peer.processId()), QStringLiteral("--name"), QStringLiteral("kesu-peer"),
             QStringLiteral("windowactivate"), QStringLiteral("--sync")});
    QTRY_VERIFY_WITH_TIMEOUT(m_windows->frontmost() && m_windows->frontmost()->pid == m_peer.processId(), 10000);
    m_peerWindow = *m_windows->frontmost();
}

void TestQuickCaptureX11::cleanupTestCase()
{
    m_capture.reset();
    m_peer.kill();
    m_peer.waitForFinished();
}

void TestQuickCaptureX11::shortcutShowsAndHidesOverAnotherClient()
{
    xdotool({QStringLiteral("key"), QStringLiteral("alt+f")});
    QTRY_VERIFY(m_capture->panel() && m_capture->panel()->isVisible());
    CapturePanel *panel = m_capture->panel();
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<CaptureNativeTextView *>(QApplication::focusWidget()), 10000);
    QTRY_COMPARE(openedCount(), 1);
    QTRY_VERIFY(m_windows->frontmost() && m_windows->frontmost()->window == panel->winId());

    xdotool({QStringLiteral("type"), QStringLiteral("hi there")});
    auto *editor = panel->findChild<CaptureEditor *>();
    QTRY_COMPARE(editor->text(), QStringLiteral("hi there"));

    // Again: the panel hides, its place is remembered, the peer has the focus back.
    xdotool({QStringLiteral("key"), QStringLiteral("alt+f")});
    QTRY_VERIFY(!panel->isVisible());
    QVERIFY(m_settings->number(QStringLiteral("captureX")));
    QVERIFY(m_settings->number(QStringLiteral("captureY")));
    QTRY_VERIFY_WITH_TIMEOUT(m_windows->frontmost() == m_peerWindow, 5000);

    // Holding the keys toggles once, however often the server repeats
    // them; NumLock does not stop the shortcut.
    QSignalSpy presses(m_hotKeys.get(), &HotKeyBackend::pressed);
    xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")});
    {
        testsupport::KeyPressWatch keys;
        xdotool({QStringLiteral("keydown"), QStringLiteral("alt+f")});
        QTRY_VERIFY_WITH_TIMEOUT(keys.repeated(2), 10000);
    }
    xdotool({QStringLiteral("keyup"), QStringLiteral("f")});
    xdotool({QStringLiteral("keyup"), QStringLiteral("alt")});
    xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")});
    // Every key event is in and every toggle it caused has run.
    QCOMPARE(presses.count(), 1);
    QVERIFY(panel->showing());
    QTRY_VERIFY(panel->isVisible());
    QCOMPARE(m_capture->panel(), panel); // built once
    QCOMPARE(editor->text(), QStringLiteral("hi there"));

    // Escape dismisses too.
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<CaptureNativeTextView *>(QApplication::focusWidget()), 10000);
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    QTRY_VERIFY(!panel->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(m_windows->frontmost() == m_peerWindow, 5000);
}

// Away and back in one breath, or the moment the window manager lets go: Qt
// still counts the panel as its focus window when the focus returns, and the
// panel must get the keyboard and the editor hear of it all the same.
void TestQuickCaptureX11::calledBackAtOnceTakesTheKeyboard_data()
{
    QTest::addColumn<bool>("oneBreath");
    QTest::newRow("in one breath") << true;
    QTest::newRow("once the manager lets go") << false;
}

void TestQuickCaptureX11::calledBackAtOnceTakesTheKeyboard()
{
    QFETCH(bool, oneBreath);
    const auto editorFocused = [] { return qobject_cast<CaptureNativeTextView *>(QApplication::focusWidget()); };
    int opened = openedCount();
    xdotool({QStringLiteral("key"), QStringLiteral("alt+f")});
    ++opened;
    QTRY_COMPARE_WITH_TIMEOUT(openedCount(), opened, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(editorFocused(), 10000);
    CapturePanel *panel = m_capture->panel();
    for (int round = 0; round < 3; ++round) {
        QSignalSpy presses(m_hotKeys.get(), &HotKeyBackend::pressed);
        if (oneBreath) {
            xdotool({QStringLiteral("key"), QStringLiteral("alt+f"), QStringLiteral("alt+f")});
        } else {
            xdotool({QStringLiteral("key"), QStringLiteral("alt+f")});
            QCOMPARE(presses.count(), 1);
            QVERIFY(!panel->showing());
            QTRY_COMPARE(x11::managerState(panel->windowHandle()), x11::ManagerState::withdrawn);
            xdotool({QStringLiteral("key"), QStringLiteral("alt+f")});
        }
        QCOMPARE(presses.count(), 2);
        QVERIFY(panel->showing());
        // What held before the hide proves nothing: wait for this show's own opening.
        ++opened;
        QTRY_COMPARE_WITH_TIMEOUT(openedCount(), opened, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_windows->frontmost() && m_windows->frontmost()->window == panel->winId(), 10000);
        // The server's focus, not only the manager's word or Qt's: Escape must reach the panel.
        QTRY_COMPARE_WITH_TIMEOUT(keyboardFocus(), quint32(panel->winId()), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(editorFocused(), 10000);
    }
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    QTRY_VERIFY_WITH_TIMEOUT(m_windows->frontmost() == m_peerWindow, 5000);
}

void TestQuickCaptureX11::captureOpenedOnlyForAPanelStillShown()
{
    // Let go of by the window manager, the panel shows at once and its
    // opening is announced from a call queued behind the show.
    m_capture->dismiss();
    QTRY_COMPARE(x11::managerState(m_capture->panel()->windowHandle()), x11::ManagerState::withdrawn);
    const int before = openedCount();
    m_capture->show();
    QVERIFY(m_capture->panel()->isVisible());
    m_capture->dismiss();
    // Queued after the announcement, so run after it.
    bool passed = false;
    QTimer::singleShot(0, m_capture->panel(), [&passed] { passed = true; });
    QTRY_VERIFY(passed);
    QCOMPARE(openedCount(), before);

    m_capture->show();
    QTRY_COMPARE(openedCount(), before + 1);
    m_capture->dismiss();
}

void TestQuickCaptureX11::combinationTakenElsewhereShowsItsNumber()
{
    testsupport::ForeignGrab other('E', XCB_MOD_MASK_CONTROL);
    QVERIFY(other.held());

    m_settings->setText(QStringLiteral("shortcutModifier"), QStringLiteral("Control"));
    m_settings->setText(QStringLiteral("shortcutKey"), QStringLiteral("E"));
    m_capture->registerShortcut();
    QCOMPARE(*m_capture->shortcutError(),
             QStringLiteral("This shortcut could not be registered (10). Choose another combination."));
    QCOMPARE(m_capture->shortcutLabel(), QStringLiteral("Ctrl+E"));

    m_settings->setText(QStringLiteral("shortcutKey"), QStringLiteral("S"));
    m_capture->registerShortcut();
    QVERIFY(!m_capture->shortcutError());
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+s")});
    QTRY_VERIFY(m_capture->panel()->isVisible());
    m_capture->dismiss();
}

QTEST_MAIN(TestQuickCaptureX11)
#include "test_quickcapture_x11.moc"
