#include "app/solvaneapp.h"
#include "ui/look.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kesu"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kesu"));
    QApplication::setDesktopFileName(QStringLiteral("kesu"));
    kesu::installLook(app);

    kesu::SolvaneApp kesu;
    kesu.showMainWindow();
    return app.exec();
}
