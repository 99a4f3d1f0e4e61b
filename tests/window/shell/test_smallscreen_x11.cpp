// Kesu's windows on a screen no larger than the main window's least size
// (720 × 540, see CMakeLists.txt): each opens within the screen's free area
// with its title bar and buttons in reach, and a sheet over the main window
// stays inside it. Pictures go under KESU_SCREENSHOT.
#include "capture/shortcutsettings.h"
#include "testsupport/looks.h"
#include "windowfixture.h"

#include <QDialog>
#include <QScreen>
#include <QtTest>

using namespace kesu;
using testsupport::keepScreenshot;
using testsupport::WindowFixture;

namespace {

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The title bar, and with it the window's buttons, lies on the screen: the
// frame starts inside the free area and is no wider, but for the thin side
// borders of a window exactly as wide as the screen.
void verifyTitleBarInReach(QWidget *window)
{
    const QRect free = window->screen()->availableGeometry();
    // The window manager has framed the window.
    QTRY_VERIFY(window->frameGeometry() != window->geometry());
    const QRect frame = window->frameGeometry();
    const int borders = frame.width() - window->width();
    QVERIFY2(free.contains(frame.topLeft()) && frame.right() <= free.right() + borders,
             qPrintable(describe(frame) + QStringLiteral(" on ") + describe(free)));
}

} // namespace

class TestSmallScreenX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(720, 540));
    }

    void mainWindowAndItsSheet()
    {
        WindowFixture f;
        ContentView &window = f.make();
        const QRect free = window.screen()->availableGeometry();
        QVERIFY(window.width() <= free.width() && window.height() <= free.height());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        verifyTitleBarInReach(&window);
        // The bottom too, once the title bar's height is known.
        QTRY_VERIFY2(window.frameGeometry().bottom() <= free.bottom() && window.frameGeometry().top() >= free.top(),
                     qPrintable(describe(window.frameGeometry()) + QStringLiteral(" on ") + describe(free)));
        keepScreenshot(&window, QStringLiteral("smallscreen-window"));

        window.sheets().compose(Kind::note);
        QDialog *sheet = nullptr;
        QTRY_VERIFY((sheet = window.findChild<QDialog *>()) && sheet->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QTRY_VERIFY2(window.frameGeometry().contains(sheet->frameGeometry()),
                     qPrintable(describe(sheet->frameGeometry()) + QStringLiteral(" over ") +
                                describe(window.frameGeometry())));
        keepScreenshot(sheet, QStringLiteral("smallscreen-entry-sheet"));
        sheet->reject();
    }

    void settingsWindow()
    {
        WindowFixture f;
        ShortcutSettings settings(f.capture, f.settings);
        settings.show();
        QVERIFY(QTest::qWaitForWindowExposed(&settings));
        verifyTitleBarInReach(&settings);
        QVERIFY(settings.frameGeometry().bottom() <= settings.screen()->availableGeometry().bottom());
        keepScreenshot(&settings, QStringLiteral("smallscreen-settings"));
    }
};

QTEST_MAIN(TestSmallScreenX11)
#include "test_smallscreen_x11.moc"
