#include "capture/capturepanel.h"
#include "capture/captureplacement.h"
#include "platform/settings.h"
#include "platform/x11/x11windows.h"

#include "placeholdercapture.h"
#include "testsupport/screenshots.h"
#include "testsupport/x11input.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QThread>
#include <QTest>
#include <QTimer>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

using namespace kesu;

namespace {

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        qWarning() << program << arguments << "failed:" << process.readAllStandardError();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// One xdotool step, taken in by the application; what the window manager
// does in answer is waited for where it matters.
void xdotool(const QStringList &arguments)
{
    testsupport::xdotoolTakenIn(arguments);
}

QString windowId(const QWidget &w)
{
    return QString::number(w.winId());
}

x11::ManagerState managerState(const QWidget &w)
{
    return x11::managerState(w.windowHandle());
}

// The window manager tests/run-x11.sh starts with the test, stopped while
// this lives, so that it answers nothing the panel does meanwhile. The shell
// that starts both hands its process over to the test, so the manager is
// the test's child, or its sibling where the shell stays.
class FrozenWindowManager
{
public:
    FrozenWindowManager()
        : m_pid(sibling("openbox"))
    {
        if (m_pid > 0 && ::kill(m_pid, SIGSTOP) == 0)
            m_stopped = QTest::qWaitFor([this] { return state() == 'T'; }, 5000);
    }
    ~FrozenWindowManager()
    {
        if (m_pid > 0)
            ::kill(m_pid, SIGCONT);
    }
    FrozenWindowManager(const FrozenWindowManager &) = delete;
    FrozenWindowManager &operator=(const FrozenWindowManager &) = delete;

    bool stopped() const { return m_stopped; }

private:
    // /proc/<pid>/stat: "pid (name) state ppid …"
    static QByteArray stat(const QString &pid)
    {
        QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static pid_t sibling(const QByteArray &name)
    {
        const QList<QByteArray> parents{QByteArray::number(getpid()), QByteArray::number(getppid())};
        for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QByteArray line = stat(pid);
            const int open = line.indexOf('(');
            const int close = line.lastIndexOf(')');
            if (open < 0 || close < open)
                continue;
            const QList<QByteArray> rest = line.mid(close + 2).split(' ');
            if (line.mid(open + 1, close - open - 1) == name && rest.size() > 1 && parents.contains(rest.at(1)))
                return pid.toInt();
        }
        return 0;
    }
    char state() const
    {
        const QByteArray line = stat(QString::number(m_pid));
        const int close = line.lastIndexOf(')');
        return close > 0 && line.size() > close + 2 ? line.at(close + 2) : '?';
    }

    pid_t m_pid;
    bool m_stopped = false;
};

bool viewable(const QWidget &w)
{
    return run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), windowId(w)})
        .contains(QStringLiteral("Map State: IsViewable"));
}

// Counts the mouse presses a widget receives, so a drag goes on only once the
// application has seen its button go down (a loaded machine can lag behind xdotool).
class PressWatch : public QObject
{
public:
    explicit PressWatch(QWidget *target) { target->installEventFilter(this); }
    int presses = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        return false;
    }
};

// Drags with the left button from a global point by (dx, dy) in five steps.
void dragWithMouse(QWidget *target, QPoint from, int dx, int dy)
{
    PressWatch watch(target);
    xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y())});
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    QTRY_COMPARE(watch.presses, 1);
    for (int step = 1; step <= 5; ++step)
        xdotool({QStringLiteral("mousemove"), QString::number(from.x() + dx * step / 5),
                 QString::number(from.y() + dy * step / 5)});
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
}

} // namespace

// The panel on a real X server with openbox, driven as a user would.
// KESU_SCREENSHOT=/some/folder keeps a picture of its corners against the
// window behind as capture-panel-corners.png.
class TestCapturePanelX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void showsInFrontWithTheEditorFocused();
    void staysOnEveryWorkspace();
    void typingReachesTheEditor();
    void cornersShowWhatLiesBehind();
    void aCompositorIsNoticed();
    void dragHandleMovesThePanel();
    void cornerGripResizesThePanel();
    void showWaitsForTheManagerToLetGo_data();
    void showWaitsForTheManagerToLetGo();
    void showWaitsForTheHideToBeHandled();

private:
    void activatePanel();
    void hidePanel();

    Settings m_settings;
    PlaceholderCapture *m_root = nullptr;
    std::unique_ptr<CapturePanel> m_panel;
    QWidget m_backdrop;
};

