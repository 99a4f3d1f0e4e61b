#include "app/solvaneapp.h"

#include "app/runtime.h"
#include "capture/capturecoordinator.h"
#include "capture/shortcutsettings.h"
#include "ui/look.h"
#include "ui/symbols.h"
#include "window/shell/contentview.h"

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace kesu {

SolvaneApp::SolvaneApp(std::unique_ptr<CredentialStore> credentials, QObject *parent)
    : QObject(parent)
    , m_runtime(std::make_unique<Runtime>(std::move(credentials)))
{
    Runtime &rt = *m_runtime;
    m_window =
        std::make_unique<ContentView>(rt.store(), rt.voice(), rt.capture(), rt.fetch(), rt.settings(), rt.filePicker());
    connect(m_window.get(), &ContentView::settingsRequested, this, &SolvaneApp::showSettingsWindow);
    buildTray();
    m_window->installEventFilter(this);
}

namespace {

// Delivered after every repaint already asked for (those go at
// Qt::LowEventPriority), so the work it starts never holds one back.
const QEvent::Type afterRepaints = static_cast<QEvent::Type>(QEvent::registerEventType());

} // namespace

bool SolvaneApp::eventFilter(QObject *watched, QEvent *event)
{
    // The rest of the launch's work waits until the window has painted as
    // the user first sees it: focused, with the focus drawn when the desktop
    // activates it. A window left inactive gets the work a moment later.
    if (watched == m_window.get() && !m_launchFinishing) {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            QTimer::singleShot(1000, this, &SolvaneApp::finishLaunch);
        }
        if (m_painted && (event->type() == QEvent::Paint || event->type() == QEvent::WindowActivate)
            && m_window->isActiveWindow()) {
            m_launchFinishing = true;
            QCoreApplication::postEvent(this, new QEvent(afterRepaints), Qt::LowEventPriority - 1);
        }
    }
    return QObject::eventFilter(watched, event);
}

bool SolvaneApp::event(QEvent *event)
{
    if (event->type() == afterRepaints) {
        finishLaunch();
        return true;
    }
    return QObject::event(event);
}

void SolvaneApp::finishLaunch()
{
    if (m_launchFinished)
        return;
    m_launchFinished = true;
    m_launchFinishing = true;
    m_window->removeEventFilter(this);
    settingsWindow();
    m_runtime->capture().prepare();
}

ShortcutSettings *SolvaneApp::settingsWindow()
{
    if (!m_settingsWindow) {
        m_settingsWindow = std::make_unique<ShortcutSettings>(m_runtime->capture(), m_runtime->settings());
        // A dialog of the main window, which the window manager keeps over it.
        m_settingsWindow->setWindowFlags(m_settingsWindow->windowFlags() | Qt::Dialog);
    }
    return m_settingsWindow.get();
}

SolvaneApp::~SolvaneApp() = default;

void SolvaneApp::showMainWindow()
{
    // A minimised window shown again would stay an icon.
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void SolvaneApp::showSettingsWindow()
{
    // Over the main window while that is shown: transient for it, so the
    // window manager keeps it above the main window, and centred on it,
    // inside the screen's free area.
    ShortcutSettings *settings = settingsWindow();
    const bool over = m_window->isVisible() && !(m_window->windowState() & Qt::WindowMinimized);
    if (over && !settings->isVisible()) {
        settings->winId();
        settings->windowHandle()->setTransientParent(m_window->windowHandle());
        const QRect main = m_window->frameGeometry();
        const QSize decoration = main.size() - m_window->size();
        QRect frame(QPoint(), settings->size() + decoration);
        frame.moveCenter(main.center());
        if (const QScreen *screen = m_window->screen()) {
            const QRect free = screen->availableGeometry();
            frame.moveLeft(std::clamp(frame.left(), free.left(), std::max(free.left(), free.right() + 1 - frame.width())));
            frame.moveTop(std::clamp(frame.top(), free.top(), std::max(free.top(), free.bottom() + 1 - frame.height())));
        }
        // The frame is not known before the window is mapped: place the
        // window itself, inside a frame like the main window's.
        settings->windowHandle()->setPosition(frame.topLeft() + (m_window->geometry().topLeft() - main.topLeft()));
    } else if (!settings->isVisible() && settings->windowHandle()) {
        // Opened from the tray with the main window away: on its own.
        settings->windowHandle()->setTransientParent(nullptr);
    }
    settings->show();
    settings->raise();
    settings->activateWindow();
}

void SolvaneApp::buildTray()
{
    m_menu = std::make_unique<QMenu>();
    m_captureAction = m_menu->addAction(QString());
    updateCaptureTitle();
    connect(m_captureAction, &QAction::triggered, this, [this] { m_runtime->capture().show(); });
    connect(&m_runtime->capture(), &CaptureCoordinator::shortcutLabelChanged, this, &SolvaneApp::updateCaptureTitle);
    m_menu->addSeparator();
    // Where a desktop has no application menu, the tray carries the
    // standard settings action, beside Quit as an application menu has it.
    QAction *settings = m_menu->addAction(QStringLiteral("Settings…"));
    connect(settings, &QAction::triggered, this, &SolvaneApp::showSettingsWindow);
    QAction *quit = m_menu->addAction(QStringLiteral("Quit Kesu"));
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

    m_tray = std::make_unique<QSystemTrayIcon>(Symbols::icon(QStringLiteral("pencil.tip.crop.circle"), Palette::ink()));
    m_tray->setToolTip(QStringLiteral("Kesu"));
    m_tray->setContextMenu(m_menu.get());
    // The icon is the application's handle on this desktop: a plain click
    // brings the window back, also once it was closed.
    connect(m_tray.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            showMainWindow();
    });
    m_tray->show();

    // Without a tray the main window is the only way back in, so closing it
    // has to end the process rather than leave it unreachable. Asked at the
    // moment of closing: at login the tray often appears after the programs
    // it hosts, and a panel can go away while they run.
    qApp->setQuitOnLastWindowClosed(false);
    connect(qApp, &QGuiApplication::lastWindowClosed, this, [] {
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            QCoreApplication::quit();
    });
}

void SolvaneApp::updateCaptureTitle()
{
    m_captureAction->setText(QStringLiteral("Catch a thought · ") + m_runtime->capture().shortcutLabel());
}

} // namespace kesu
