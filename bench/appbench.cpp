// Measures the real program from outside, as a person meets it: input by
// XTest, the answer read from X DAMAGE on the root window (the last repaint
// before the screen stayed still) or from the journal file being replaced,
// each beside the same thing done by a trivial Qt program (kesu_floor) in the
// same run. Needs an X server with a window manager and xdotool:
//   tests/run-x11.sh build/bench/kesu_appbench [entries ...]
// (KESU_BENCH_ONLY=launch for the launch figures alone, =switch for the
// section switches alone; KESU_BENCH_PROGRAM=path for another build of Kesu)
#include "journal/journalcoding.h"
#include "platform/fileio.h"
#include "platform/settings.h"
#include "testsupport/x11tools.h"

#include "benchtiming.h"
#include "xprobe.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <poll.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kesu;
using bench::nowMs;
using bench::Settled;
using bench::XProbe;
using testsupport::runXdotool;

namespace {

// Still for this long means settled; longer than any pause between the
// frames of an animation on a loaded machine.
constexpr int quietMs = 400;
constexpr int launchQuietMs = 800;

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    const double start = nowMs();
    while (!condition()) {
        if (nowMs() - start > timeoutMs)
            return false;
        QThread::msleep(5);
    }
    return true;
}

// A journal of years of entries, of every kind and a dozen projects, whose
// last fifty (thirty plans, twenty thoughts) are today's.
QByteArray journalOf(int count)
{
    Journal j;
    for (int p = 0; p < 12; ++p) {
        Project project;
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Project number %1").arg(p);
        project.color = p % 4;
        project.symbol = QStringLiteral("leaf");
        j.projects.append(project);
    }
    const DateStamp today = dateStampFrom(QDate::currentDate().startOfDay()) + 60;
    for (int i = 0; i < count; ++i) {
        const bool ofToday = i >= count - 50;
        Entry e;
        e.id = QUuid::createUuid();
        e.text = QStringLiteral("Thought number %1 about something worth keeping for later, with a few more words "
                                "so that it reads like a sentence or two of a real note — ünïcödé too.")
                     .arg(i);
        e.kind = ofToday ? (i % 5 < 3 ? Kind::task : Kind::note) : captureKinds[std::size_t(i) % captureKinds.size()];
        e.date = ofToday ? today + (i - count + 50) * 60.0 : 700000000.0 + i * 37.25;
        if (i % 3)
            e.projectID = j.projects.at(i % 12).id;
        j.entries.append(e);
    }
    j.boards = QList<TaskBoard>();
    return *encodeJournal(j, nullptr);
}

// KESU_BENCH_PROGRAM measures another build of Kesu, an older one, beside
// this build's floor.
QString kesuProgram()
{
    const QString other = qEnvironmentVariable("KESU_BENCH_PROGRAM");
    return other.isEmpty() ? QStringLiteral(KESU_BINARY) : other;
}

QString statusField(qint64 pid, const char *field)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return QString::fromLatin1(line.mid(qstrlen(field))).trimmed();
    }
    return {};
}

double loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0).toDouble() : -1;
}

// Watches a folder for a file renamed into place, as an atomic write ends.
class Replacement
{
public:
    Replacement(const QString &folder, QByteArray name)
        : m_watch(inotify_init1(IN_CLOEXEC))
        , m_name(std::move(name))
    {
        inotify_add_watch(m_watch, QFile::encodeName(folder).constData(), IN_MOVED_TO);
    }
    ~Replacement() { ::close(m_watch); }
    Replacement(const Replacement &) = delete;
    Replacement &operator=(const Replacement &) = delete;

