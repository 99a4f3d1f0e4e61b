/*
 * Tests connecting a project folder to Claude Code through FetchService::connectCodeProject, which
 * asks the picker for a folder, asks the user to confirm through an alert, copies the hook script
 * into the data folder's Integration folder, backs up any settings file the folder already has,
 * records the folder in claude-code-config.json and merges a Stop hook into the folder's
 * .claude/settings.local.json. HookRig builds a service on a scratch store with a fake picker and
 * fake alerts, and listing snapshots both folder trees so each test can check exactly which files
 * a run left behind. Failures are forced by fixtures placed before the call, or by a file size cap
 * that makes a later write fail partway. The expected leftovers in failures_data set the order
 * these tests expect: script first, then backup, configuration and settings last.
 */
#include "fetchrig.h"

#include "journal/uuidtext.h"
#include "platform/fileio.h"
#include "testsupport/fakealerts.h"
#include "testsupport/fakefilepicker.h"
#include "testsupport/folderswap.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace kesu;
using testsupport::readAll;
using testsupport::writeAll;

namespace {

// Every failure message starts with this text; failures also checks that a reason follows it.
const QString failurePrefix = QStringLiteral("Could not connect Claude Code: ");

// The installer's fixture: a store, a folder the user picks, and fakes for
// the panel and the alerts.
struct HookRig : FetchRig
{
    // Kept apart from the data folder so listing can tag the user's folder separately from Kesu's
    // own files.
    QTemporaryDir work;
    // The space in the name is carried through the paths, and the folder's last name is what the
    // confirmation alert shows.
    QString folder = work.path() + QStringLiteral("/my app");
    FakeFilePicker picker;
    FakeAlerts alerts;
    Project project;

    // The facilities are set only after make has built the service, so any test that replaces
    // rig.service must set them again, as cancelling and quoting do.
    HookRig()
    {
        QDir().mkpath(folder);
        // Dereferences the id without a check: the fixture expects the scratch store to accept the
        // project.
        project.id = *rig().store->addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
        project.name = QStringLiteral("Garden");
        picker.folderAnswer = folder;
        // No autostart; make still waits until the pairing token is known, so the configuration
        // can hold it.
        make(false);
        service->setCodeHookFacilities(&picker, &alerts);
    }
    FetchRig &rig() { return *this; }

    QString settingsFile() const { return folder + QStringLiteral("/.claude/settings.local.json"); }
    QString config() const { return dir.path() + QStringLiteral("/claude-code-config.json"); }
    QString script() const { return dir.path() + QStringLiteral("/Integration/kesu_hook.py"); }
    QJsonObject json(const QString &path) const { return QJsonDocument::fromJson(readAll(path)).object(); }
    // Backups are named with a run number after before-kesu-, the part listing masks as N.
    QStringList backups() const
    {
        return QDir(folder + QStringLiteral("/.claude"))
            .entryList({QStringLiteral("settings.local.before-kesu-*.json")}, QDir::Files);
    }
};

// Every file and folder under the two folders, the backup's seconds as N.
QStringList listing(const HookRig &rig)
{
    // Walks both trees, hidden and special files included, and prefixes each path with data or
    // folder relative to its root. A backup such as
    // folder/.claude/settings.local.before-kesu-123.json is listed as ...before-kesu-N.json, so
    // runs in different seconds compare equal, and sorting removes any dependence on directory
    // order.
    QStringList names;
    for (const auto &[root, tag] :
         {std::pair{rig.dir.path(), QStringLiteral("data")}, std::pair{rig.folder, QStringLiteral("folder")}}) {
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QString name = tag + it.next().mid(root.size());
            name.replace(QRegularExpression(QStringLiteral("before-kesu-\\d+")), QStringLiteral("before-kesu-N"));
            names.append(name);
        }
    }
    names.sort();
    return names;
}

