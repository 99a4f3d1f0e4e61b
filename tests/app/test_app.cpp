/*
 * Runs the whole application in-process to check its start-up and shell: a first launch, a journal
 * that will not parse, the tray menu's actions and shortcut label, the Settings… action in the
 * main window, and the tray icon bringing back a closed or minimized window. init gives each case
 * fresh temporary home, data and config folders, so every SolvaneApp starts in folders that no
 * earlier case has touched.
 */
#include "app/runtime.h"
#include "app/solvaneapp.h"
#include "capture/capturecoordinator.h"
#include "capture/shortcutsettings.h"
#include "journal/store.h"
#include "platform/settings.h"
#include "testsupport/sections.h"
#include "testsupport/tempfolder.h"
#include "window/shell/contentview.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace kesu;

// Each case runs the application with HOME and the XDG folders in a scratch folder.
class TestApp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void firstLaunchStartsWithAnEmptyJournal();
    void unreadableJournalStillStarts();
    void trayMenuOffersCaptureAndQuit();
    void sidebarSettingsShowsTheSettingsWindow();
    void trayActivateShowsTheClosedWindow();

private:
    std::unique_ptr<QTemporaryDir> m_home;
    // The journal folder under XDG_DATA_HOME, named Solvane.
    QString dataFolder() const { return m_home->path() + QStringLiteral("/data/Solvane"); }
};

void TestApp::init()
{
    // QtTest calls init before each case; replacing the pointer removes the previous case's folder
    // along with it.
    m_home = std::make_unique<QTemporaryDir>();
    qputenv("HOME", m_home->path().toUtf8());
    qputenv("XDG_DATA_HOME", (m_home->path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_home->path() + QStringLiteral("/config")).toUtf8());
}

void TestApp::firstLaunchStartsWithAnEmptyJournal()
{
    SolvaneApp app;
    app.showMainWindow();
    // Start-up makes the data folder and its Images subfolder even when no journal is there.
    QVERIFY(QFileInfo(dataFolder() + QStringLiteral("/Images")).isDir());
    QVERIFY(!app.runtime().store().readOnly());
    QCOMPARE(app.runtime().store().folder(), dataFolder());
    QVERIFY(app.mainWindow()->isVisible());
    QVERIFY(!app.mainWindow()->findChild<QLabel *>(QStringLiteral("storeError"))->isVisible());
    // A first launch opens on the guide.
    QCOMPARE(app.mainWindow()->state().section(), Section::guide);
}

void TestApp::unreadableJournalStillStarts()
{
    // Written before the app starts, so the store meets the broken file on its first load.
    QVERIFY(testsupport::writeAll(dataFolder() + QStringLiteral("/entries.json"), "{broken"));
    SolvaneApp app;
    app.showMainWindow();
    QVERIFY(app.runtime().store().readOnly());
    const auto *error = app.mainWindow()->findChild<QLabel *>(QStringLiteral("storeError"));
    QVERIFY(error->isVisible());
    QVERIFY(error->text().startsWith(QStringLiteral("Could not load your journal. The original file is preserved. ")));
    // The store opens read-only and leaves the broken file unchanged, byte for byte.
    QCOMPARE(testsupport::readAll(dataFolder() + QStringLiteral("/entries.json")), QByteArray("{broken"));
}

void TestApp::trayMenuOffersCaptureAndQuit()
{
    SolvaneApp app;
    const QList<QAction *> actions = app.trayMenu()->actions();
    QCOMPARE(actions.size(), 4);
    QCOMPARE(actions.at(0)->text(), QStringLiteral("Catch a thought · Alt+F"));
    QVERIFY(actions.at(1)->isSeparator());
    QCOMPARE(actions.at(2)->text(), QStringLiteral("Settings…"));
    QCOMPARE(actions.at(3)->text(), QStringLiteral("Quit Kesu"));
    // No tray action carries a QAction shortcut; the capture key appears only in the text.
    for (const QAction *action : actions)
        QVERIFY(action->shortcut().isEmpty());

    actions.at(2)->trigger();
    QVERIFY(app.settingsWindow()->isVisible());

    // The capture entry follows a change of shortcut.
    app.runtime().settings().setText(QStringLiteral("shortcutModifier"), QStringLiteral("Control"));
    app.runtime().capture().registerShortcut();
    QCOMPARE(actions.at(0)->text(), QStringLiteral("Catch a thought · Ctrl+F"));

    // "Quit Kesu" ends the event loop; the guard fails the test if it does not.
    bool timedOut = false;
    // Queued so the trigger fires once exec has started its loop; quitting must make exec return 0
    // before the 5-second guard exits with 1.
    QTimer::singleShot(0, actions.at(3), &QAction::trigger);
    QTimer::singleShot(5000, qApp, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!timedOut);
}

void TestApp::sidebarSettingsShowsTheSettingsWindow()
{
    SolvaneApp app;
    app.showMainWindow();
    QAction *settings = nullptr;
    // Any QAction under the main window titled Settings… is taken, the last one found if there are
    // several.
    for (QAction *action : app.mainWindow()->findChildren<QAction *>())
        if (action->text() == QStringLiteral("Settings…"))
            settings = action;
    QVERIFY(settings);
    QVERIFY(!app.settingsWindow()->isVisible());
    settings->trigger();
    QVERIFY(app.settingsWindow()->isVisible());
}

void TestApp::trayActivateShowsTheClosedWindow()
{
    SolvaneApp app;
    app.showMainWindow();
    QVERIFY(app.mainWindow()->close());
    QVERIFY(!app.mainWindow()->isVisible());

    // Only the menu's own click leaves the window where it is.
    Q_EMIT app.trayIcon()->activated(QSystemTrayIcon::Context);
    QVERIFY(!app.mainWindow()->isVisible());

    Q_EMIT app.trayIcon()->activated(QSystemTrayIcon::Trigger);
    QVERIFY(app.mainWindow()->isVisible());

    // A minimized window still counts as visible, so this step checks that Trigger also restores
    // it.
    app.mainWindow()->showMinimized();
    Q_EMIT app.trayIcon()->activated(QSystemTrayIcon::Trigger);
    QVERIFY(app.mainWindow()->isVisible());
    QVERIFY(!app.mainWindow()->isMinimized());
}

QTEST_MAIN(TestApp)
#include "test_app.moc"
