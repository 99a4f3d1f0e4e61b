// The desktop's reduced-motion switch reaches the window: a settings daemon,
// played by the test on the X server, turns animations off and the
// sidebar's highlight then moves at once.
#include "app/runtime.h"
#include "app/solvaneapp.h"
#include "platform/settings.h"
#include "tasks/boardrules.h"
#include "testsupport/xsettingsowner.h"
#include "window/shell/contentview.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantAnimation>

using namespace kesu;
using testsupport::encodeXSettings;
using testsupport::XSettingsOwner;

namespace {

QPushButton *navItem(QWidget *window, const QString &title)
{
    for (auto *b : window->findChildren<QPushButton *>(QStringLiteral("nav")))
        if (b->text() == title)
            return b;
    return nullptr;
}

} // namespace

class TestReducedMotionX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void desktopSwitchStopsTheSidebarAnimation();
};

void TestReducedMotionX11::desktopSwitchStopsTheSidebarAnimation()
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kesu-test-bus");

    SolvaneApp app;
    app.runtime().settings().setFlag(QStringLiteral("hasSeenWelcome"), true);
    app.showMainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(app.mainWindow()));
    QPushButton *day = navItem(app.mainWindow(), QStringLiteral("Your day"));
    QPushButton *week = navItem(app.mainWindow(), QStringLiteral("Your week"));
    QVERIFY(day && week);
    // No settings daemon on this server: the highlight eases over.
    QVERIFY(!reduceMotion());
    week->click();
    QTRY_COMPARE(week->property("selected").toBool(), true);
    QVERIFY(week->findChild<QVariantAnimation *>(QStringLiteral("highlight")));
    QTRY_COMPARE(day->property("highlight").toInt(), 0);

    // The user switches animations off in the desktop's settings.
    XSettingsOwner daemon;
    QVERIFY(daemon.start(encodeXSettings({{"Gtk/EnableAnimations", 0}})));
    QTRY_VERIFY(reduceMotion());
    day->click();
    QTRY_COMPARE(day->property("selected").toBool(), true);
    QCOMPARE(day->property("highlight").toInt(), 166);
    QCOMPARE(week->property("highlight").toInt(), 0);
    for (QPushButton *item : {day, week}) {
        const auto *easing = item->findChild<QVariantAnimation *>(QStringLiteral("highlight"));
        QVERIFY(!easing || easing->state() != QAbstractAnimation::Running);
    }

    // And on again.
    daemon.publish(encodeXSettings({{"Gtk/EnableAnimations", 1}}));
    QTRY_VERIFY(!reduceMotion());
}

QTEST_MAIN(TestReducedMotionX11)
#include "test_reducedmotion_x11.moc"