// The permission bits including setuid, setgid and sticky, or -1 when the path can't be stat'ed;
// stat follows symbolic links.
int modeOf(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Counts hooks with this exact command across every Stop entry; a missing hooks or Stop member
// reads as an empty array, so the count is then zero.
int commandCount(const QJsonObject &settings, const QString &command)
{
    int count = 0;
    for (const QJsonValue &entry : settings[QStringLiteral("hooks")][QStringLiteral("Stop")].toArray()) {
        for (const QJsonValue &hook : entry[QStringLiteral("hooks")].toArray())
            count += hook[QStringLiteral("command")].toString() == command;
    }
    return count;
}

// Caps the size of any file this process writes while it lives.
class FileSizeLimit
{
public:
    // SIGXFSZ is ignored first so a write past the cap fails with an error instead of ending the
    // process. Only the soft limit is lowered, and the old limits come back on destruction.
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit capped = m_old;
        capped.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &capped);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &m_old); }

private:
    rlimit m_old{};
};

} // namespace

class TestCodeHook : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void connects();
    void cancelling_data();
    void cancelling();
    void failures_data();
    void failures();
    void merge();
    void replacedShapes_data();
    void replacedShapes();
    void backupKeepsTheModeOfTheOriginal_data();
    void backupKeepsTheModeOfTheOriginal();
    void secondRun();
    void nothingItMakesIsWritableByOthers();
    void hookAlreadyThereIsUpdatedNotAdded_data();
    void hookAlreadyThereIsUpdatedNotAdded();
    void configuration();
    void quoting();
    void dataFolderSwappedDuringTheInstall_data();
    void dataFolderSwappedDuringTheInstall();
};

// The whole happy path: the picker prompt, the confirmation and result alerts, and every file the
// install writes.
void TestCodeHook::connects()
{
    HookRig rig;
    rig.service->connectCodeProject(rig.project);
    QCOMPARE(rig.picker.lastMessage, QStringLiteral("Choose the Claude Code folder for Garden."));
    QCOMPARE(rig.alerts.shown.size(), 2);
    QCOMPARE(rig.alerts.shown.at(0),
             (Alert{QStringLiteral("Let Kesu fetch reports from my app?"),
                    QStringLiteral("Adds a project-local Claude Code Stop hook. Only Claude’s final response is "
                                   "delivered locally to Kesu for review. No transcript or source files are read. "
                                   "Existing hooks are preserved. Python 3 is required."),
                    {QStringLiteral("Connect project"), QStringLiteral("Cancel")}}));
    QCOMPARE(rig.alerts.shown.at(1).message, QStringLiteral("Project connected"));
    QCOMPARE(
        rig.alerts.shown.at(1).informative,
        QStringLiteral("Open or restart Claude Code in this folder. Enable Fetch in Kesu to receive final response "
                       "excerpts. Reports arrive as drafts, never as verified completed work."));
    QCOMPARE(rig.alerts.shown.at(1).buttons.size(), 1);

    // The script is the one the program carries, and no backup without a file.
    QFile resource(QStringLiteral(":/kesu_hook.py"));
    QVERIFY(resource.open(QIODevice::ReadOnly));
    QCOMPARE(readAll(rig.script()), resource.readAll());
    // The folder had no settings file before, so there is nothing to back up.
    QVERIFY(rig.backups().isEmpty());
    const QJsonObject settings = rig.json(rig.settingsFile());
    QCOMPARE(settings.keys(), QStringList{"hooks"});
    const QJsonArray stop = settings[QStringLiteral("hooks")][QStringLiteral("Stop")].toArray();
    QCOMPARE(stop.size(), 1);
    QCOMPARE(stop.at(0).toObject(),
             (QJsonObject{{"hooks", QJsonArray{QJsonObject{{"type", "command"},
                                                           {"command", "python3 '" + rig.script() + "' || true"},
                                                           {"timeout", 4}}}}}));
    // Connecting selects claude-code as the only source but leaves fetching disabled.
    QCOMPARE(rig.service->sources(), QStringList{"claude-code"});
    QVERIFY(!rig.service->enabled());
    QCOMPARE(rig.service->error(), std::nullopt);
    // Owner only, since the configuration holds the pairing token.
    QCOMPARE(modeOf(rig.config()), 0600);
}

