#include "app/singleinstance.h"
#include "app/solvaneapp.h"
#include "fetch/fetchreceiver.h"
#include "journal/journalprefetch.h"
#include "journal/store.h"
#include "platform/qt/messageboxalerts.h"
#include "platform/threadgate.h"
#include "ui/accessibleapp.h"
#include "ui/look.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>

#include <cstdio>
#include <future>
#include <optional>
#include <thread>
#include <vector>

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

// The toolkit starts threads of its own (the X event reader, the desktop
// bus the accessibility bridge talks over, a painter for large areas) and,
// unlike Kesu's own threads, cannot do without them: it waits for ever for
// one that did not start, before or while drawing the first window. Whether
// the system gives three is tried first; a start that cannot have them says
// so and ends, instead of hanging with no window.
std::optional<QString> threadsForTheToolkit()
{
    QString why;
    // Each trial lives until all were tried: one that had ended would give
    // its place back and the count would say nothing.
    std::promise<void> tried;
    const std::shared_future<void> done = tried.get_future().share();
    std::vector<std::thread> trial;
    while (trial.size() < 3) {
        std::optional<std::thread> thread = kesu::startThread("Kesu.Trial", [done] { done.wait(); }, &why);
        if (!thread)
            break;
        trial.push_back(std::move(*thread));
    }
    const bool enough = trial.size() == 3;
    tried.set_value();
    for (std::thread &t : trial)
        t.join();
    if (enough)
        return std::nullopt;
    return why;
}

} // namespace

int main(int argc, char *argv[])
{
    raiseOpenFileLimit();
    if (const auto why = threadsForTheToolkit()) {
        std::fprintf(stderr, "%s\n",
                     qPrintable(QStringLiteral("Kesu could not start: the system gives it no threads to run its window "
                                               "with (%1).")
                                    .arg(*why)));
        return 1;
    }
    // Reading and decoding the journal takes about as long as starting the
    // toolkit, so the two overlap; the store takes what was read.
    if (const QString folder = kesu::Store::defaultFolder(); !folder.isEmpty())
        kesu::prefetchJournal(kesu::Store::journalFile(folder));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kesu"));
    QApplication::setDesktopFileName(QStringLiteral("kesu"));
    // The toolkit's bus thread starts now, before any of Kesu's: where
    // threads are few, Kesu's own do without, the toolkit's cannot.
    QAccessible::isActive();
    kesu::installAccessibleApplication();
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
