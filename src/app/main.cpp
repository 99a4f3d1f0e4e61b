#include "app/singleinstance.h"
#include "app/solvaneapp.h"
#include "journal/store.h"
#include "ui/look.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kesu"));
    QApplication::setDesktopFileName(QStringLiteral("kesu"));
    kesu::installLook(app);

    kesu::SingleInstance instance(kesu::Store::defaultFolder());
    if (!instance.acquire()) {
        std::fprintf(stderr, "%s\n", qPrintable(instance.refusal()));
        return instance.anotherIsRunning() ? 0 : 1;
    }

    kesu::SolvaneApp kesu;
    QObject::connect(&instance, &kesu::SingleInstance::activationRequested, &kesu, &kesu::SolvaneApp::showMainWindow);
    kesu.showMainWindow();
    return app.exec();
}