// panelAnswers false means the folder picker was cancelled; confirmation is the alert button
// index, 1 for Cancel and -1 for a closed alert.
void TestCodeHook::cancelling_data()
{
    QTest::addColumn<bool>("panelAnswers");
    QTest::addColumn<int>("confirmation");
    QTest::newRow("panel cancelled") << false << 0;
    QTest::newRow("Cancel") << true << 1;
    QTest::newRow("alert closed") << true << -1;
}

void TestCodeHook::cancelling()
{
    QFETCH(bool, panelAnswers);
    QFETCH(int, confirmation);
    // The inbox is broken and the service remade so it starts with an error, then the test checks
    // that a cancelled connect leaves that error, every file and the sources as they were.
    HookRig rig;
    // An error already shown stays as it is.
    QVERIFY(writeAll(rig.inbox(), "[{"));
    rig.service.reset();
    rig.make(false);
    rig.service->setCodeHookFacilities(&rig.picker, &rig.alerts);
    const auto error = rig.service->error();
    QVERIFY(error);
    if (!panelAnswers)
        rig.picker.folderAnswer.reset();
    rig.alerts.answers = {confirmation};
    const QStringList before = listing(rig);

    rig.service->connectCodeProject(rig.project);
    QCOMPARE(listing(rig), before);
    QCOMPARE(rig.service->error(), error);
    // The confirmation alert appears only when the picker returned a folder.
    QCOMPARE(rig.alerts.shown.size(), panelAnswers ? 1 : 0);
    QVERIFY(rig.service->sources().isEmpty());
}

// added lists the files a failed run is expected to leave behind; the script and its folder stay
// once copied, and the write failures show the backup made before the configuration and both
// before the settings.
void TestCodeHook::failures_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("added");
    const QStringList copied{"data/Integration", "data/Integration/kesu_hook.py"};
    QTest::newRow("resource missing") << "resource" << QStringList();
    QTest::newRow("Integration is a file") << "integration" << QStringList();
    QTest::newRow("script copy") << "script" << QStringList();
    QTest::newRow("configuration not JSON") << "config" << copied;
    QTest::newRow("configuration a number") << "config-number" << copied;
    QTest::newRow(".claude is a file") << "claude" << copied;
    QTest::newRow("settings not JSON") << "settings" << copied;
    QTest::newRow("settings a symbolic link") << "settings-link" << copied;
    QTest::newRow("settings a FIFO") << "settings-fifo" << copied;
    QTest::newRow("settings a link to /dev/zero") << "settings-zero" << copied;
    QTest::newRow("settings over 4 MiB") << "settings-large" << copied;
    QTest::newRow("backup") << "backup" << copied;
    QTest::newRow("configuration write") << "config-write"
                                         << copied + QStringList{"folder/.claude/settings.local.before-kesu-N.json"};
    QTest::newRow("settings write") << "settings-write"
                                    << copied + QStringList{"data/claude-code-config.json",
                                                            "folder/.claude/settings.local.before-kesu-N.json"};
}

