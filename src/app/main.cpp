#include "app/singleinstance.h"
#include "app/solvaneapp.h"
#include "fetch/fetchreceiver.h"
#include "journal/helperthreads.h"
#include "journal/journalprefetch.h"
#include "journal/store.h"
#include "platform/dynamiclibrary.h"
#include "platform/qt/messageboxalerts.h"
#include "platform/threadgate.h"
#include "ui/accessibility.h"
#include "ui/accessibleapp.h"
#include "ui/look.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <system_error>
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

// The toolkit starts threads of its own and, unlike Kesu's own threads,
// cannot do without them: it waits for ever for one that did not start, and
// the window stays black. The X event reader starts with the application and
// the desktop bus's thread (accessibility, the tray) right after it; the
// painter splits large fills across Qt's thread pool and waits for every
// piece, and the pool would start its threads only when a fill asks for
// them, after Kesu's own have taken what the system gives. So all of these
// are made sure of first, and Kesu's own take what is left or do without.
constexpr int toolkitThreads = 2;
// Reading the journal while the toolkit starts: the reader and its helpers.
constexpr int journalReadThreads = 1 + kesu::HelperThreads::limit;

// Every thread on the machine, which the account's own cannot exceed.
std::optional<long> threadsOnTheMachine()
{
    // "0.10 0.20 0.30 2/1234 5678": the fourth field counts them after the slash.
    QFile load(QStringLiteral("/proc/loadavg"));
    if (!load.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> fields = load.readLine().split(' ');
    bool ok = false;
    const long all = fields.size() > 3 ? fields.at(3).mid(fields.at(3).indexOf('/') + 1).toLong(&ok) : 0;
    return ok ? std::optional(all) : std::nullopt;
}

// How many threads beside the main one the system gives now, up to wanted.
// Under a limit far above every thread on the machine, all of them; else as
// many as start, each kept until all were tried: one that had ended would
// give its place back and the count would say nothing. *why says what
// stopped the count.
int threadHeadroom(int wanted, QString *why)
{
    rlimit processes{};
    if (::getrlimit(RLIMIT_NPROC, &processes) == 0) {
        if (processes.rlim_cur == RLIM_INFINITY)
            return wanted;
        if (const std::optional<long> all = threadsOnTheMachine(); all && processes.rlim_cur >= rlim_t(*all + wanted))
            return wanted;
    }
    std::promise<void> tried;
    const std::shared_future<void> done = tried.get_future().share();
    std::vector<std::thread> trial;
    while (int(trial.size()) < wanted) {
        std::optional<std::thread> thread = kesu::startThread("Kesu.Trial", [done] { done.wait(); }, why);
        if (!thread)
            break;
        trial.push_back(std::move(*thread));
    }
    tried.set_value();
    for (std::thread &t : trial)
        t.join();
    return int(trial.size());
}

// The painter's pool, started whole and kept: its threads never expire, so
// no fill ever waits on a thread the system no longer gives. Qt reports a
// pool thread that could not start only as a warning and drops its work, and
// the pool then counts a thread that never runs: started() answers whether
// every one arrived, waiting seconds at most. The window's other preparations
// go on meanwhile, and the pool serves them once all arrived.
class PainterThreads
{
public:
    explicit PainterThreads(int count)
        : m_meeting(std::make_shared<Meeting>(count))
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        pool->setExpiryTimeout(-1);
        pool->setMaxThreadCount(count);
        // Each piece holds its thread until all have arrived, so each takes
        // a thread of its own.
        for (int i = 0; i < count; ++i)
            pool->start([meeting = m_meeting] {
                if (++meeting->arrived == meeting->count) {
                    meeting->everyone.release(meeting->count);
                    meeting->whole.release();
                }
                meeting->everyone.tryAcquire(1, waitMs);
            });
    }

    bool started()
    {
        if (!m_started)
            m_started = m_meeting->whole.tryAcquire(1, waitMs);
        return *m_started;
    }

private:
    static constexpr int waitMs = 5000;
    struct Meeting
    {
        explicit Meeting(int count)
            : count(count)
        {
        }
        const int count;
        std::atomic<int> arrived = 0;
        QSemaphore everyone;
        QSemaphore whole;
    };
    std::shared_ptr<Meeting> m_meeting;
    std::optional<bool> m_started;
};

