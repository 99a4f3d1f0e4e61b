#include "fetch/codehook.h"

#include "journal/store.h"
#include "journal/uuidtext.h"
#include "platform/alerts.h"
#include "platform/fileio.h"
#include "platform/filepicker.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <sys/stat.h>

namespace kesu {

namespace {

constexpr qint64 maxSettingsSize = 4 * 1024 * 1024;

struct Failure
{
    QString description;
};

bool exists(const QString &path)
{
    struct stat info
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// The permission bits of the file at the path itself (a link is not
// followed); owner-only when it cannot be read.
mode_t permissionsOf(const QString &path)
{
    struct stat info
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0600;
}

void makeFoldersOrFail(const QString &path)
{
    QString description;
    if (!kesu::makeFolders(path, &description))
        throw Failure{description};
}

void write(const QString &path, const QByteArray &bytes, const AtomicWrite &options = {})
{
    QString description;
    if (!writeFileAtomically(path, bytes, &description, options))
        throw Failure{
            QStringLiteral("The file “%1” couldn’t be saved (%2).").arg(QFileInfo(path).fileName(), description)};
}

// A file of the data folder, written through the folder the store holds.
void writeData(const Store &store, const QString &subfolder, const QString &name, const QByteArray &bytes,
               std::optional<mode_t> mode = std::nullopt)
{
    QString description;
    switch (store.writeFile(subfolder, name, bytes, &description, mode)) {
    case Store::Saved::written:
        return;
    case Store::Saved::withheld:
        throw Failure{description};
    case Store::Saved::failed:
        break;
    }
    throw Failure{QStringLiteral("The file “%1” couldn’t be saved (%2).").arg(name, description)};
}

// A JSON object, an array read as an empty object, anything else a failure.
QJsonObject parseObject(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !(doc.isObject() || doc.isArray()))
        throw Failure{QStringLiteral("The data couldn’t be read because it isn’t in the correct format.")};
    return doc.isObject() ? doc.object() : QJsonObject();
}

QByteArray read(const QString &path, Links links, std::optional<qint64> maxSize = std::nullopt)
{
    QByteArray bytes;
    QString description;
    if (!readRegularFile(path, links, &bytes, &description, maxSize))
        throw Failure{description};
    return bytes;
}

// QJsonObject keeps its keys sorted, so the indented form is sorted too.
QByteArray pretty(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

bool allObjects(const QJsonArray &array)
{
    return std::all_of(array.cbegin(), array.cend(), [](const QJsonValue &v) { return v.isObject(); });
}

// "python3 '<script>'", the script's path quoted for the shell.
QString scriptCommand(const QString &scriptPath)
{
    QString quoted = scriptPath;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return QStringLiteral("python3 '") + quoted + u'\'';
}

// Points every hook that runs the script, in the current form or in the
// bare form that other installs of the hook write, at the current command.
// False when none does.
bool updateHook(QJsonArray &stop, const QString &scriptPath)
{
    const QString command = CodeHookInstaller::hookCommand(scriptPath);
    const QString bare = scriptCommand(scriptPath);
    bool found = false;
    for (auto entry = stop.begin(); entry != stop.end(); ++entry) {
        QJsonObject entryObject = entry->toObject();
        const QJsonValue hooksValue = entryObject.value(QStringLiteral("hooks"));
        if (!hooksValue.isArray() || !allObjects(hooksValue.toArray()))
            continue;
        QJsonArray hooks = hooksValue.toArray();
        bool changed = false;
        for (auto hook = hooks.begin(); hook != hooks.end(); ++hook) {
            QJsonObject hookObject = hook->toObject();
            const QJsonValue text = hookObject.value(QStringLiteral("command"));
            if (!text.isString() || (text.toString() != command && text.toString() != bare))
                continue;
            found = true;
            if (text.toString() == command)
                continue;
            hookObject.insert(QStringLiteral("command"), command);
            *hook = hookObject;
            changed = true;
        }
        if (changed) {
            entryObject.insert(QStringLiteral("hooks"), hooks);
            *entry = entryObject;
        }
    }
    return found;
}

} // namespace

QString CodeHookInstaller::hookCommand(const QString &scriptPath)
{
    // python3 exits 2 when the script is gone (a moved data folder, settings
    // shared through git), and a Stop hook's exit 2 blocks the agent.
    return scriptCommand(scriptPath) + QStringLiteral(" || true");
}

CodeHookInstaller::CodeHookInstaller(Store &store, Hooks hooks)
    : m_store(store)
    , m_hooks(std::move(hooks))
{
}

void CodeHookInstaller::connectProject(const Project &project)
{
    if (!m_picker || !m_alerts)
        return;
    // The configuration carries the token, and a keyring prompt should not
    // meet the folder panel halfway: first the token, then the questions.
    m_hooks.whenPaired([this, project] { connectProjectNow(project); });
}

void CodeHookInstaller::connectProjectNow(const Project &project)
{
    const auto folder =
        m_picker->openFolder(QStringLiteral("Choose the Claude Code folder for ") + project.name + QStringLiteral("."));
    if (!folder || folder->isEmpty())
        return;
    const Alert confirmation{
        QStringLiteral("Let Kesu fetch reports from ") + QFileInfo(QDir::cleanPath(*folder)).fileName() +
            QStringLiteral("?"),
        QStringLiteral("Adds a project-local Claude Code Stop hook. Only Claude’s final response is delivered locally "
                       "to Kesu for review. No transcript or source files are read. Existing hooks are preserved. "
                       "Python 3 is required."),
        {QStringLiteral("Connect project"), QStringLiteral("Cancel")}};
    if (m_alerts->run(confirmation) != 0)
        return;
    if (!install(project, *folder))
        return;
    m_alerts->run({QStringLiteral("Project connected"),
                   QStringLiteral("Open or restart Claude Code in this folder. Enable Fetch in Kesu to receive final "
                                  "response excerpts. Reports arrive as drafts, never as verified completed work."),
                   {QStringLiteral("OK")}});
}

bool CodeHookInstaller::install(const Project &project, const QString &folder)
{
    const QString data = m_store.folder();
    const QString integrationName = QStringLiteral("Integration");
    const QString scriptName = QStringLiteral("kesu_hook.py");
    const QString configName = QStringLiteral("claude-code-config.json");
    const QString script = data + u'/' + integrationName + u'/' + scriptName;
    const QString configPath = data + u'/' + configName;
    const QString claude = folder + QStringLiteral("/.claude");
    const QString settingsPath = claude + QStringLiteral("/settings.local.json");
    try {
        if (data.isEmpty())
            throw Failure{QStringLiteral("No folder for application data is available.")};
        if (auto replaced = m_store.folderReplaced())
            throw Failure{*replaced};
        QFile resource(m_script);
        if (!resource.open(QIODevice::ReadOnly))
            throw Failure{QStringLiteral("The file “kesu_hook.py” couldn’t be opened because there is no such file.")};
        const QByteArray scriptBytes = resource.readAll();
        writeData(m_store, integrationName, scriptName, scriptBytes);

        QJsonObject config = exists(configPath) ? parseObject(read(configPath, Links::follow)) : QJsonObject();
        QJsonObject projects = config.value(QStringLiteral("projects")).toObject();
        QString resolved = QFileInfo(folder).canonicalFilePath();
        if (resolved.isEmpty())
            resolved = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
        projects.insert(resolved, QJsonObject{{QStringLiteral("id"), uuidText(project.id)},
                                              {QStringLiteral("name"), project.name}});
        config.insert(QStringLiteral("projects"), projects);
        config.insert(QStringLiteral("token"), m_hooks.token());

        makeFoldersOrFail(claude);
        // The agent's file lies in someone else's folder: a link there is
        // refused, not followed, and a FIFO or device is refused by its type
        // before it is opened, so nothing here can block.
        std::optional<QByteArray> previous;
        mode_t previousMode = 0600;
        if (exists(settingsPath)) {
            previous = read(settingsPath, Links::refuse, maxSettingsSize);
            // The copy is as private as the original, and never writable
            // by others even when the original was.
            previousMode = permissionsOf(settingsPath) & ~mode_t(022);
        }
        QJsonObject settings = previous ? parseObject(*previous) : QJsonObject();
        QJsonObject hooks = settings.value(QStringLiteral("hooks")).toObject();
        const QJsonValue stopValue = hooks.value(QStringLiteral("Stop"));
        QJsonArray stop = stopValue.isArray() && allObjects(stopValue.toArray()) ? stopValue.toArray() : QJsonArray();
        if (!updateHook(stop, script)) {
            stop.append(QJsonObject{
                {QStringLiteral("hooks"), QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("command")},
                                                                 {QStringLiteral("command"), hookCommand(script)},
                                                                 {QStringLiteral("timeout"), 4}}}}});
        }
        hooks.insert(QStringLiteral("Stop"), stop);
        settings.insert(QStringLiteral("hooks"), hooks);
        const QByteArray settingsBytes = pretty(settings);

        if (previous) {
            const QString backup = claude + QStringLiteral("/settings.local.before-kesu-%1.json")
                                                .arg(dateTimeFrom(m_store.now()).toSecsSinceEpoch());
            // The agent's settings may hold keys: the copy is private from
            // its first byte on.
            write(backup, *previous, {Links::refuse, previousMode});
        }
        // The token inside: private from the first byte on.
        writeData(m_store, {}, configName, pretty(config), mode_t(0600));
        write(settingsPath, settingsBytes, {Links::refuse, std::nullopt});
    } catch (const Failure &failure) {
        m_hooks.installed(failure.description);
        return false;
    }
    m_hooks.installed(std::nullopt);
    return true;
}

} // namespace kesu