// Each fixture breaks one step, and the test checks that only the files in added appear and the
// settings file keeps its bytes.
void TestCodeHook::failures()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, added);
    HookRig rig;
    const QString claude = rig.folder + QStringLiteral("/.claude");
    std::optional<rlim_t> limit;
    if (fixture == u"resource")
        rig.service->setHookScript(QStringLiteral("/nonexistent/kesu_hook.py"));
    if (fixture == u"integration")
        QVERIFY(writeAll(rig.dir.path() + QStringLiteral("/Integration"), "x"));
    if (fixture == u"script")
        QVERIFY(QDir().mkpath(rig.script() + QStringLiteral("/inside")));
    if (fixture == u"config")
        QVERIFY(writeAll(rig.config(), "{"));
    if (fixture == u"config-number")
        QVERIFY(writeAll(rig.config(), "3"));
    if (fixture == u"claude")
        QVERIFY(writeAll(claude, "x"));
    if (fixture == u"settings")
        QVERIFY(writeAll(rig.settingsFile(), "{\"hooks\":"));
    if (fixture == u"settings-link") {
        QVERIFY(writeAll(rig.work.path() + QStringLiteral("/elsewhere.json"), "{}"));
        QVERIFY(QDir().mkpath(claude));
        QVERIFY(QFile::link(rig.work.path() + QStringLiteral("/elsewhere.json"), rig.settingsFile()));
    }
    if (fixture == u"settings-fifo") {
        QVERIFY(QDir().mkpath(claude));
        QCOMPARE(::mkfifo(QFile::encodeName(rig.settingsFile()).constData(), 0600), 0);
    }
    if (fixture == u"settings-zero") {
        QVERIFY(QDir().mkpath(claude));
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), rig.settingsFile()));
    }
    if (fixture == u"settings-large")
        QVERIFY(writeAll(rig.settingsFile(), "{\"x\":\"" + QByteArray(4 * 1024 * 1024, 'a') + "\"}"));
    if (fixture == u"backup") {
        // The 40008-byte settings file exceeds the 20000-byte cap, so copying it to a backup
        // fails.
        QVERIFY(writeAll(rig.settingsFile(), "{\"x\":\"" + QByteArray(40000, 'a') + "\"}"));
        limit = 20000;
    }
    if (fixture == u"config-write") {
        QVERIFY(writeAll(rig.settingsFile(), "{}"));
        // A 40000-character name makes the configuration larger than the cap, while the empty
        // settings object backs up within it.
        rig.project.name = QString(40000, u'n');
        limit = 20000;
    }
    if (fixture == u"settings-write") {
        // The file is 19994 + 8 = 20002 bytes, so its backup fits under the 20100-byte cap, but
        // the settings rewritten with the hook added do not.
        QVERIFY(writeAll(rig.settingsFile(), "{\"x\":\"" + QByteArray(19994, 'a') + "\"}"));
        limit = 20100;
    }
    const QStringList before = listing(rig);
    // (Reading the FIFO here would wait for a writer.)
    const bool special = fixture == u"settings-fifo" || fixture == u"settings-zero";
    const QByteArray settingsBefore = special ? QByteArray() : readAll(rig.settingsFile());

    {
        // The cap lives only in this block, so listing and reading back afterwards are not
        // limited.
        std::optional<FileSizeLimit> cap;
        if (limit)
            cap.emplace(*limit);
        rig.service->connectCodeProject(rig.project);
    }

    QVERIFY2(rig.service->error() && rig.service->error()->startsWith(failurePrefix),
             qPrintable(rig.service->error().value_or(QStringLiteral("no error"))));
    QVERIFY(rig.service->error()->size() > failurePrefix.size());
    QCOMPARE(rig.alerts.shown.size(), 1);
    QVERIFY(rig.service->sources().isEmpty());
    QStringList expected = before + added;
    expected.sort();
    QCOMPARE(listing(rig), expected);
    if (!special)
        QCOMPARE(readAll(rig.settingsFile()), settingsBefore);
    // Even a configuration left by a failed run is owner only.
    if (added.contains(QStringLiteral("data/claude-code-config.json")))
        QCOMPARE(modeOf(rig.config()), 0600);
}

