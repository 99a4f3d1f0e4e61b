#pragma once

#include "journal/records.h"

#include <QString>

#include <functional>
#include <optional>

namespace kesu {

class Alerts;
class FilePicker;
class Store;

// Connects a project's Claude Code folder to Fetch: the hook script, its
// configuration and one Stop hook in the agent's settings. Main thread only.
class CodeHookInstaller
{
public:
    struct Hooks
    {
        // Runs the action once the pairing token is known.
        std::function<void(std::function<void()>)> whenPaired;
        // The pairing token, once known.
        std::function<QString()> token;
        // Told after an installation: its failure in words, or none when it
        // succeeded.
        std::function<void(const std::optional<QString> &failure)> installed;
    };

    CodeHookInstaller(Store &store, Hooks hooks);

    // The folder panel and the alerts the installer shows; the caller's,
    // outliving the installer. Without them connecting does nothing.
    void setFacilities(FilePicker *picker, Alerts *alerts)
    {
        m_picker = picker;
        m_alerts = alerts;
    }
    // Where the hook script is copied from (":/kesu_hook.py", the script the
    // program carries).
    void setScript(const QString &path) { m_script = path; }

    // Asks for the project's Claude Code folder and a confirmation, then
    // installs (see install), and confirms with an alert. Cancelling changes
    // nothing.
    void connectProject(const Project &project);
    // The installation alone, for a chosen folder, once the token is known:
    // the script into Integration/, the folder's project and the token into
    // claude-code-config.json (0600), and one Stop hook merged into the
    // folder's .claude/settings.local.json after a dated backup. A failure
    // stops at once, leaves what was written and answers false.
    bool install(const Project &project, const QString &folder);
    // The hook's command for a script path: the path single-quoted for sh,
    // and a failure of python3 never reported to the agent.
    static QString hookCommand(const QString &scriptPath);

private:
    void connectProjectNow(const Project &project);

    Store &m_store;
    Hooks m_hooks;
    FilePicker *m_picker = nullptr;
    Alerts *m_alerts = nullptr;
    QString m_script = QStringLiteral(":/kesu_hook.py");
};

} // namespace kesu
