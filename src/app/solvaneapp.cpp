#include "app/solvaneapp.h"

#include "app/runtime.h"
#include "capture/capturecoordinator.h"
#include "window/contentview.h"

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

namespace kesu {

SolvaneApp::SolvaneApp(QObject *parent)
    : QObject(parent)
    , m_runtime(std::make_unique<Runtime>())
{
    Runtime &rt = *m_runtime;
    m_window = std::make_unique<ContentView>(rt.store(), rt.voice(), rt.capture(), rt.fetch());
    buildTray();
}

SolvaneApp::~SolvaneApp() = default;

void SolvaneApp::showMainWindow()
{
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void SolvaneApp::buildTray()
{
    m_menu = std::make_unique<QMenu>();
    m_captureAction = m_menu->addAction(QString());
    updateCaptureTitle();
    connect(m_captureAction, &QAction::triggered, this, [this] { m_runtime->capture().show(); });
    connect(&m_runtime->capture(), &CaptureCoordinator::shortcutLabelChanged, this, &SolvaneApp::updateCaptureTitle);
    m_menu->addSeparator();
    QAction *quit = m_menu->addAction(QStringLiteral("Quit Kesu"));
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

    m_tray = std::make_unique<QSystemTrayIcon>(QIcon(QStringLiteral(":/icons/pencil.tip.crop.circle.svg")));
    m_tray->setToolTip(QStringLiteral("Kesu"));
    m_tray->setContextMenu(m_menu.get());
    m_tray->show();

    // Without a tray the main window is the only way back in, so closing it
    // has to end the process rather than leave it unreachable.
    qApp->setQuitOnLastWindowClosed(!QSystemTrayIcon::isSystemTrayAvailable());
}

void SolvaneApp::updateCaptureTitle()
{
    m_captureAction->setText(QStringLiteral("Catch a thought · ") + m_runtime->capture().shortcutLabel());
}

} // namespace kesu