void TestCapturePanelX11::initTestCase()
{
    QVERIFY(x11::available());
    m_root = new PlaceholderCapture;
    m_panel = std::make_unique<CapturePanel>(m_settings, m_root);

    // A plain window in a loud colour right behind the panel, to see its corners against.
    m_backdrop.setWindowFlag(Qt::FramelessWindowHint);
    m_backdrop.setAutoFillBackground(true);
    QPalette pal = m_backdrop.palette();
    pal.setColor(QPalette::Window, QColor(255, 0, 255));
    m_backdrop.setPalette(pal);
}

void TestCapturePanelX11::activatePanel()
{
    m_panel->orderFrontAsKey();
    // Until the manager has let go of a hide just before, the show waits,
    // and the manager's state is still that of the last show.
    QTRY_VERIFY(m_panel->isVisible());
    QTRY_COMPARE(managerState(*m_panel), x11::ManagerState::normal);
    QVERIFY(QTest::qWaitForWindowActive(m_panel.get()));
    QTRY_VERIFY(m_root->editor->textView()->hasFocus());
}

// Hidden, and let go of by the window manager.
void TestCapturePanelX11::hidePanel()
{
    m_panel->hide();
    QTRY_COMPARE(managerState(*m_panel), x11::ManagerState::withdrawn);
}

void TestCapturePanelX11::showsInFrontWithTheEditorFocused()
{
    m_panel->placeOnScreen();
    m_backdrop.setGeometry(m_panel->geometry().adjusted(-40, -40, 40, 40));
    m_backdrop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_backdrop));
    m_backdrop.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&m_backdrop));

    activatePanel();
    // Nothing is remembered yet: centred, 70 above the middle of the 1920 × 1080 screen.
    QCOMPARE(m_panel->geometry(), QRect(675, 270, 570, 400));
    QCOMPARE(m_panel->frameOrigin(), QPointF(675, 410));
    QVERIFY(!m_settings.contains(QStringLiteral("captureX")));
}

void TestCapturePanelX11::staysOnEveryWorkspace()
{
    // Openbox files "on every workspace" as the all-desktops number rather than as the sticky state.
    const QString props =
        run(QStringLiteral("xprop"), {QStringLiteral("-id"), windowId(*m_panel), QStringLiteral("_NET_WM_STATE"),
                                      QStringLiteral("_NET_WM_DESKTOP"), QStringLiteral("_NET_WM_WINDOW_TYPE")});
    QVERIFY2(props.contains(QStringLiteral("_NET_WM_STATE_ABOVE")), qPrintable(props));
    QVERIFY2(props.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")), qPrintable(props));
    QVERIFY2(props.contains(QStringLiteral("_NET_WM_DESKTOP(CARDINAL) = 4294967295")), qPrintable(props));
    QVERIFY2(props.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_UTILITY")), qPrintable(props));

    // On another workspace the ordinary window goes, the panel stays.
    xdotool({QStringLiteral("set_desktop"), QStringLiteral("1")});
    QTRY_VERIFY(!viewable(m_backdrop));
    QVERIFY(viewable(*m_panel));
    xdotool({QStringLiteral("set_desktop"), QStringLiteral("0")});
    QTRY_VERIFY(viewable(m_backdrop));

    // Hidden and shown again, it is still everywhere.
    hidePanel();
    activatePanel();
    xdotool({QStringLiteral("set_desktop"), QStringLiteral("2")});
    QTRY_VERIFY(!viewable(m_backdrop));
    QVERIFY(viewable(*m_panel));
    xdotool({QStringLiteral("set_desktop"), QStringLiteral("0")});
    QTRY_VERIFY(viewable(m_backdrop));
    activatePanel();
}

void TestCapturePanelX11::typingReachesTheEditor()
{
    CaptureEditor *editor = m_root->editor;
    QSignalSpy saved(editor, &CaptureEditor::save);
    QSignalSpy cancelled(editor, &CaptureEditor::cancel);
    int escapes = 0;
    m_panel->onEscape = [&escapes] { ++escapes; };

    xdotool(
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("gd -i plant roses")});
    QTRY_COMPARE(editor->text(), QStringLiteral("gd -i plant roses"));
    xdotool({QStringLiteral("key"), QStringLiteral("shift+Return")});
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("by the fence")});
    QTRY_COMPARE(editor->text(), QStringLiteral("gd -i plant roses\nby the fence"));
    QCOMPARE(saved.size(), 0);

    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    QTRY_COMPARE(saved.size(), 1);
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    QTRY_COMPARE(cancelled.size(), 1);
    QCOMPARE(editor->text(), QStringLiteral("gd -i plant roses\nby the fence"));
    // The editor's Escape is its own; the panel's route is for the rest of the card.
    QCOMPARE(escapes, 0);
    m_panel->onEscape = nullptr;
}