// Unrelated members and other Stop entries, even one whose hooks is not a list, are kept; Kesu's
// entry is appended last and the backup holds the previous bytes exactly.
void TestCodeHook::merge()
{
    HookRig rig;
    const QByteArray previous = R"({"model":"opus","hooks":{"PreToolUse":[{"matcher":"Bash","hooks":[]}],)"
                                R"("Stop":[{"hooks":[{"type":"command","command":"echo other"}]},)"
                                R"({"hooks":"not a list"}]},"env":{"A":"1"}})";
    QVERIFY(writeAll(rig.settingsFile(), previous));
    rig.service->connectCodeProject(rig.project);
    QCOMPARE(rig.service->error(), std::nullopt);

    const QJsonObject settings = rig.json(rig.settingsFile());
    QCOMPARE(settings[QStringLiteral("model")].toString(), QStringLiteral("opus"));
    QCOMPARE(settings[QStringLiteral("env")].toObject(), (QJsonObject{{"A", "1"}}));
    const QJsonObject hooks = settings[QStringLiteral("hooks")].toObject();
    QCOMPARE(hooks[QStringLiteral("PreToolUse")].toArray().size(), 1);
    const QJsonArray stop = hooks[QStringLiteral("Stop")].toArray();
    QCOMPARE(stop.size(), 3);
    QCOMPARE(stop.at(0)[QStringLiteral("hooks")][0][QStringLiteral("command")].toString(),
             QStringLiteral("echo other"));
    QCOMPARE(stop.at(1)[QStringLiteral("hooks")].toString(), QStringLiteral("not a list"));
    QCOMPARE(stop.at(2)[QStringLiteral("hooks")][0][QStringLiteral("command")].toString(),
             FetchService::hookCommand(rig.script()));

    // Pretty-printed, one member a line, keys sorted.
    const QByteArray text = readAll(rig.settingsFile());
    // Four-space indentation with env before hooks, as QJsonDocument writes an object whose keys
    // it keeps sorted.
    QVERIFY(text.contains("\n    \"env\": {\n        \"A\": \"1\"\n    },\n    \"hooks\": {"));
    QVERIFY(text.indexOf("\"hooks\"") < text.indexOf("\"model\""));
    QCOMPARE(rig.backups().size(), 1);
    QCOMPARE(readAll(rig.folder + QStringLiteral("/.claude/") + rig.backups().first()), previous);
}

// keptEvents are the hook events expected afterwards: a hooks member of the wrong shape is
// replaced by one holding only Stop, and an Other event survives when hooks was an object.
void TestCodeHook::replacedShapes_data()
{
    QTest::addColumn<QByteArray>("previous");
    QTest::addColumn<QStringList>("keptEvents");
    QTest::newRow("hooks a list") << QByteArray(R"({"hooks":[1,2]})") << QStringList{"Stop"};
    QTest::newRow("Stop holds a number") << QByteArray(R"({"hooks":{"Other":[],"Stop":[{},1]}})")
                                         << QStringList{"Other", "Stop"};
    QTest::newRow("Stop an object") << QByteArray(R"({"hooks":{"Stop":{"hooks":[]}}})") << QStringList{"Stop"};
    QTest::newRow("settings a list") << QByteArray("[1]") << QStringList{"Stop"};
}

// Whatever shape is replaced, Stop ends with one entry and the backup keeps the original bytes.
void TestCodeHook::replacedShapes()
{
    QFETCH(QByteArray, previous);
    QFETCH(QStringList, keptEvents);
    HookRig rig;
    QVERIFY(writeAll(rig.settingsFile(), previous));
    rig.service->connectCodeProject(rig.project);
    const QJsonObject hooks = rig.json(rig.settingsFile())[QStringLiteral("hooks")].toObject();
    QCOMPARE(hooks.keys(), keptEvents);
    QCOMPARE(hooks[QStringLiteral("Stop")].toArray().size(), 1);
    QCOMPARE(readAll(rig.folder + QStringLiteral("/.claude/") + rig.backups().first()), previous);
}

void TestCodeHook::backupKeepsTheModeOfTheOriginal_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("owner only") << 0600;
    QTest::newRow("group may read") << 0640;
}

void TestCodeHook::backupKeepsTheModeOfTheOriginal()
{
    QFETCH(int, mode);
    HookRig rig;
    const QByteArray previous = R"({"env":{"ANTHROPIC_API_KEY":"secret"}})";
    QVERIFY(writeAll(rig.settingsFile(), previous));
    QCOMPARE(::chmod(QFile::encodeName(rig.settingsFile()).constData(), mode_t(mode)), 0);
    // With no umask a copy made as a new file would be readable by anyone.
    const mode_t umask = ::umask(0);
    rig.service->connectCodeProject(rig.project);
    ::umask(umask);
    QCOMPARE(rig.service->error(), std::nullopt);
    QCOMPARE(rig.backups().size(), 1);
    const QString backup = rig.folder + QStringLiteral("/.claude/") + rig.backups().first();
    QCOMPARE(readAll(backup), previous);
    // Both the backup and the rewritten settings file keep the original's mode, 0600 or 0640.
    QCOMPARE(modeOf(backup), mode);
    QCOMPARE(modeOf(rig.settingsFile()), mode);
}