    // When the file was replaced, on the monotonic clock; -1 after 5 s.
    double wait()
    {
        char buffer[4096];
        pollfd p{m_watch, POLLIN, 0};
        while (::poll(&p, 1, 5000) > 0) {
            const ssize_t n = ::read(m_watch, buffer, sizeof buffer);
            const double at = nowMs();
            for (ssize_t i = 0; i < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + i);
                if (event->len && m_name == event->name)
                    return at;
                i += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return -1;
    }

private:
    int m_watch;
    QByteArray m_name;
};

struct Program
{
    std::unique_ptr<QProcess> process;
    QRect window; // its inside, on the root
    Settled launch;
};

// Starts the program and waits until its window has the focus and the screen
// is still.
Program start(XProbe &x, const QString &path, const QStringList &args, const QProcessEnvironment &env)
{
    Program p{std::make_unique<QProcess>(), {}, {}};
    p.process->setProcessEnvironment(env);
    p.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    x.drain();
    const double at = nowMs();
    p.process->start(path, args);
    xcb_window_t window = 0;
    if (!p.process->waitForStarted()
        || !waitFor(
            [&] {
                window = x.activeWindow();
                return window && x.windowPid(window) == p.process->processId();
            },
            60000))
        return p;
    p.launch = x.settle(at, launchQuietMs, 60000);
    p.window = x.rootGeometry(window);
    return p;
}

void stop(Program &p)
{
    p.process->kill();
    p.process->waitForFinished();
}

// Puts the pointer on the spot and lets hover repaints pass, then clicks.
Settled clickAt(XProbe &x, QPoint at, const QRect &ignore = {})
{
    x.moveTo(at);
    x.settle(nowMs(), 250, 5000);
    const double clicked = x.click();
    return x.settle(clicked, quietMs, 20000, ignore);
}

Settled press(XProbe &x, uint32_t key, uint32_t modifier = 0, const QRect &ignore = {})
{
    const double pressed = x.key(key, modifier);
    return x.settle(pressed, quietMs, 20000, ignore);
}

// With KESU_BENCH_SAMPLES set, every sample behind a median goes to the
// standard error, for a figure that looks odd.
double median(const std::vector<double> &values)
{
    if (qEnvironmentVariableIsSet("KESU_BENCH_SAMPLES")) {
        for (const double v : values)
            std::fprintf(stderr, " %.1f", v);
        std::fputs("\n", stderr);
    }
    return values.empty() ? -1 : bench::median(values);
}

void row(const char *what, double kesu, double floor)
{
    if (floor > 0)
        std::printf("  %-52s %8.1f ms %8.1f ms %6.2f×\n", what, kesu, floor, kesu / floor);
    else
        std::printf("  %-52s %8.1f ms\n", what, kesu);
}

// Milliseconds from Enter in the capture panel to the journal renamed into
// place. Enter goes by XTest, as the floor's key does: xdotool would add its
// own start to the figure.
double captureOnce(XProbe &x, const QString &folder, const QString &settings, const QString &text)
{
    runXdotool({QStringLiteral("key"), QStringLiteral("alt+f")});
    if (!waitFor(
            [] {
                return runXdotool({QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")})
                    .startsWith(QStringLiteral("Kesu quick capture"));
            },
            10000))
        return -1;
    const auto draft = [&] {
        QFile f(settings);
        return f.open(QIODevice::ReadOnly)
                   ? QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("captureDraft")).toString()
                   : QString();
    };
    for (int attempt = 0; attempt < 20 && draft().isEmpty(); ++attempt) {
        runXdotool({QStringLiteral("type"), text.left(1)});
        waitFor([&] { return !draft().isEmpty(); }, 500);
    }
    runXdotool({QStringLiteral("type"), text.mid(1)});
    if (!waitFor([&] { return draft().endsWith(text.mid(1)); }, 10000))
        return -1;

    Replacement journal(folder, "entries.json");
    const double sent = x.key(bench::keysym::enter);
    const double replaced = journal.wait();
    // The panel goes once the save is done.
    waitFor(
        [] {
            return !runXdotool({QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")})
                        .startsWith(QStringLiteral("Kesu quick capture"));
        },
        10000);
    return replaced < 0 ? -1 : replaced - sent;
}

// Milliseconds to write the journal's bytes raw into the folder, atomically
// and timed to the rename as Kesu's saves are, on a thread of its own: a
// shared disk's sync time swings by several times from one moment to the
// next, and this floor meets it as the save just before did.
double rawWriteOf(const QString &journalPath, const QString &folder)
{
    QFile written(journalPath);
    const QByteArray same = written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
    Replacement raw(folder, "entries.json");
    const double start = nowMs();
    std::thread writer([&] {
        QString ignored;
        writeFileAtomically(folder + QStringLiteral("/entries.json"), same, &ignored);
    });
    const double replaced = raw.wait();
    writer.join();
    return replaced > 0 ? replaced - start : -1;
}

// Where things are in the main window at 1150 × 800, from its top left.
constexpr int sidebarWidth = 210;
QPoint sectionRow(int index)
{
    return {80, 122 + 40 * index};
}
const QPoint searchField(425, 124);
const QPoint firstTaskTick(290, 399);
const QPoint firstNoteMenu(1050, 399);
const char *const sectionNames[] = {"Your day", "Your week", "Fetch", "Tasks", "Ideas", "Projects", "History", "Archive"};


// The same journal with one more note of today, the earliest, of `text`.
QByteArray journalWith(int count, const QString &text)
{
    std::optional<Journal> j = decodeJournal(journalOf(count), nullptr);
    Entry e;
    e.id = QUuid::createUuid();
    e.text = text;
    e.kind = Kind::note;
    e.date = dateStampFrom(QDate::currentDate().startOfDay()) + 30;
    // A day's cards keep the journal's order: first, it is the first card of "What unfolded".
    j->entries.prepend(e);
    return *encodeJournal(*j, nullptr);
}

// Puts the text on the clipboard through xclip, which stays to serve it;
// the returned process ends it.
std::unique_ptr<QProcess> offerClipboard(const QString &text)
{
    auto xclip = std::make_unique<QProcess>();
    xclip->start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                          QStringLiteral("-loops"), QStringLiteral("0"), QStringLiteral("-quiet")});
    xclip->waitForStarted();
    xclip->write(text.toUtf8());
    // Written only by an event loop or a wait, and xclip takes the
    // clipboard only once its input ends.
    while (xclip->bytesToWrite() > 0 && xclip->waitForBytesWritten(10000)) {
    }
    xclip->closeWriteChannel();
    // Owned once the clipboard names its targets.
    waitFor(
        [] {
            QProcess targets;
            targets.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                                    QStringLiteral("clipboard"), QStringLiteral("-t"),
                                                    QStringLiteral("TARGETS")});
            return targets.waitForFinished() && targets.exitCode() == 0
                   && targets.readAllStandardOutput().contains("UTF8_STRING");
        },
        10000);
    return xclip;
}