void TestCapturePanelX11::cornersShowWhatLiesBehind()
{
    QVERIFY(!m_panel->compositing());
    // Painted now and sent to the server ahead of the grab, which goes the same way.
    m_backdrop.repaint();
    m_panel->repaint();
    const QRect frame = m_panel->geometry();
    const QImage shot =
        QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
    QCOMPARE(shot.size(), frame.size());

    // Corners: the window behind, not black.
    for (const QPoint corner : {QPoint(1, 1), QPoint(frame.width() - 2, 1), QPoint(1, frame.height() - 2),
                                QPoint(frame.width() - 2, frame.height() - 2)})
        QCOMPARE(shot.pixelColor(corner).name(), QStringLiteral("#ff00ff"));
    // Inside the card, near its rounded edge: the light card.
    for (const QPoint inside : {QPoint(10, 200), QPoint(frame.width() / 2, 3), QPoint(12, 12)}) {
        const QColor c = shot.pixelColor(inside);
        QVERIFY2(c.lightness() > 200 && c.saturation() < 40, qPrintable(c.name()));
    }

    if (testsupport::screenshotsWanted()) {
        testsupport::keepScreenshot(QGuiApplication::primaryScreen()->grabWindow(
                                        0, frame.x() - 30, frame.y() - 30, frame.width() + 60, frame.height() + 60),
                                    QStringLiteral("capture-panel-corners"));
    }
}

void TestCapturePanelX11::aCompositorIsNoticed()
{
    QVERIFY(!x11::compositingActive(m_panel->windowHandle()));

    // Stand in for a compositor: own the selection a real one would own.
    int screen = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screen);
    QVERIFY(c && !xcb_connection_has_error(c));
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen; ++i)
        xcb_screen_next(&it);
    const xcb_window_t owner = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, owner, it.data->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr);
    QVERIFY(atom);
    xcb_set_selection_owner(c, owner, atom->atom, XCB_CURRENT_TIME);
    std::free(atom);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    QVERIFY(x11::compositingActive(m_panel->windowHandle()));
    // Shown while composited, the panel keeps its whole rectangle and lets the card round itself.
    // Shown again at once: the panel itself waits for the manager to let go.
    m_panel->hide();
    m_panel->orderFrontAsKey();
    QTRY_VERIFY(m_panel->isVisible());
    QTRY_COMPARE(managerState(*m_panel), x11::ManagerState::normal);
    QVERIFY(m_panel->compositing());
    QVERIFY(m_panel->mask().isEmpty());

    xcb_disconnect(c);
    QTRY_VERIFY(!x11::compositingActive(m_panel->windowHandle()));
    hidePanel();
    activatePanel();
    QVERIFY(!m_panel->compositing());
    QVERIFY(!m_panel->mask().contains(QPoint(0, 0)));
}

void TestCapturePanelX11::dragHandleMovesThePanel()
{
    const QRect before = m_panel->geometry();
    const QPoint grab = m_root->dragHandle->mapToGlobal(QPoint(40, m_root->dragHandle->height() / 2));
    dragWithMouse(m_root->dragHandle, grab, 100, 60);

    QTRY_COMPARE(m_panel->geometry(), before.translated(100, 60));
    const QPointF origin = PlacementSpace::current().origin(m_panel->geometry());
    QTRY_COMPARE(m_settings.number(QStringLiteral("captureX")), std::optional<double>(origin.x()));
    QCOMPARE(m_settings.number(QStringLiteral("captureY")), std::optional<double>(origin.y()));
    // The handle takes no focus: typing still lands in the editor.
    QTRY_VERIFY(m_root->editor->textView()->hasFocus());
}

void TestCapturePanelX11::cornerGripResizesThePanel()
{
    const QRect before = m_panel->geometry();
    QCOMPARE(before.size(), QSize(570, 400));
    const QPoint grab = m_root->resizeHandle->mapToGlobal(m_root->resizeHandle->rect().center());
    dragWithMouse(m_root->resizeHandle, grab, 100, 50);

    QTRY_COMPARE(m_panel->geometry(), QRect(before.topLeft(), QSize(670, 450)));
    QTRY_COMPARE(m_settings.number(QStringLiteral("captureWidth")), std::optional<double>(670));
    QCOMPARE(m_settings.number(QStringLiteral("captureHeight")), std::optional<double>(450));
    QCOMPARE(m_settings.number(QStringLiteral("captureY")),
             std::optional<double>(PlacementSpace::current().origin(m_panel->geometry()).y()));
    // The rounded shape follows the new size.
    QVERIFY(!m_panel->mask().contains(QPoint(669, 449)));
    QVERIFY(m_panel->mask().contains(QPoint(600, 440)));
}