// Reconnecting after a rename, then connecting another project to the same folder, leaves one
// hook; the configuration entry follows the last project.
void TestCodeHook::secondRun()
{
    HookRig rig;
    rig.service->connectCodeProject(rig.project);
    const QByteArray first = readAll(rig.settingsFile());

    // Renamed, then another project on the same folder: one hook, last one wins.
    rig.project.name = QStringLiteral("Garden, renamed");
    rig.service->connectCodeProject(rig.project);
    QCOMPARE(commandCount(rig.json(rig.settingsFile()), FetchService::hookCommand(rig.script())), 1);
    // The newest backup, last by name, holds the settings as the first run wrote them.
    QCOMPARE(readAll(rig.folder + QStringLiteral("/.claude/") + rig.backups().last()), first);
    // The configuration keys projects by the folder's canonical path.
    const QString key = QFileInfo(rig.folder).canonicalFilePath();
    QCOMPARE(rig.json(rig.config())[QStringLiteral("projects")][key][QStringLiteral("name")].toString(),
             QStringLiteral("Garden, renamed"));

    Project other;
    other.id = *rig.store->addProject(QStringLiteral("Shed"), 1, QStringLiteral("leaf"));
    other.name = QStringLiteral("Shed");
    rig.service->connectCodeProject(other);
    const QJsonObject projects = rig.json(rig.config())[QStringLiteral("projects")].toObject();
    QCOMPARE(projects.size(), 1);
    // The folder's entry is replaced whole by the second project's id and name.
    QCOMPARE(projects[key].toObject(), (QJsonObject{{"id", uuidText(other.id)}, {"name", "Shed"}}));
    QCOMPARE(commandCount(rig.json(rig.settingsFile()), FetchService::hookCommand(rig.script())), 1);
}

// Under umask 0 every file and folder must still come out with exactly these modes, none writable
// by group or others.
void TestCodeHook::nothingItMakesIsWritableByOthers()
{
    // Under no umask, a hook script or a settings file others may write
    // would let any local account make the agent run its commands.
    const testsupport::Umask open{0};
    HookRig rig;
    rig.service->connectCodeProject(rig.project);
    QCOMPARE(rig.service->error(), std::nullopt);
    const QList<std::pair<QString, int>> expected{
        {rig.dir.path() + QStringLiteral("/Integration"), 0755}, {rig.script(), 0644},       {rig.config(), 0600},
        {rig.folder + QStringLiteral("/.claude"), 0755},         {rig.settingsFile(), 0644},
    };
    for (const auto &[path, mode] : expected)
        QVERIFY2(modeOf(path) == mode, qPrintable(QStringLiteral("%1: %2").arg(path).arg(modeOf(path), 0, 8)));
}

void TestCodeHook::hookAlreadyThereIsUpdatedNotAdded_data()
{
    // earlier is either the command as hookCommand builds it or the form without the || true tail.
    QTest::addColumn<QString>("form"); // how the earlier install wrote the command
    QTest::newRow("as Kesu writes it") << QStringLiteral("current");
    QTest::newRow("bare python3 command") << QStringLiteral("bare");
}