// Fontconfig reads its configuration and its caches of every font on the
// machine the first time a font is asked for: several milliseconds that the
// window's first text would wait on, spent here while the toolkit starts.
// The library comes with Qt Gui; Qt's own first call then finds it ready.
std::optional<std::thread> prepareFonts()
{
    return kesu::startThread("Kesu.Fonts", [] {
        kesu::DynamicLibrary fontconfig("libfontconfig.so.1");
        int (*init)() = nullptr;
        fontconfig.bind(init, "FcInit");
        if (init)
            init();
    });
}

[[noreturn]] void cannotStart(const QString &why)
{
    std::fprintf(stderr, "%s\n",
                 qPrintable(QStringLiteral("Kesu could not start: the system gives it no threads to run its window "
                                           "with (%1).")
                                .arg(why)));
    // Not through the application's end: Qt waits there for its pool, which
    // may count a thread that never started.
    std::_Exit(1);
}

} // namespace

int main(int argc, char *argv[])
{
    raiseOpenFileLimit();
    // Qt's own size for the painter's pool: a thread per core.
    const int painters = QThreadPool::globalInstance()->maxThreadCount();
    const int roomy = toolkitThreads + painters + journalReadThreads;
    QString why;
    const int headroom = threadHeadroom(roomy, &why);
    // The toolkit's threads and one painter are the least a window runs on.
    if (headroom < toolkitThreads + 1)
        cannotStart(why);
    // Where threads are few, the toolkit's start first and the journal is
    // read by the store later, with what is left.
    const bool tight = headroom < roomy;
    // Reading and decoding the journal takes about as long as starting the
    // toolkit, so the two overlap; the store takes what was read.
    if (const QString folder = kesu::Store::defaultFolder(); !tight && !folder.isEmpty())
        kesu::prefetchJournal(kesu::Store::journalFile(folder));
    // Ended before the painters start, so it takes none of their threads.
    std::optional<std::thread> fonts = tight ? std::nullopt : prepareFonts();
    QApplication app(argc, argv);
    if (fonts)
        fonts->join();
    QApplication::setApplicationName(QStringLiteral("Kesu"));
    QApplication::setDesktopFileName(QStringLiteral("kesu"));
    QAccessible::isActive();
    // One painter paints as fast as the window's own thread would; more only
    // where they leave the journal's reading its threads.
    PainterThreads painting(tight ? std::clamp(headroom - toolkitThreads - journalReadThreads, 1, painters)
                                  : painters);
    kesu::sendNoFocusToHiddenWidgets();
    kesu::installAccessibleApplication();
    kesu::installLook(app);

    const auto paintersOrEnd = [&painting] {
        if (!painting.started())
            cannotStart(
                QString::fromLocal8Bit(std::make_error_code(std::errc::resource_unavailable_try_again).message()));
    };
    kesu::SingleInstance instance(kesu::Store::defaultFolder());
    if (!instance.acquire()) {
        std::fprintf(stderr, "%s\n", qPrintable(instance.refusal()));
        paintersOrEnd();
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
    paintersOrEnd();
    kesu::SolvaneApp kesu;
    QObject::connect(&instance, &kesu::SingleInstance::activationRequested, &kesu, &kesu::SolvaneApp::showMainWindow);
    kesu.showMainWindow();
    const int code = app.exec();
    // A delivery still on its way must not reach the services, or the
    // application, while they are taken down.
    kesu::FetchListener::stopNetwork();
    return code;
}
