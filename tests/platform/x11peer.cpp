// Another X client for the tests: one plain window, until it is killed.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("kesu-peer"));
    window.resize(300, 200);
    window.show();
    window.activateWindow();
    return app.exec();
}
