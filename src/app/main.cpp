#include "app/singleinstance.h"
#include "app/solvaneapp.h"
#include "fetch/fetchreceiver.h"
#include "journal/journalprefetch.h"
#include "journal/store.h"
#include "platform/qt/messageboxalerts.h"
#include "ui/look.h"

#include <QApplication>
#include <QFontMetrics>

#include <cstdio>

#include <sys/resource.h>

namespace {

// The soft limit on open files is often 1,024 where the hard one is far
// higher; the receiver's connections, the journal, fonts and pictures all
// draw on it, so Kesu takes what it is allowed.
void raiseOpenFileLimit()
{
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    raiseOpenFileLimit();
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

    // While the journal may still be being read, the faces the window first
    // draws with are found and loaded: work the first layout would do.
    for (const QFont &font : {kesu::textFont(kesu::TextStyle::body), kesu::textFont(kesu::TextStyle::headline),
                              kesu::serifFont(32, QFont::Medium)})
        QFontMetrics(font).horizontalAdvance(QStringLiteral("What will today become? 0123456789"));
    kesu::SolvaneApp kesu;
    QObject::connect(&instance, &kesu::SingleInstance::activationRequested, &kesu, &kesu::SolvaneApp::showMainWindow);
    kesu.showMainWindow();
    const int code = app.exec();
    // A delivery still on its way must not reach the services, or the
    // application, while they are taken down.
    kesu::FetchListener::stopNetwork();
    return code;
}
