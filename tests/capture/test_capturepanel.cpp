/*
 * Tests CapturePanel, the frameless window that hosts the capture view, using PlaceholderCapture
 * as the root view with an editor, a drag handle and a resize handle. Size and place are read from
 * Settings under the captureX, captureY, captureWidth and captureHeight keys and written back only
 * while the panel is visible; the stored place is a frame origin from PlacementSpace, not the
 * widget position. Other tests drive the handles with synthetic mouse events, route Escape, and
 * check the cut shape and the opaque or translucent material with and without a compositor.
 */
#include "capture/capturepanel.h"
#include "capture/captureplacement.h"
#include "platform/settings.h"

#include "placeholdercapture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kesu;

namespace {

// Maps a global point into the widget and sends the event synchronously; the button that changed
// is always the left one, and buttons gives those held.
void sendMouse(QWidget *target, QEvent::Type type, QPointF global, Qt::MouseButtons buttons)
{
    const QPointF local = target->mapFromGlobal(global);
    QMouseEvent event(type, local, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Presses the left button on a widget and drags by delta, one step at a time.
void drag(QWidget *target, QPointF delta)
{
    // Starts at the widget's centre, in global coordinates.
    const QPointF start = target->mapToGlobal(QPointF(target->width() / 2.0, target->height() / 2.0));
    sendMouse(target, QEvent::MouseButtonPress, start, Qt::LeftButton);
    // Four moves to each quarter of delta, so the handle sees intermediate positions before
    // reaching start + delta.
    for (int step = 1; step <= 4; ++step)
        sendMouse(target, QEvent::MouseMove, start + delta * step / 4.0, Qt::LeftButton);
    // Release with no buttons held, at the final point.
    sendMouse(target, QEvent::MouseButtonRelease, start + delta, Qt::NoButton);
}

// The settings keys the panel stores its frame under.
QString keyX()
{
    return QStringLiteral("captureX");
}
QString keyY()
{
    return QStringLiteral("captureY");
}
QString keyWidth()
{
    return QStringLiteral("captureWidth");
}
QString keyHeight()
{
    return QStringLiteral("captureHeight");
}

} // namespace

class TestCapturePanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void builtAsAFloatingToolPanel();
    void sizeComesFromTheSettings();
    void placedAtTheDefaultPlaceThenTheRememberedOne();
    void hiddenMovesAreNotRemembered();
    void visibleMovesAndResizesAreRemembered();
    void rememberedFrameSurvivesARestart();
    void resizeHandleKeepsTheTopLeftCorner();
    void dragHandleMovesThePanelAndLeavesTheFocus();
    void escapeOutsideTheEditorReachesThePanel();
    void cornersAreCutWithoutACompositor();
    void materialIsOpaqueWithoutACompositor_data();
    void materialIsOpaqueWithoutACompositor();
};

void TestCapturePanel::builtAsAFloatingToolPanel()
{
    Settings settings;
    auto *root = new PlaceholderCapture;
    CapturePanel panel(settings, root);
    const Qt::WindowFlags flags = panel.windowFlags();
    // The window type is compared through the mask, since the flags also carry hints.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(flags & Qt::FramelessWindowHint);
    QVERIFY(flags & Qt::WindowStaysOnTopHint);
    // Frameless and on top, yet able to take the focus so the editor can be typed in.
    QVERIFY(!(flags & Qt::WindowDoesNotAcceptFocus));
    QVERIFY(panel.testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(panel.windowTitle(), QStringLiteral("Kesu quick capture"));
    QCOMPARE(panel.minimumSize(), QSize(460, 400));
    QCOMPARE(panel.maximumSize(), QSize(1100, 1000));
    QCOMPARE(panel.hostingView()->rootView(), root);
    // The panel takes ownership of the root view as its child.
    QCOMPARE(root->window(), &panel);

    // The handles never take the focus away from the editor.
    QCOMPARE(root->dragHandle->focusPolicy(), Qt::NoFocus);
    QCOMPARE(root->resizeHandle->focusPolicy(), Qt::NoFocus);
    QCOMPARE(root->dragHandle->cursor().shape(), Qt::OpenHandCursor);
    QCOMPARE(root->resizeHandle->cursor().shape(), Qt::CrossCursor);
    QCOMPARE(root->dragHandle->accessibleName(), QStringLiteral("Move quick capture window"));
    QCOMPARE(root->resizeHandle->accessibleName(), QStringLiteral("Resize quick capture window"));
    QCOMPARE(root->editor->textView()->accessibleName(), QStringLiteral("What just unfolded?"));
}

void TestCapturePanel::sizeComesFromTheSettings()
{
    Settings settings;
    {
        CapturePanel panel(settings, new PlaceholderCapture);
        // With empty settings the panel starts at 570 by 400.
        QCOMPARE(panel.size(), QSize(570, 400));
        // The view's own size wishes never size the panel; it fills it.
        panel.show();
        // Once shown, the root view fills the whole panel.
        QCOMPARE(panel.hostingView()->rootView()->geometry(), QRect(0, 0, 570, 400));
    }
    settings.setNumber(keyWidth(), 2000);
    settings.setNumber(keyHeight(), 640);
    CapturePanel panel(settings, new PlaceholderCapture);
    // The stored width 2000 is clamped to the maximum 1100; the height 640 lies within range and
    // is kept.
    QCOMPARE(panel.size(), QSize(1100, 640));
}

void TestCapturePanel::placedAtTheDefaultPlaceThenTheRememberedOne()
{
    Settings settings;
    CapturePanel panel(settings, new PlaceholderCapture);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const PlacementSpace space = PlacementSpace::current();

    panel.placeOnScreen();
    // Centred horizontally, its centre 70 above the middle of the screen.
    QCOMPARE(panel.geometry().center().x(), screen.center().x());
    // In the frame space y grows upwards: the panel's centre sits 70 above the screen's, and its
    // origin lies half of its 400 height, 200, below that centre.
    QCOMPARE(panel.frameOrigin().y(), space.frame(screen).center().y() - 200 + 70);
    // The default place is not written back.
    QVERIFY(!settings.contains(keyX()));

    // A remembered place off the screen comes back inside it.
    settings.setNumber(keyX(), -900);
    settings.setNumber(keyY(), 35);
    panel.placeOnScreen();
    QCOMPARE(panel.geometry().left(), screen.left());
    QCOMPARE(panel.frameOrigin().y(), 35);
}

void TestCapturePanel::hiddenMovesAreNotRemembered()
{
    Settings settings;
    QSignalSpy changed(&settings, &Settings::changed);
    CapturePanel panel(settings, new PlaceholderCapture);
    panel.placeOnScreen();
    // Moves and resizes while hidden emit no Settings::changed.
    panel.move(40, 50);
    panel.resize(700, 500);
    QCoreApplication::processEvents();
    QCOMPARE(changed.size(), 0);

    // Showing it there is no move of the user's either.
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QCOMPARE(changed.size(), 0);
}

void TestCapturePanel::visibleMovesAndResizesAreRemembered()
{
    Settings settings;
    CapturePanel panel(settings, new PlaceholderCapture);
    panel.placeOnScreen();
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    panel.move(60, 80);
    // The origin expected for the moved panel at its default size.
    const QPointF origin = PlacementSpace::current().origin(QRect(60, 80, 570, 400));
    QCOMPARE(settings.number(keyX()), std::optional<double>(origin.x()));
    QCOMPARE(settings.number(keyY()), std::optional<double>(origin.y()));
    // A move alone does not store the size.
    QVERIFY(!settings.contains(keyWidth()));

    // Growing downwards moves the origin, which counts from the bottom edge.
    panel.resize(600, 450);
    QCOMPARE(settings.number(keyWidth()), std::optional<double>(600));
    QCOMPARE(settings.number(keyHeight()), std::optional<double>(450));
    // 450 - 400 = 50: the bottom edge moves down by 50, so the origin's y falls by 50.
    QCOMPARE(settings.number(keyY()), std::optional<double>(origin.y() - 50));

    // Hidden again, it stops remembering until shown.
    panel.hide();
    panel.move(300, 300);
    // Still the value from the visible move to 60, 80.
    QCOMPARE(settings.number(keyX()), std::optional<double>(origin.x()));
}

void TestCapturePanel::rememberedFrameSurvivesARestart()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    {
        // File-backed settings in a temporary folder; leaving this scope drops both objects as
        // quitting would.
        Settings settings(path);
        CapturePanel panel(settings, new PlaceholderCapture);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.setGeometry(70, 90, 640, 480);
        // An empty writeError means the file was written.
        QVERIFY(settings.writeError().isEmpty());
    }
    Settings restarted(path);
    // Numbers, not texts, so the next start can use them.
    QVERIFY(restarted.value(keyWidth()).isDouble());
    QVERIFY(restarted.value(keyX()).isDouble());
    CapturePanel panel(restarted, new PlaceholderCapture);
    QCOMPARE(panel.size(), QSize(640, 480));
    panel.placeOnScreen();
    // The stored origin converts back to the same widget position.
    QCOMPARE(panel.pos(), QPoint(70, 90));
}

void TestCapturePanel::resizeHandleKeepsTheTopLeftCorner()
{
    Settings settings;
    auto *root = new PlaceholderCapture;
    CapturePanel panel(settings, root);
    panel.move(50, 40);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    // Dragged by 100 by 50 from 570 by 400: 670 by 450, with the top-left corner fixed at 50, 40.
    drag(root->resizeHandle, QPointF(100, 50));
    QCOMPARE(panel.geometry(), QRect(50, 40, 670, 450));
    // initial() holds the geometry from the start of the drag.
    QCOMPARE(root->resizeHandle->initial(), QRect(50, 40, 570, 400));
    QCOMPARE(settings.number(keyWidth()), std::optional<double>(670));
    QCOMPARE(settings.number(keyHeight()), std::optional<double>(450));
    // The grip follows the corner.
    QCOMPARE(root->resizeHandle->geometry().bottomRight(), QPoint(670 - 6, 450 - 6));

    drag(root->resizeHandle, QPointF(-400, 0));
    // 670 - 400 = 270 is below the minimum width, so the width stops at 460; the height stays 450.
    QCOMPARE(panel.geometry(), QRect(50, 40, 460, 450));
}

void TestCapturePanel::dragHandleMovesThePanelAndLeavesTheFocus()
{
    Settings settings;
    auto *root = new PlaceholderCapture;
    CapturePanel panel(settings, root);
    panel.move(50, 40);
    // Shown and made active; the editor then takes the focus by itself, hence the poll below.
    panel.orderFrontAsKey();
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    QTRY_VERIFY(root->editor->textView()->hasFocus());

    drag(root->dragHandle, QPointF(30, 20));
    // 50 + 30 and 40 + 20.
    QCOMPARE(panel.pos(), QPoint(80, 60));
    QVERIFY(root->editor->textView()->hasFocus());
    QCOMPARE(panel.frameOrigin(), PlacementSpace::current().origin(QRect(80, 60, 570, 400)));
    // What is stored is the frame origin, not pos().
    QCOMPARE(settings.number(keyX()), std::optional<double>(panel.frameOrigin().x()));
}

void TestCapturePanel::escapeOutsideTheEditorReachesThePanel()
{
    Settings settings;
    auto *root = new PlaceholderCapture;
    auto *button = new QPushButton(QStringLiteral("Save"), root);
    CapturePanel panel(settings, root);
    int escapes = 0;
    // Counts the calls the panel makes through its Escape action.
    panel.onEscape = [&escapes] { ++escapes; };
    QSignalSpy cancelled(root->editor, &CaptureEditor::cancel);
    panel.orderFrontAsKey();
    QVERIFY(QTest::qWaitForWindowActive(&panel));

    button->setFocus();
    // Escape from a widget other than the editor reaches the panel's action.
    QTest::keyClick(button, Qt::Key_Escape);
    QCOMPARE(escapes, 1);

    // The editor handles its own Escape; the panel does not see a second one.
    root->editor->textView()->setFocus();
    QTest::keyClick(root->editor->textView(), Qt::Key_Escape);
    // The editor's Escape emits its cancel signal only; the panel's action is not called again.
    QCOMPARE(cancelled.size(), 1);
    QCOMPARE(escapes, 1);

    // Without an action set, Escape does nothing.
    panel.onEscape = nullptr;
    QTest::keyClick(button, Qt::Key_Escape);
}

void TestCapturePanel::cornersAreCutWithoutACompositor()
{
    Settings settings;
    CapturePanel panel(settings, new PlaceholderCapture);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // The shape checks below hold only without a compositor in the test environment.
    QVERIFY(!panel.compositing());
    // The mask cuts rounded corners: the corner pixels and 4, 4 lie outside it, while edge
    // midpoints and 8, 8 lie inside.
    const QRegion shape = panel.mask();
    QVERIFY(!shape.contains(QPoint(0, 0)));
    QVERIFY(!shape.contains(QPoint(569, 399)));
    QVERIFY(!shape.contains(QPoint(4, 4)));
    QVERIFY(shape.contains(QPoint(285, 0)));
    QVERIFY(shape.contains(QPoint(0, 200)));
    QVERIFY(shape.contains(QPoint(8, 8)));

    // The shape follows the size.
    panel.resize(700, 500);
    // The mask is rebuilt for 700 by 500: 699, 499 is cut off, 600, 480 is kept.
    QVERIFY(panel.mask().contains(QPoint(600, 480)));
    QVERIFY(!panel.mask().contains(QPoint(699, 499)));
}

void TestCapturePanel::materialIsOpaqueWithoutACompositor_data()
{
    QTest::addColumn<bool>("frosted");
    QTest::addColumn<bool>("compositing");
    QTest::newRow("plain") << false << false;
    QTest::newRow("frosted") << true << false;
    QTest::newRow("plain, composited") << false << true;
    QTest::newRow("frosted, composited") << true << true;
}

void TestCapturePanel::materialIsOpaqueWithoutACompositor()
{
    QFETCH(bool, frosted);
    QFETCH(bool, compositing);
    // Starts fully transparent, so each pixel's alpha shows what the painting covered.
    QImage image(200, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        // Painted with the panel's own corner radius.
        MaterialBackground::paint(painter, image.rect(), frosted, compositing, CapturePanel::cornerRadius);
    }
    const QColor middle = image.pixelColor(100, 60);
    // The middle of the card is light in every row.
    QVERIFY(middle.lightness() > 200);
    if (compositing) {
        // The corners are left to what lies behind the window; the card may let it through.
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(image.pixelColor(199, 119).alpha(), 0);
        // Only the frosted material lets the background through in the middle.
        QCOMPARE(middle.alpha() < 255, frosted);
    } else {
        // Translucent pixels would turn dark: everything is opaque, the window's shape rounds it.
        QCOMPARE(image.pixelColor(0, 0).alpha(), 255);
        QCOMPARE(middle.alpha(), 255);
    }
    // Without a compositor the corner is also painted light, not just opaque.
    QVERIFY(image.pixelColor(0, 0).lightness() > 200 || compositing);
}

QTEST_MAIN(TestCapturePanel)
#include "test_capturepanel.moc"
