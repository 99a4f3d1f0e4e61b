// Measures the real program: launch to the main window (and the peak memory
// then), and the time from Enter in the capture panel to the journal file
// replaced, for the first capture after launch and for later ones.
// Needs an X server with a window manager and xdotool:
//   tests/run-x11.sh build/bench/kesu_appbench [entries ...]
#include "journal/journalcoding.h"
#include "platform/fileio.h"
#include "testsupport/x11tools.h"

#include "benchtiming.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

using namespace kesu;
using testsupport::activeWindowPid;
using testsupport::runXdotool;

namespace {

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QThread::msleep(5);
    }
    return true;
}

QByteArray journalOf(int count)
{
    Journal j;
    for (int i = 0; i < count; ++i) {
        Entry e;
        e.id = QUuid::createUuid();
        e.text = QStringLiteral("Thought number %1 about something worth keeping for later, with a few more words "
                                "so that it reads like a sentence or two of a real note — ünïcödé too.")
                     .arg(i);
        e.kind = captureKinds[std::size_t(i) % captureKinds.size()];
        e.date = 700000000.0 + i * 37.25;
        j.entries.append(e);
    }
    j.boards = QList<TaskBoard>();
    return *encodeJournal(j, nullptr);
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

// Milliseconds from sending Enter to the journal renamed into place.
double captureOnce(const QString &folder, const QString &settings, const QString &text)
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

    const int watch = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_MOVED_TO);
    QElapsedTimer t;
    t.start();
    runXdotool({QStringLiteral("key"), QStringLiteral("Return")});
    double elapsed = -1;
    char buffer[4096];
    pollfd p{watch, POLLIN, 0};
    while (::poll(&p, 1, 10000) > 0) {
        const ssize_t n = ::read(watch, buffer, sizeof buffer);
        bool replaced = false;
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            if (event->len && qstrcmp(event->name, "entries.json") == 0)
                replaced = true;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
        if (replaced) {
            elapsed = t.nsecsElapsed() / 1e6;
            break;
        }
    }
    ::close(watch);
    // The panel goes once the save is done.
    waitFor(
        [] {
            return !runXdotool({QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")})
                        .startsWith(QStringLiteral("Kesu quick capture"));
        },
        10000);
    return elapsed;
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

    std::printf("%-9s %9s %10s %9s %12s %12s %12s %10s\n", "entries", "file (KB)", "launch", "peak MB", "1st capture",
                "2nd capture", "3rd capture", "raw median");
    for (const int count : counts) {
        QTemporaryDir home;
        const QString folder = home.path() + QStringLiteral("/data/Solvane");
        const QString settings = home.path() + QStringLiteral("/config/Kesu/settings.json");
        QDir().mkpath(folder);
        const QByteArray bytes = journalOf(count);
        QString description;
        if (!writeFileAtomically(folder + QStringLiteral("/entries.json"), bytes, &description))
            return 1;

        QProcess kesu;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
        kesu.setProcessEnvironment(env);
        kesu.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer launch;
        launch.start();
        kesu.start(QStringLiteral(KESU_BINARY), {});
        if (!kesu.waitForStarted() || !waitFor([&] { return activeWindowPid() == kesu.processId(); }, 30000))
            return 1;
        const double launched = launch.nsecsElapsed() / 1e6;
        const double peak = statusField(kesu.processId(), "VmHWM:").split(' ').first().toDouble() / 1024.0;

        double captures[3];
        for (int i = 0; i < 3; ++i)
            captures[i] = captureOnce(folder, settings, QStringLiteral("Plant roses %1").arg(i));

        // The same bytes through the same writer, in the same folder, each
        // replacing a file of that size as a save replaces the journal: the
        // old file's release is part of every save.
        QFile journal(folder + QStringLiteral("/entries.json"));
        journal.open(QIODevice::ReadOnly);
        const QByteArray written = journal.readAll();
        const QString rawPath = folder + QStringLiteral("/raw.json");
        writeFileAtomically(rawPath, written, &description);
        std::vector<double> raws;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer raw;
            raw.start();
            writeFileAtomically(rawPath, written, &description);
            raws.push_back(raw.nsecsElapsed() / 1e6);
        }
        const double rawWrite = bench::median(raws);

        std::printf("%-9d %9lld %7.0f ms %9.0f %9.1f ms %9.1f ms %9.1f ms %7.1f ms\n", count,
                    static_cast<long long>(bytes.size() / 1024), launched, peak, captures[0], captures[1], captures[2],
                    rawWrite);
        std::fflush(stdout);
        kesu.kill();
        kesu.waitForFinished();
    }
    return 0;
}
