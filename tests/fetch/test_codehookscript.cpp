/*
 * Drives the code-hook script end to end. ScriptRig creates a project, installs the hook into an
 * agent folder through fake folder-picker and alert dialogs, and reads back the Stop command
 * written to .claude/settings.local.json. It then runs that command under sh with a JSON Stop
 * event on stdin while the in-process receiver serves. Each test builds its own rig and must call
 * install() before stop(). Results are judged through the service's ideas() and lastReceived().
 * The data-driven rows vary the environment, the event, the configuration file or the installed
 * script, and compare how many ideas arrive.
 */
#include "fetchrig.h"

#include "journal/uuidtext.h"
#include "testsupport/fakealerts.h"
#include "testsupport/fakefilepicker.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>

using namespace kesu;
using testsupport::readAll;
using testsupport::writeAll;

namespace {

// The receiver on a free port, the hook installed through fake dialogs from
// a copy of the script that knows that port, and the agent's side: the
// command from settings.local.json run by sh with a Stop event on stdin.
struct ScriptRig : FetchRig
{
    // Holds the agent folder and the patched script copy, and is removed with the rig.
    QTemporaryDir work;
    // The space in this name is what the source URL later writes as %20.
    QString folder = work.path() + QStringLiteral("/agent project");
    FakeFilePicker picker;
    FakeAlerts alerts;
    Project project;
    // Stays empty until install() reads it from settings.local.json, and stop() runs it.
    QString command;

    // Returns false when the receiver gets no port, when writing the patched copy fails, or when
    // connecting wrote no Stop command or registered no claude-code source, so callers check it
    // before stop(). With shipped true, setHookScript is not called and the service's own script
    // is kept, which only reaches a receiver on that script's fixed port.
    bool install(bool shipped = false)
    {
        QDir().mkpath(folder);
        project.id = *store->addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
        project.name = QStringLiteral("Garden");
        settings.setFlag(QStringLiteral("fetchEnabled"), true);
        // A port of 0 means the receiver is not listening.
        const quint16 port = listening();
        if (!port)
            return false;
        // The fakes answer the dialogs that connectCodeProject opens, so they must be in place
        // before that call.
        service->setCodeHookFacilities(&picker, &alerts);
        if (!shipped) {
            QByteArray script = readAll(QStringLiteral(":/kesu_hook.py"));
            // The bundled script names port 49273, and rewriting that line points this copy at
            // whatever port the receiver actually got.
            script.replace("PORT = 49273", "PORT = " + QByteArray::number(port));
            const QString copy = work.path() + QStringLiteral("/kesu_hook.py");
            if (!writeAll(copy, script))
                return false;
            service->setHookScript(copy);
        }
        picker.folderAnswer = folder;
        service->connectCodeProject(project);
        const QJsonObject settings =
            QJsonDocument::fromJson(readAll(folder + QStringLiteral("/.claude/settings.local.json"))).object();
        // Takes the command of the first hook in the first Stop entry. A missing key at any step
        // yields an empty string, which makes install() fail.
        command = settings[QStringLiteral("hooks")][QStringLiteral("Stop")][0][QStringLiteral("hooks")][0]
                          [QStringLiteral("command")]
                              .toString();
        return !command.isEmpty() && service->sources().contains(QStringLiteral("claude-code"));
    }

    // Holds what the hook process left behind. When the run times out, stop() returns a default
    // Run, so exitCode stays -1.
    struct Run
    {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };

    // Runs the hook as the agent does, serving the receiver meanwhile.
    Run stop(const QJsonObject &event, const QMap<QString, QString> &environment = {},
             const QString &workingFolder = {})
    {
        QProcess sh;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The variable is dropped so the agent folder comes only from what each test passes, and
        // not from the environment the tests run in.
        env.remove(QStringLiteral("CLAUDE_PROJECT_DIR"));
        for (auto it = environment.cbegin(); it != environment.cend(); ++it)
            env.insert(it.key(), it.value());
        // Debian's python3 first.
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:") + env.value(QStringLiteral("PATH")));
        sh.setProcessEnvironment(env);
        // The default, the temporary root, is not a connected folder, so the working-folder case
        // only matches when the agent folder is passed here.
        sh.setWorkingDirectory(workingFolder.isEmpty() ? work.path() : workingFolder);
        // The spy exists before start so a quick finish is not missed. Waiting on it spins the
        // event loop, which lets the in-process receiver answer the script.
        QSignalSpy done(&sh, &QProcess::finished);
        sh.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
        sh.write(QJsonDocument(event).toJson(QJsonDocument::Compact));
        // Closing stdin gives the script end of input, so it can read the whole event.
        sh.closeWriteChannel();
        if (!done.wait(20000))
            return {};
        return {sh.exitCode(), sh.readAllStandardOutput(), sh.readAllStandardError()};
    }
};

// An undefined message leaves last_assistant_message out entirely, while null or a number is
// inserted as given. The transcript path points at nothing unless a test replaces it.
QJsonObject stopEvent(const QJsonValue &message)
{
    QJsonObject event{{"session_id", "abc"},
                      {"transcript_path", "/nonexistent/transcript.jsonl"},
                      {"hook_event_name", "Stop"},
                      {"stop_hook_active", false}};
    if (!message.isUndefined())
        event.insert(QStringLiteral("last_assistant_message"), message);
    return event;
}

} // namespace

