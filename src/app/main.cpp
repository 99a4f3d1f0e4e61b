#include "app/singleinstance.h"
#include "app/solvaneapp.h"
#include "journal/journalprefetch.h"
#include "journal/store.h"
#include "platform/messageboxalerts.h"
#include "ui/look.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Reading and decoding the journal takes about as long as starting the
    // toolkit, so the two overlap; the store takes what was read.
    if (const QString folder = kesu::Store::defaultFolder(); !folder.isEmpty())
        kesu::prefetchJournal(kesu::Store::journalFile(folder));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kesu"));
    QApplication::setDesktopFileName(QStringLiteral("kesu"));
    kesu::installLook(app);

    kesu::SingleInstance instance(kesu::Store::defaultFolder());
    if (!instance.acquire()) {
        std::fprintf(stderr, "%s\n", qPrintable(instance.refusal()));
        if (instance.anotherIsRunning())
            return 0;
        // Started from a launcher, nobody reads the terminal.
        kesu::MessageBoxAlerts().run(kesu::Alert{instance.refusal(), QString(), {}});
        return 1;
    }

    kesu::SolvaneApp kesu;
    QObject::connect(&instance, &kesu::SingleInstance::activationRequested, &kesu, &kesu::SolvaneApp::showMainWindow);
    kesu.showMainWindow();
    return app.exec();
}
