#pragma once

#include "platform/credentialstore.h"

#include <QObject>

#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace kesu {

class ContentView;
class Runtime;
class ShortcutSettings;

// The application: its runtime, the main window and the tray item.
class SolvaneApp : public QObject
{
    Q_OBJECT

public:
    // credentials: see Runtime.
    explicit SolvaneApp(std::unique_ptr<CredentialStore> credentials = nullptr, QObject *parent = nullptr);
    ~SolvaneApp() override;

    Runtime &runtime() const { return *m_runtime; }
    ContentView *mainWindow() const { return m_window.get(); }
    QMenu *trayMenu() const { return m_menu.get(); }
    QSystemTrayIcon *trayIcon() const { return m_tray.get(); }

    void showMainWindow();
    // The application's standard settings action.
    void showSettingsWindow();
    // Made when first asked for, or once the window has first painted.
    ShortcutSettings *settingsWindow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void buildTray();
    void updateCaptureTitle();
    // Builds what the window's first picture does not need.
    void finishLaunch();

    std::unique_ptr<Runtime> m_runtime;
    std::unique_ptr<ContentView> m_window;
    std::unique_ptr<ShortcutSettings> m_settingsWindow;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    QAction *m_captureAction = nullptr;
    bool m_painted = false;
    bool m_launchFinishing = false;
    bool m_launchFinished = false;
};

} // namespace kesu