class TestCodeHookScript : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void delivers();
    void sendsNothingWhereItShould_data();
    void sendsNothingWhereItShould();
    void folderOfTheAgent_data();
    void folderOfTheAgent();
    void longMessageIsCut();
    void shippedScriptOnTheRealPort();
};

void TestCodeHookScript::delivers()
{
    ScriptRig rig;
    QVERIFY(rig.install());
    // The surrounding spaces are trimmed and the inner blank line is kept. So the text becomes
    // "All 12 tests pass.\n\nDetails follow…" and the title is just its first line, "All 12 tests
    // pass.".
    const auto run = rig.stop(stopEvent(QStringLiteral("  All 12 tests pass.\n\nDetails follow…  ")),
                              {{QStringLiteral("CLAUDE_PROJECT_DIR"), rig.folder}});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(rig.service->ideas().size(), 1);
    const FetchedIdea idea = rig.service->ideas().first();
    QCOMPARE(idea.state, QStringLiteral("pending"));
    QCOMPARE(idea.role, std::optional<QString>(QStringLiteral("report")));
    QCOMPARE(idea.source, QStringLiteral("claude-code"));
    QCOMPARE(idea.projectID, rig.project.id);
    QCOMPARE(idea.text, QStringLiteral("All 12 tests pass.\n\nDetails follow…"));
    QCOMPARE(idea.title, QStringLiteral("All 12 tests pass."));
    // The expected URL is the folder's canonical path as a file URL, with the space written as %20
    // and a trailing slash.
    QCOMPARE(idea.sourceURL, QStringLiteral("file://") +
                                 QFileInfo(rig.folder).canonicalFilePath().replace(u' ', QStringLiteral("%20")) + u'/');

    // The same report again adds nothing but counts as received.
    const auto first = rig.service->lastReceived();
    // Waits until the clock has moved past the first receipt, so the second receipt can be told
    // apart by its later stamp.
    QTRY_VERIFY(dateStampNow() > *first);
    QCOMPARE(rig.stop(stopEvent(QStringLiteral("  All 12 tests pass.\n\nDetails follow…  ")),
                      {{QStringLiteral("CLAUDE_PROJECT_DIR"), rig.folder}})
                 .exitCode,
             0);
    QCOMPARE(rig.service->ideas().size(), 1);
    QVERIFY(*rig.service->lastReceived() > *first);
}

void TestCodeHookScript::sendsNothingWhereItShould_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("delivered");
    // Each row names one change applied before the run and how many ideas should arrive. Only the
    // proxy row still delivers one.
    QTest::newRow("Fetch off") << "off" << 0;
    QTest::newRow("wrong token") << "token" << 0;
    QTest::newRow("no configuration") << "config" << 0;
    QTest::newRow("folder not connected") << "folder" << 0;
    QTest::newRow("http_proxy set") << "proxy" << 1;
    QTest::newRow("no last_assistant_message") << "absent" << 0;
    QTest::newRow("null message") << "null" << 0;
    QTest::newRow("message not text") << "number" << 0;
    QTest::newRow("two characters") << "short" << 0;
    QTest::newRow("input not JSON") << "garbage" << 0;
    QTest::newRow("script deleted") << "deleted" << 0;
    QTest::newRow("receiver down") << "down" << 0;
}