void TestCapturePanelX11::showWaitsForTheManagerToLetGo_data()
{
    QTest::addColumn<QStringList>("steps"); // after a hide the manager has not answered yet: front, hide
    QTest::addColumn<bool>("managerHung");  // never answers while the panel waits
    QTest::addColumn<bool>("visible");
    QTest::newRow("shown again at once") << QStringList{"front"} << false << true;
    QTest::newRow("shown twice") << QStringList{"front", "front"} << false << true;
    QTest::newRow("hidden again meanwhile") << QStringList{"front", "hide"} << false << false;
    QTest::newRow("hidden and shown again meanwhile") << QStringList{"front", "hide", "front"} << false << true;
    QTest::newRow("manager hung") << QStringList{"front"} << true << true;
}

// Shown again before the window manager has let go of the last hide, the
// panel waits for it without holding up the caller, then shows once, with
// the hints the manager would otherwise drop, or not at all when hidden
// meanwhile.
void TestCapturePanelX11::showWaitsForTheManagerToLetGo()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, managerHung);
    QFETCH(bool, visible);
    activatePanel();
    QSignalSpy shown(m_panel.get(), &CapturePanel::shown);
    {
        FrozenWindowManager manager;
        QVERIFY(manager.stopped());
        m_panel->hide();
        for (const QString &step : steps) {
            if (step == QLatin1String("front"))
                m_panel->orderFrontAsKey();
            else
                m_panel->hide();
            QVERIFY(!m_panel->isVisible());
            QCOMPARE(m_panel->showing(), step == QLatin1String("front"));
        }
        // A manager that never answers keeps the panel away only a moment.
        if (managerHung)
            QTRY_VERIFY(m_panel->isVisible());
    }
    // Every wait has ended once its poll is gone.
    QTRY_VERIFY(m_panel->findChildren<QTimer *>(Qt::FindDirectChildrenOnly).isEmpty());
    QCOMPARE(m_panel->isVisible(), visible);
    QCOMPARE(shown.count(), visible ? 1 : 0);
    if (!visible) {
        QTRY_COMPARE(managerState(*m_panel), x11::ManagerState::withdrawn);
        QVERIFY(!m_panel->showing());
        return;
    }
    QTRY_COMPARE(managerState(*m_panel), x11::ManagerState::normal);
    QVERIFY(QTest::qWaitForWindowActive(m_panel.get()));
    QTRY_VERIFY(m_root->editor->textView()->hasFocus());
    if (!managerHung) {
        const QString props = run(QStringLiteral("xprop"), {QStringLiteral("-id"), windowId(*m_panel),
                                                            QStringLiteral("_NET_WM_STATE"), QStringLiteral("_NET_WM_DESKTOP")});
        QVERIFY2(props.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")), qPrintable(props));
        QVERIFY2(props.contains(QStringLiteral("_NET_WM_DESKTOP(CARDINAL) = 4294967295")), qPrintable(props));
    }
}

// The manager may let go before the application has handled the hide's
// UnmapNotify; Qt counts the window mapped until then and would skip the
// window state it sets before a map (and warn).
void TestCapturePanelX11::showWaitsForTheHideToBeHandled()
{
    activatePanel();
    m_panel->hide();
    // Without a turn of the event loop, so the UnmapNotify stays unhandled.
    QDeadlineTimer deadline(10000);
    while (managerState(*m_panel) != x11::ManagerState::withdrawn && !deadline.hasExpired())
        QThread::yieldCurrentThread();
    QCOMPARE(managerState(*m_panel), x11::ManagerState::withdrawn);
    m_panel->orderFrontAsKey();
    QVERIFY(!m_panel->isVisible());
    QVERIFY(m_panel->showing());
    QTRY_VERIFY(m_panel->isVisible());
    QTRY_COMPARE(managerState(*m_panel), x11::ManagerState::normal);
    QVERIFY(QTest::qWaitForWindowActive(m_panel.get()));
    const QString props = run(QStringLiteral("xprop"), {QStringLiteral("-id"), windowId(*m_panel),
                                                        QStringLiteral("_NET_WM_STATE"), QStringLiteral("_NET_WM_DESKTOP")});
    QVERIFY2(props.contains(QStringLiteral("_NET_WM_STATE_ABOVE")), qPrintable(props));
    QVERIFY2(props.contains(QStringLiteral("_NET_WM_DESKTOP(CARDINAL) = 4294967295")), qPrintable(props));
}

QTEST_MAIN(TestCapturePanelX11)
#include "test_capturepanel_x11.moc"
