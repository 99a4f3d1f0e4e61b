// The Fetch receiver under load, run by bench/fetch-load.sh and
// bench/fetch-robustness.py:
//   kesu_fetchbench serve [timeout-ms]  listens on a free port (prints "port N"),
//                                       with Fetch on and the token "bench"
//   kesu_fetchbench inbox               times a delivery into an inbox of
//                                       10,000 records, and its load
//   kesu_fetchbench hook                times the Claude Code hook from start
//                                       to exit: receiver up, down, silent
#include "fetch/fetchservice.h"
#include "journal/store.h"
#include "platform/settings.h"
#include "testsupport/fakealerts.h"
#include "testsupport/fakecredentialstore.h"
#include "testsupport/fakefilepicker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <algorithm>

#include <cstdio>

using namespace kesu;

namespace {

void prepare(Settings &settings, FakeCredentialStore &credentials)
{
    // Fetch is switched on with a single source, and the credential store reports a found secret
    // "bench", which is the token the load scripts send.
    settings.setFlag(QStringLiteral("fetchEnabled"), true);
    settings.setTexts(QStringLiteral("fetchSources"), {QStringLiteral("chatgpt")});
    credentials.status = CredentialStore::Status::found;
    credentials.secret = QStringLiteral("bench");
}

int serve(int timeoutMs)
{
    QTemporaryDir dir;
    Store store(dir.path());
    Settings settings;
    FakeCredentialStore credentials;
    prepare(settings, credentials);
    // The first value of the options is 0, and the port it ends up on is read back from the
    // service and printed once it is running.
    FetchService service(store, settings, credentials, true, {0, std::chrono::milliseconds(timeoutMs)});
    QObject::connect(&service, &FetchService::runningChanged, [&] {
        if (service.running()) {
            std::printf("port %u\n", unsigned(service.port()));
            // Flushed at once, because a script reading a pipe waits for the port line and the
            // pipe's output would otherwise sit in a buffer.
            std::fflush(stdout);
        }
    });
    QObject::connect(&service, &FetchService::errorChanged, [&] {
        std::fprintf(stderr, "%s\n", qPrintable(service.error().value_or(QString())));
        // Any error leaves the event loop with status 1, so the calling script sees that the
        // receiver failed.
        QCoreApplication::exit(1);
    });
    return QCoreApplication::exec();
}

int inbox()
{
    QTemporaryDir dir;
    Store store(dir.path());
    Settings settings;
    FakeCredentialStore credentials;
    prepare(settings, credentials);
    QList<FetchedIdea> ideas;
    for (int i = 0; i < 10000; ++i) {
        FetchedIdea idea;
        // Zero-padded to 64 characters, e.g. record 7 is 63 zeros followed by "7".
        idea.id = QString::number(i).rightJustified(64, u'0');
        idea.source = QStringLiteral("chatgpt");
        // Ten records share each conversation address (i / 10), so the inbox holds 1,000
        // conversations.
        idea.sourceURL = QStringLiteral("https://chatgpt.com/c/%1").arg(i / 10);
        idea.title = QStringLiteral("A conversation worth a title %1").arg(i);
        idea.text = QStringLiteral("An excerpt of a few sentences that someone wanted to keep. ").repeated(8);
        idea.capturedAt = 787000000.25 + i;
        idea.role = QStringLiteral("user");
        ideas.append(idea);
    }
    // The inbox file is written into the store's folder before any service exists, so the
    // constructor timed below is what loads it.
    QFile file(dir.path() + QStringLiteral("/fetched-ideas.json"));
    if (!file.open(QIODevice::WriteOnly) || file.write(*encodeInbox(ideas)) < 0)
        return 1;
    file.close();
    std::printf("inbox of 10,000 records: %.1f MB\n", double(file.size()) / 1e6);

    QElapsedTimer clock;
    clock.start();
    FetchService service(store, settings, credentials, false);
    std::printf("load: %lld ms (%lld records)\n", clock.elapsed(), qint64(service.ideas().size()));

    FetchPayload payload;
    payload.source = QStringLiteral("chatgpt");
    payload.url = QStringLiteral("https://chatgpt.com/c/new");
    payload.title = QStringLiteral("New");
    for (int i = 0; i < 40; ++i)
        payload.messages.append({QStringLiteral("user"), QStringLiteral("A new message number %1").arg(i)});
    clock.restart();
    // The result is the number of records added, or nothing; nothing prints as -1.
    const auto added = service.receive(payload);
    std::printf("delivery of 40 messages into 10,000 records: %lld ms (added %d)\n", clock.elapsed(),
                added.value_or(-1));
    // A new address and a single message, timed against the inbox as the first delivery left it.
    payload.url = QStringLiteral("https://chatgpt.com/c/again");
    payload.messages = {{QStringLiteral("user"), QStringLiteral("one more")}};
    clock.restart();
    service.receive(payload);
    std::printf("delivery of 1 message: %lld ms\n", clock.elapsed());
    return 0;
}

// Runs the hook's command as the agent would, n times; the times in ms.
QList<double> timeHook(const QString &command, const QString &folder, int n)
{
    QList<double> times;
    for (int i = 0; i < n; ++i) {
        QProcess sh;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CLAUDE_PROJECT_DIR"), folder);
        // Debian's python3, not a version manager's shim in front of it.
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:") + env.value(QStringLiteral("PATH")));
        sh.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        sh.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
        // The hook reads one JSON object on standard input; closing the write channel marks where
        // the input ends.
        sh.write(QJsonDocument(QJsonObject{{"hook_event_name", "Stop"},
                                           {"last_assistant_message", QStringLiteral("Report number %1.").arg(i)}})
                     .toJson());
        sh.closeWriteChannel();
        // The receiver answers on this thread, so keep its loop turning.
        while (sh.state() != QProcess::NotRunning)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The time runs from starting sh until the process has ended, so it includes the shell,
        // the interpreter and the delivery.
        times.append(double(clock.nsecsElapsed()) / 1e6);
    }
    // Sorted so that printTimes can read the minimum, median and maximum by position; the list
    // must not be empty.
    std::sort(times.begin(), times.end());
    return times;
}

void printTimes(const char *what, const QList<double> &times)
{
    std::printf("%-40s min %7.1f ms  median %7.1f ms  max %7.1f ms\n", what, times.first(), times.at(times.size() / 2),
                times.last());
}

int hook()
{
    QTemporaryDir dir;
    // Two folders: one for the journal and one standing in for the code project whose hook
    // settings are written.
    QTemporaryDir work;
    Store store(dir.path());
    Settings settings;
    FakeCredentialStore credentials;
    prepare(settings, credentials);
    Project project;
    project.id = *store.addProject(QStringLiteral("Bench"), 0, QStringLiteral("leaf"));
    project.name = QStringLiteral("Bench");
    FetchService service(store, settings, credentials, true, {0, std::chrono::milliseconds(10000)});
    // Turns the event loop until the service listens, so the port read next is the one in use.
    while (!service.running())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const quint16 port = service.port();

    QFile resource(QStringLiteral(":/kesu_hook.py"));
    resource.open(QIODevice::ReadOnly);
    QByteArray script = resource.readAll();
    // The script's default port is replaced by the real one; if that exact text is missing, the
    // script is copied unchanged.
    script.replace("PORT = 49273", "PORT = " + QByteArray::number(port));
    QFile copy(work.path() + QStringLiteral("/kesu_hook.py"));
    if (!copy.open(QIODevice::WriteOnly) || copy.write(script) < 0)
        return 1;
    copy.close();
    FakeFilePicker picker;
    // The picker answers with the work folder, so connecting the project writes its hook settings
    // there.
    picker.folderAnswer = work.path();
    FakeAlerts alerts;
    service.setCodeHookFacilities(&picker, &alerts);
    service.setHookScript(copy.fileName());
    service.connectCodeProject(project);
    QFile settingsFile(work.path() + QStringLiteral("/.claude/settings.local.json"));
    settingsFile.open(QIODevice::ReadOnly);
    // The command is read from the first Stop hook in the written settings; if that path is
    // missing, it becomes an empty string.
    const QString command = QJsonDocument::fromJson(settingsFile.readAll())
                                .object()[QStringLiteral("hooks")][QStringLiteral("Stop")][0][QStringLiteral("hooks")]
                                         [0][QStringLiteral("command")]
                                .toString();

    printTimes("receiver up (a delivery each)", timeHook(command, work.path(), 10));
    std::printf("(%lld reports delivered)\n", qint64(service.ideas().size()));
    // The service is switched off and the loop turned once, so the next runs meet a port with
    // nothing listening.
    service.setEnabled(false);
    QCoreApplication::processEvents();
    printTimes("receiver down (connection refused)", timeHook(command, work.path(), 10));
    // Something else on the port that accepts and never answers.
    QTcpServer silent;
    // Only possible if the port was freed; these runs wait on a connection that never answers,
    // hence three runs rather than ten.
    if (silent.listen(QHostAddress::LocalHost, port))
        printTimes("port held by a silent program", timeHook(command, work.path(), 3));
    // A fixed reference for reading the times above, not a measured value.
    std::printf("the agent allows 4000 ms\n");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // value() gives an empty string when no argument is given, which falls through to the usage
    // line and status 2.
    if (args.value(1) == u"serve")
        return serve(args.size() > 2 ? args.at(2).toInt() : 10000);
    if (args.value(1) == u"inbox")
        return inbox();
    if (args.value(1) == u"hook")
        return hook();
    std::fprintf(stderr, "usage: kesu_fetchbench serve [timeout-ms] | inbox | hook\n");
    return 2;
}