void TestCodeHookScript::sendsNothingWhereItShould()
{
    QFETCH(QString, situation);
    QFETCH(int, delivered);
    ScriptRig rig;
    QVERIFY(rig.install());
    QMap<QString, QString> env{{QStringLiteral("CLAUDE_PROJECT_DIR"), rig.folder}};
    QJsonObject event = stopEvent(QStringLiteral("The work is done."));
    // The token and config rows edit or remove this file in the rig's data folder.
    const QString config = rig.dir.path() + QStringLiteral("/claude-code-config.json");
    if (situation == u"off")
        rig.service->setEnabled(false);
    if (situation == u"token") {
        QJsonObject c = QJsonDocument::fromJson(readAll(config)).object();
        c[QStringLiteral("token")] = QStringLiteral("not the token");
        QVERIFY(writeAll(config, QJsonDocument(c).toJson()));
    }
    if (situation == u"config")
        QVERIFY(QFile::remove(config));
    if (situation == u"folder")
        env[QStringLiteral("CLAUDE_PROJECT_DIR")] = rig.work.path();
    if (situation == u"proxy") {
        env[QStringLiteral("http_proxy")] = QStringLiteral("http://127.0.0.1:9");
        env[QStringLiteral("HTTP_PROXY")] = QStringLiteral("http://127.0.0.1:9");
    }
    if (situation == u"absent") {
        // A transcript is there to read, and must not be.
        QVERIFY(writeAll(rig.work.path() + QStringLiteral("/t.jsonl"), "{\"text\":\"from the transcript\"}\n"));
        event = stopEvent(QJsonValue(QJsonValue::Undefined));
        event[QStringLiteral("transcript_path")] = rig.work.path() + QStringLiteral("/t.jsonl");
    }
    if (situation == u"null")
        event = stopEvent(QJsonValue(QJsonValue::Null));
    if (situation == u"number")
        event = stopEvent(42);
    if (situation == u"short")
        event = stopEvent(QStringLiteral(" ok \n"));
    // The pipe feeds the command 'not json' as its stdin, and the event written to sh goes unread.
    if (situation == u"garbage")
        rig.command = QStringLiteral("echo 'not json' | ") + rig.command;
    if (situation == u"deleted")
        QVERIFY(QFile::remove(rig.dir.path() + QStringLiteral("/Integration/kesu_hook.py")));
    if (situation == u"down") {
        rig.service->setEnabled(false);
        // Waits until nothing listens, so the script meets a closed port rather than a receiver
        // still shutting down.
        QTRY_COMPARE(listeningSockets(), 0);
    }

    const auto run = rig.stop(event, env);
    // Every row, whether it delivered or not, must end with exit code 0 and empty stdout.
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QByteArray());
    if (situation != u"deleted")
        QCOMPARE(run.err, QByteArray());
    QCOMPARE(rig.service->ideas().size(), delivered);
}

void TestCodeHookScript::folderOfTheAgent_data()
{
    QTest::addColumn<QString>("how");
    // Each row gives the agent folder one way only: the CLAUDE_PROJECT_DIR variable, a cwd field
    // in the event, the process working folder, or the variable pointing at a symbolic link. In
    // every case the idea must land in the connected project.
    QTest::newRow("CLAUDE_PROJECT_DIR") << "env";
    QTest::newRow("the event's cwd") << "cwd";
    QTest::newRow("the working folder") << "pwd";
    QTest::newRow("through a link") << "link";
}

void TestCodeHookScript::folderOfTheAgent()
{
    QFETCH(QString, how);
    ScriptRig rig;
    QVERIFY(rig.install());
    QJsonObject event = stopEvent(QStringLiteral("Report from the folder."));
    QMap<QString, QString> env;
    QString working;
    if (how == u"env")
        env[QStringLiteral("CLAUDE_PROJECT_DIR")] = rig.folder;
    if (how == u"cwd")
        event[QStringLiteral("cwd")] = rig.folder;
    if (how == u"pwd")
        working = rig.folder;
    if (how == u"link") {
        const QString link = rig.work.path() + QStringLiteral("/link");
        // The link has to resolve to the connected folder for the project ID to match.
        QVERIFY(QFile::link(rig.folder, link));
        env[QStringLiteral("CLAUDE_PROJECT_DIR")] = link;
    }
    QCOMPARE(rig.stop(event, env, working).exitCode, 0);
    QCOMPARE(rig.service->ideas().size(), 1);
    QCOMPARE(rig.service->ideas().first().projectID, rig.project.id);
}

void TestCodeHookScript::longMessageIsCut()
{
    ScriptRig rig;
    QVERIFY(rig.install());
    // 30 KB, with a character of three bytes across the 20,000-byte mark.
    const QString text = QString(19999, u'a') + QString(3500, QChar(0x20AC));
    QCOMPARE(rig.stop(stopEvent(text), {{QStringLiteral("CLAUDE_PROJECT_DIR"), rig.folder}}).exitCode, 0);
    QCOMPARE(rig.service->ideas().size(), 1);
    const QString kept = rig.service->ideas().first().text;
    QCOMPARE(kept, QString(19999, u'a'));
    QVERIFY(kept.toUtf8().size() <= 20000);
}

void TestCodeHookScript::shippedScriptOnTheRealPort()
{
    ScriptRig rig;
    // The receiver takes the shipped script's own port so the unmodified script can reach it. If
    // that port cannot be bound, install(true) fails and the test is skipped.
    rig.options.port = 49273;
    if (!rig.install(true))
        QSKIP("port 49273 is in use here");
    const auto run = rig.stop(stopEvent(QStringLiteral("Shipped script, real port.")),
                              {{QStringLiteral("CLAUDE_PROJECT_DIR"), rig.folder}});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(rig.service->ideas().size(), 1);
}

QTEST_GUILESS_MAIN(TestCodeHookScript)
#include "test_codehookscript.moc"