bool panelActive()
{
    return runXdotool({QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")})
        .startsWith(QStringLiteral("Kesu quick capture"));
}

struct LongTextFigures
{
    double launch = -1, launchKey = -1, sheet = -1, sheetKey = -1, panel = -1, panelKey = -1, paste = -1,
           pasteKey = -1;
};

// What a person waits for when one note, or the draft, or a paste is `text`:
// launch, the entry sheet opened on the note, the capture panel opened on a
// draft of it, a paste of it, and one keystroke after each.
LongTextFigures longTextRound(XProbe &x, int count, const QString &text, const QProcessEnvironment &env,
                              const QString &home)
{
    LongTextFigures f;
    const QString folder = home + QStringLiteral("/data/Solvane");
    QDir().mkpath(folder);
    QString description;
    if (!writeFileAtomically(folder + QStringLiteral("/entries.json"), journalWith(count, text), &description))
        return f;
    const QString settingsPath = home + QStringLiteral("/config/Kesu/settings.json");
    {
        Settings settings(settingsPath);
        settings.setFlag(QStringLiteral("hasSeenWelcome"), true);
        settings.setText(QStringLiteral("captureDraft"), QString());
    }
    std::vector<double> launches;
    Program kesu;
    for (int i = 0; i < 3; ++i) {
        kesu = start(x, kesuProgram(), {}, env);
        if (kesu.window.isEmpty())
            return f;
        launches.push_back(kesu.launch.lastPaint);
        if (i < 2)
            stop(kesu);
    }
    f.launch = median(launches);
    const QPoint origin = kesu.window.topLeft();
    // A search keystroke reads every note's text, the long one too.
    clickAt(x, origin + searchField);
    f.launchKey = press(x, 'q').lastPaint;
    press(x, bench::keysym::backSpace);

    // The note is the first card of "What unfolded"; its menu's first item
    // edits it. A menu opened by the pointer has no item current until a key
    // makes one.
    clickAt(x, origin + firstNoteMenu);
    press(x, bench::keysym::down);
    f.sheet = press(x, bench::keysym::enter).lastPaint;
    f.sheetKey = press(x, 'q').lastPaint;
    press(x, bench::keysym::escape);
    stop(kesu);

    {
        Settings settings(settingsPath);
        settings.setText(QStringLiteral("captureDraft"), text);
    }
    kesu = start(x, kesuProgram(), {}, env);
    if (kesu.window.isEmpty())
        return f;
    f.panel = press(x, 'f', bench::keysym::altLeft).lastPaint;
    f.panelKey = press(x, 'q').lastPaint;
    // Empty the panel, then paste the text into it.
    x.key('a', bench::keysym::controlLeft);
    press(x, bench::keysym::backSpace);
    const std::unique_ptr<QProcess> clipboard = offerClipboard(text);
    f.paste = press(x, 'v', bench::keysym::controlLeft).lastPaint;
    f.pasteKey = press(x, 'q').lastPaint;
    press(x, bench::keysym::escape);
    waitFor([] { return !panelActive(); }, 10000);
    clipboard->kill();
    clipboard->waitForFinished();
    stop(kesu);
    return f;
}

// KESU_BENCH_ONLY=longtext: the figures above with one note, draft and paste
// of a million characters without a space, beside the same of a short one.
int longTextBench(XProbe &x, const QList<int> &counts)
{
    const QString shortText = QStringLiteral("Plant roses by the gate before the frost comes");
    const QString longText(1000000, QLatin1Char('x'));
    std::printf("\nA note, a draft and a paste of %lld characters without a space, beside a short one\n",
                static_cast<long long>(longText.size()));
    for (const int count : counts) {
        std::printf("\n%d entries; load average %.1f\n", count, loadAverage());
        std::printf("  %-52s %11s %11s %7s\n", "", "long", "short", "ratio");
        LongTextFigures figures[2];
        for (int round = 0; round < 2; ++round) {
            QTemporaryDir home;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("HOME"), home.path());
            env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
            figures[round] = longTextRound(x, count, round == 0 ? shortText : longText, env, home.path());
        }
        const LongTextFigures &s = figures[0], &l = figures[1];
        row("launch → \"Your day\" painted", l.launch, s.launch);
        row("  … a search keystroke after it", l.launchKey, s.launchKey);
        row("entry sheet opened on the note", l.sheet, s.sheet);
        row("  … a keystroke in it", l.sheetKey, s.sheetKey);
        row("capture panel shown with the draft", l.panel, s.panel);
        row("  … a keystroke in it", l.panelKey, s.panelKey);
        row("paste into the emptied panel", l.paste, s.paste);
        row("  … a keystroke after it", l.pasteKey, s.pasteKey);
        std::printf("  load average at the end: %.1f\n", loadAverage());
        std::fflush(stdout);
    }
    return 0;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QList<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.append(QByteArray(argv[i]).toInt());
    if (counts.isEmpty())
        counts = {10000, 100000};
    XProbe x;
    if (!x.ok()) {
        std::fputs("kesu_appbench needs an X server with the XTEST and DAMAGE extensions\n", stderr);
        return 1;
    }
    // The window manager's first key event of a session costs it some
    // 10 ms before the server delivers the key on; the shortcut pressed once
    // with nobody listening keeps that out of the first capture panel.
    x.key('f', bench::keysym::altLeft);
    x.settle(nowMs(), 250, 5000);
    const QString floorProgram = QStringLiteral(KESU_FLOOR_BINARY);
    if (qEnvironmentVariable("KESU_BENCH_ONLY") == QLatin1String("longtext"))
        return longTextBench(x, argc > 1 ? counts : QList<int>{10000});
    std::printf("Medians; each Kesu figure beside a trivial Qt program's (kesu_floor) in the same run.\n"
                "A repaint figure is the last repaint before %d ms of stillness, from the input.\n",
                quietMs);

    for (const int count : counts) {
        QTemporaryDir home;
        const QString folder = home.path() + QStringLiteral("/data/Solvane");
        QDir().mkpath(folder);
        const QString journalPath = folder + QStringLiteral("/entries.json");
        const QByteArray bytes = journalOf(count);
        QString description;
        if (!writeFileAtomically(journalPath, bytes, &description))
            return 1;
        const QString settingsPath = home.path() + QStringLiteral("/config/Kesu/settings.json");
        {
            Settings settings(settingsPath);
            settings.setFlag(QStringLiteral("hasSeenWelcome"), true);
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));

        std::printf("\n%d entries, %lld KB; load average %.1f on %u cores\n", count,
                    static_cast<long long>(bytes.size() / 1024), loadAverage(), std::thread::hardware_concurrency());
        std::printf("  %-52s %11s %11s %7s\n", "", "Kesu", "floor", "ratio");
        std::fflush(stdout);

        // Launches, taking turns with the floor so both meet the same load;
        // the last Kesu stays for the rest.
        std::vector<double> launches, floorLaunches;
        Program kesu;
        double peak = 0;
        const bool onlyLaunch = qEnvironmentVariable("KESU_BENCH_ONLY") == QLatin1String("launch");
        const int launchRuns = onlyLaunch ? 7 : 3;
        for (int i = 0; i < launchRuns; ++i) {
            Program floor = start(x, floorProgram, {QStringLiteral("label"), journalPath}, env);
            floorLaunches.push_back(floor.launch.lastPaint);
            stop(floor);
            kesu = start(x, kesuProgram(), {}, env);
            if (kesu.window.isEmpty()) {
                std::fputs("Kesu did not come up\n", stderr);
                return 1;
            }
            launches.push_back(kesu.launch.lastPaint);
            peak = statusField(kesu.process->processId(), "VmHWM:").split(' ').first().toDouble() / 1024.0;
            if (i < launchRuns - 1)
                stop(kesu);
        }
        // KESU_BENCH_ONLY=launch measures the launch alone, more often.
        if (onlyLaunch) {
            stop(kesu);
            row("launch → \"Your day\" painted (floor: label of the file)", median(launches), median(floorLaunches));
            std::fflush(stdout);
            continue;
        }
        const QPoint origin = kesu.window.topLeft();
        const QRect sidebar(origin, QSize(sidebarWidth, kesu.window.height()));
        // KESU_BENCH_ONLY=switch: "Your day" ⇄ "Your week" alone, more often,
        // beside the floor's stack.
        if (qEnvironmentVariable("KESU_BENCH_ONLY") == QLatin1String("switch")) {
            clickAt(x, origin + sectionRow(1), sidebar);
            std::vector<double> switchPage, switchAll;
            for (int round = 0; round < 15; ++round) {
                for (const int s : {0, 1}) {
                    const Settled switched = clickAt(x, origin + sectionRow(s), sidebar);
                    switchPage.push_back(switched.lastOutside);
                    switchAll.push_back(switched.lastPaint);
                }
            }
            stop(kesu);
            Program stack = start(x, floorProgram, {QStringLiteral("stack")}, env);
            const QRect column(stack.window.topLeft(), QSize(sidebarWidth, stack.window.height()));
            std::vector<double> stackPage;
            for (int round = 0; round < 15; ++round) {
                for (const int s : {1, 0})
                    stackPage.push_back(
                        clickAt(x, stack.window.topLeft() + QPoint(105, 15 + 40 * s), column).lastOutside);
            }
            stop(stack);
            row("section switch Your day ⇄ Your week: page", median(switchPage), median(stackPage));
            row("  … and the sidebar's highlight (0.15 s ease-out)", median(switchAll), 0);
            std::printf("  load average at the end: %.1f\n", loadAverage());
            std::fflush(stdout);
            continue;
        }

        // The quick capture panel: the first after launch, then later ones.
        std::vector<double> maps, panelPaints;
        for (int i = 0; i < 4; ++i) {
            const Settled shown = press(x, 'f', bench::keysym::altLeft);
            maps.push_back(shown.firstMap);
            panelPaints.push_back(shown.lastPaint);
            press(x, bench::keysym::escape);
        }

        // Sections: the first visit of each, then switches back and forth.
        std::vector<Settled> firstVisits;
        for (int s = 1; s < 8; ++s)
            firstVisits.push_back(clickAt(x, origin + sectionRow(s), sidebar));
        std::vector<double> switchPage, switchAll;
        for (int round = 0; round < 5; ++round) {
            for (const int s : {0, 1}) {
                const Settled switched = clickAt(x, origin + sectionRow(s), sidebar);
                switchPage.push_back(switched.lastOutside);
                switchAll.push_back(switched.lastPaint);
            }
        }
        std::vector<double> revisits;
        for (int s = 2; s < 8; ++s)
            revisits.push_back(clickAt(x, origin + sectionRow(s), sidebar).lastOutside);
        clickAt(x, origin + sectionRow(0), sidebar);

        // One keystroke in the search field of "Your day", typing and erasing.
        clickAt(x, origin + searchField);
        std::vector<double> keystrokes;
        for (const uint32_t key : {uint32_t('t'), uint32_t('h'), uint32_t('o'), bench::keysym::backSpace,
                                   bench::keysym::backSpace, bench::keysym::backSpace})
            keystrokes.push_back(press(x, key).lastPaint);
        // Keystrokes that change the cards: "5" keeps 14 of the day's 50
        // entries, and erasing it brings the others back.
        std::vector<double> narrowing, widening;
        for (int i = 0; i < 3; ++i) {
            narrowing.push_back(press(x, '5').lastPaint);
            widening.push_back(press(x, bench::keysym::backSpace).lastPaint);
        }

        // A task ticked and unticked: the journal replaced, then the page still;
        // after each, the bytes it wrote are written again, raw.
        std::vector<double> tickSaves, tickSettles, tickRatios, betweenWrites;
        const QString betweenFolder = home.path() + QStringLiteral("/between");
        QDir().mkpath(betweenFolder);
        x.moveTo(origin + firstTaskTick);
        x.settle(nowMs(), 250, 5000);
        for (int i = 0; i < 6; ++i) {
            Replacement journal(folder, "entries.json");
            const double clicked = x.click();
            const double replaced = journal.wait();
            Settled settled = x.settle(clicked, quietMs, 20000);
            // The page changes once the save returns, which syncs the folder
            // after the rename: on a slow disk that outlasts a quiet spell,
            // so wait on for a repaint after the rename.
            while (replaced > 0 && settled.lastPaint < replaced - clicked && nowMs() - clicked < 20000)
                settled.lastPaint = std::max(settled.lastPaint, x.settle(clicked, quietMs, 20000).lastPaint);
            if (replaced > 0) {
                tickSaves.push_back(replaced - clicked);
                tickSettles.push_back(settled.lastPaint - (replaced - clicked));
                const double raw = rawWriteOf(journalPath, betweenFolder);
                if (raw > 0) {
                    betweenWrites.push_back(raw);
                    tickRatios.push_back(tickSaves.back() / raw);
                }
            }
        }
        const QByteArray saved = [&] {
            QFile f(journalPath);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();

        // Enter in the capture panel to the journal replaced, and the same
        // bytes written raw after each, as after a tick.
        double captures[3];
        std::vector<double> captureRatios;
        for (int i = 0; i < 3; ++i) {
            captures[i] = captureOnce(x, folder, settingsPath, QStringLiteral("Plant roses %1").arg(i));
            const double raw = captures[i] > 0 ? rawWriteOf(journalPath, betweenFolder) : -1;
            if (raw > 0)
                captureRatios.push_back(captures[i] / raw);
        }
        stop(kesu);

        // The floors: a stacked widget switched by a click, and the same bytes
        // written atomically on a key press.
        Program stack = start(x, floorProgram, {QStringLiteral("stack")}, env);
        const QRect column(stack.window.topLeft(), QSize(sidebarWidth, stack.window.height()));
        std::vector<double> stackPage, stackAll;
        for (int round = 0; round < 5; ++round) {
            for (const int s : {1, 0}) {
                const Settled switched = clickAt(x, stack.window.topLeft() + QPoint(105, 15 + 40 * s), column);
                stackPage.push_back(switched.lastOutside);
                stackAll.push_back(switched.lastPaint);
            }
        }
        stop(stack);
        const QString source = home.path() + QStringLiteral("/saved.json");
        writeFileAtomically(source, saved, &description);
        const QString rawFolder = home.path() + QStringLiteral("/raw");
        QDir().mkpath(rawFolder);
        Program writer =
            start(x, floorProgram, {QStringLiteral("write"), source, rawFolder + QStringLiteral("/entries.json")}, env);
        std::vector<double> rawWrites;
        for (int i = 0; i < 6; ++i) {
            Replacement written(rawFolder, "entries.json");
            const double pressed = x.key('a');
            const double replaced = written.wait();
            if (replaced > 0)
                rawWrites.push_back(replaced - pressed);
        }
        stop(writer);

        const double stackSwitch = median(stackPage);
        row("launch → \"Your day\" painted (floor: label of the file)", median(launches), median(floorLaunches));
        std::printf("  %-52s %8.0f MB\n", "peak memory after launch", peak);
        row("section switch Your day ⇄ Your week: page", median(switchPage), stackSwitch);
        row("  … and the sidebar's highlight (0.15 s ease-out)", median(switchAll), median(stackAll));
        for (int s = 1; s < 8; ++s) {
            const QByteArray what = QByteArray("first visit of ") + sectionNames[s];
            row(what.constData(), firstVisits[std::size_t(s - 1)].lastOutside, stackSwitch);
        }
        row("later visits of Fetch … Archive", median(revisits), stackSwitch);
        row("search keystroke on \"Your day\"", median(keystrokes), stackSwitch);
        row("  … one that hides most cards (\"5\")", median(narrowing), stackSwitch);
        row("  … erasing it, the cards back", median(widening), stackSwitch);
        row("task tick → entries.json replaced (floor: raw write)", median(tickSaves), median(rawWrites));
        row("  … beside the same bytes written raw after each", median(tickSaves), median(betweenWrites));
        std::printf("  %-52s %29.2f×\n", "  … median of the tick / raw write pairs", median(tickRatios));
        row("  … then the page settled", median(tickSettles), 0);
        row("shortcut → first capture panel mapped", maps[0], 0);
        row("shortcut → later capture panels mapped",
            median(std::vector<double>(maps.begin() + 1, maps.end())), 0);
        row("shortcut → first capture panel painted", panelPaints[0], 0);
        row("shortcut → later capture panels painted",
            median(std::vector<double>(panelPaints.begin() + 1, panelPaints.end())), 0);
        for (int i = 0; i < 3; ++i) {
            const QByteArray what = QByteArray("capture Enter → entries.json replaced, #") + QByteArray::number(i + 1);
            row(what.constData(), captures[i], median(rawWrites));
        }
        std::printf("  %-52s %29.2f×\n", "  … median of the capture / raw write pairs", median(captureRatios));
        std::printf("  load average at the end: %.1f\n", loadAverage());
        std::fflush(stdout);
    }
    return 0;
}