// A Kesu hook already in an entry, in either form, is rewritten in place beside the other hook
// instead of a new entry being added.
void TestCodeHook::hookAlreadyThereIsUpdatedNotAdded()
{
    QFETCH(QString, form);
    HookRig rig;
    const QString current = FetchService::hookCommand(rig.script());
    const QString earlier = form == u"bare" ? QStringLiteral("python3 '") + rig.script() + u'\'' : current;
    const QJsonObject other{{"type", "command"}, {"command", "echo other"}};
    const QJsonObject kesu{{"type", "command"}, {"command", earlier}, {"timeout", 4}};
    const QJsonArray stopBefore{QJsonObject{{"hooks", QJsonArray{other, kesu}}}};
    const QJsonObject previous{{"hooks", QJsonObject{{"Stop", stopBefore}}}};
    QVERIFY(writeAll(rig.settingsFile(), QJsonDocument(previous).toJson()));
    rig.service->connectCodeProject(rig.project);
    QCOMPARE(rig.service->error(), std::nullopt);

    const QJsonArray stop = rig.json(rig.settingsFile())[QStringLiteral("hooks")][QStringLiteral("Stop")].toArray();
    QCOMPARE(stop.size(), 1);
    const QJsonArray hooks = stop.at(0)[QStringLiteral("hooks")].toArray();
    QCOMPARE(hooks.size(), 2);
    QCOMPARE(hooks.at(0).toObject(), other);
    QCOMPARE(hooks.at(1).toObject(), (QJsonObject{{"type", "command"}, {"command", current}, {"timeout", 4}}));
}

// Other configuration members and projects are kept; the token matches the service's and the new
// project is keyed by the real folder, not the link.
void TestCodeHook::configuration()
{
    HookRig rig;
    QVERIFY(writeAll(rig.config(), R"({"kept":{"a":1},"projects":{"/elsewhere":{"id":"X","name":"Y"}}})"));
    // The folder chosen through a link: keyed by where it really is.
    const QString link = rig.work.path() + QStringLiteral("/link to app");
    QVERIFY(QFile::link(rig.folder, link));
    rig.picker.folderAnswer = link;
    rig.service->connectCodeProject(rig.project);
    QCOMPARE(rig.service->error(), std::nullopt);
    const QJsonObject config = rig.json(rig.config());
    QCOMPARE(config[QStringLiteral("kept")].toObject(), (QJsonObject{{"a", 1}}));
    QCOMPARE(config[QStringLiteral("token")].toString(), rig.service->pairingTokenForCode());
    const QJsonObject projects = config[QStringLiteral("projects")].toObject();
    QCOMPARE(projects.keys(), (QStringList{"/elsewhere", QFileInfo(rig.folder).canonicalFilePath()}));
    QVERIFY(QFileInfo::exists(rig.settingsFile()));
    // The alert names the folder by the link's name, as the user picked it.
    QCOMPARE(rig.alerts.shown.first().message, QStringLiteral("Let Kesu fetch reports from link to app?"));

    // A reset changes the token, not the file.
    const QByteArray written = readAll(rig.config());
    rig.service->resetPairing();
    QCOMPARE(readAll(rig.config()), written);

    // A list is no configuration: it becomes projects and token alone.
    QVERIFY(writeAll(rig.config(), "[1,2]"));
    rig.service->connectCodeProject(rig.project);
    QCOMPARE(rig.json(rig.config()).keys(), (QStringList{"projects", "token"}));
    QCOMPARE(rig.json(rig.config())[QStringLiteral("token")].toString(), rig.service->pairingTokenForCode());
}

// A data folder with quotes, $HOME and backticks in its name must reach python3 as a single
// literal argument.
void TestCodeHook::quoting()
{
    // A data folder whose name needs quoting for the shell.
    HookRig rig;
    const QString data = rig.work.path() + QStringLiteral("/it's a \"dir\" $HOME `x`");
    rig.service.reset();
    rig.store = std::make_unique<Store>(data);
    rig.make(false);
    rig.service->setCodeHookFacilities(&rig.picker, &rig.alerts);
    rig.service->connectCodeProject(rig.project);
    QCOMPARE(rig.service->error(), std::nullopt);
    const QString command = rig.json(rig.settingsFile())[QStringLiteral("hooks")][QStringLiteral("Stop")][0]
                                                        [QStringLiteral("hooks")][0][QStringLiteral("command")]
                                                            .toString();

    // A python3 that prints its arguments, one a line.
    const QString bin = rig.work.path() + QStringLiteral("/bin");
    // The fake python3 prints its argument count and then each argument, and exits 2 so the ||
    // true tail is put to the test.
    QVERIFY(writeAll(bin + QStringLiteral("/python3"), "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\"\nexit 2\n"));
    QVERIFY(QFile::setPermissions(bin + QStringLiteral("/python3"), QFileDevice::ExeOwner | QFileDevice::ReadOwner));
    QProcess sh;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), bin + u':' + env.value(QStringLiteral("PATH")));
    sh.setProcessEnvironment(env);
    sh.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    QVERIFY(sh.waitForFinished(10000));
    // One argument, the script path exactly as written, with nothing expanded by the shell.
    QCOMPARE(sh.readAllStandardOutput(), ("1\n" + data + "/Integration/kesu_hook.py\n").toUtf8());
    // python3's failure never reaches the agent.
    QCOMPARE(sh.exitCode(), 0);
}

