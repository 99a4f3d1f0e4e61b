// Closing the main window keeps Kesu running exactly when a tray holds its
// icon at that moment: the tray host, played by the test on the X server,
// comes or goes while Kesu runs.
#include "app/solvaneapp.h"
#include "testsupport/selectionowner.h"
#include "window/shell/contentview.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

using namespace kesu;
using testsupport::TrayHost;

namespace {

class QuitWatcher : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == qApp && event->type() == QEvent::Quit)
            ++count;
        return false;
    }
};

} // namespace

class TestTrayX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void closingTheWindowQuitsOnlyWithoutATray_data();
    void closingTheWindowQuitsOnlyWithoutATray();
};

void TestTrayX11::closingTheWindowQuitsOnlyWithoutATray_data()
{
    QTest::addColumn<bool>("trayAtLaunch");
    QTest::addColumn<bool>("trayAtClose");
    // At login a panel often starts after the programs it hosts.
    QTest::newRow("tray appeared after launch") << false << true;
    QTest::newRow("tray gone after launch") << true << false;
    QTest::newRow("tray all along") << true << true;
    QTest::newRow("never a tray") << false << false;
}

void TestTrayX11::closingTheWindowQuitsOnlyWithoutATray()
{
    QFETCH(bool, trayAtLaunch);
    QFETCH(bool, trayAtClose);
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kesu-test-bus");

    TrayHost tray;
    QVERIFY(tray.connected());
    if (trayAtLaunch)
        QVERIFY(tray.start());
    QTRY_COMPARE(QSystemTrayIcon::isSystemTrayAvailable(), trayAtLaunch);
    SolvaneApp app;
    app.showMainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(app.mainWindow()));
    if (trayAtClose && !trayAtLaunch)
        QVERIFY(tray.start());
    if (!trayAtClose && trayAtLaunch)
        tray.stop();
    QTRY_COMPARE(QSystemTrayIcon::isSystemTrayAvailable(), trayAtClose);

    // Whether the close asks the application to quit: a quit comes to the
    // application as its Quit event, however it was asked for.
    QuitWatcher quits;
    qApp->installEventFilter(&quits);
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            app.mainWindow()->close();
            QMetaObject::invokeMethod(
                qApp, [] { QCoreApplication::exit(); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    QApplication::exec();
    QCoreApplication::removePostedEvents(qApp);
    QCOMPARE(quits.count, trayAtClose ? 0 : 1);
}

QTEST_MAIN(TestTrayX11)
#include "test_tray_x11.moc"