void TestCodeHook::dataFolderSwappedDuringTheInstall_data()
{
    // write is the index of the atomic write at which the swap happens; 0 is the script, 1 the
    // configuration.
    QTest::addColumn<int>("write"); // the installer's write at which the data folder is swapped
    QTest::addColumn<bool>("installed");
    // The script, then the configuration; the agent's settings lie in the
    // project's folder. Once swapped, what is still to be written to the
    // data folder is withheld.
    QTest::newRow("at the script") << 0 << false;
    // Swapped at the configuration, the install still reports success.
    QTest::newRow("at the configuration") << 1 << true;
}

// The data folder exchanged with a copy of itself after the folder check,
// just before a file of the hook's is made: the file lands in Kesu's own
// folder, and the copy keeps every byte, with no temporary file left.
void TestCodeHook::dataFolderSwappedDuringTheInstall()
{
    QFETCH(int, write);
    QFETCH(bool, installed);
    HookRig rig;
    const QString decoy = rig.work.path() + QStringLiteral("/decoy");
    QVERIFY(writeAll(decoy + QStringLiteral("/Integration/kesu_hook.py"), "# someone else's"));
    QVERIFY(writeAll(decoy + QStringLiteral("/claude-code-config.json"), R"({"projects":{},"token":"theirs"})"));
    const auto decoyBefore = testsupport::folderContents(decoy);

    // The hook runs before each atomic write; counting writes picks the one at which the folders
    // are exchanged.
    int writes = 0;
    bool swapped = false;
    setAtomicWriteHook([&] {
        if (writes++ == write)
            swapped = testsupport::exchangeFolders(rig.dir.path(), decoy);
    });
    // The guard clears the hook even if a check below returns early.
    const auto unhook = qScopeGuard([] { setAtomicWriteHook({}); });
    // installCodeHook is called directly, skipping the picker and alerts.
    QCOMPARE(rig.service->installCodeHook(rig.project, rig.folder), installed);
    QVERIFY(swapped);
    // Cleared at once, so nothing that writes later can swap the folders again.
    setAtomicWriteHook({});

    // The folder now at the rig's path is the decoy, and its files are byte for byte what they
    // were.
    QCOMPARE(testsupport::folderContents(rig.dir.path()), decoyBefore);
    QCOMPARE(testsupport::temporariesIn(rig.dir.path()), QStringList());
    QCOMPARE(testsupport::temporariesIn(decoy), QStringList());
    // Kesu's own folder, now at the decoy's path, has what was written.
    QVERIFY(readAll(decoy + QStringLiteral("/Integration/kesu_hook.py")).startsWith("#!"));
    if (installed)
        QVERIFY(rig.json(decoy + QStringLiteral("/claude-code-config.json")).contains(QStringLiteral("token")));
    else
        QVERIFY2(rig.service->error()->contains(QStringLiteral("was moved or replaced")),
                 qPrintable(*rig.service->error()));
    // Swaps back so each folder is again at its own path.
    QVERIFY(testsupport::exchangeFolders(rig.dir.path(), decoy));
}

QTEST_GUILESS_MAIN(TestCodeHook)
#include "test_codehook.moc"
