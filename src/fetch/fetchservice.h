#pragma once

#include "fetch/codehook.h"
#include "fetch/fetchhttp.h"
#include "fetch/fetchinbox.h"
#include "fetch/fetchpairing.h"
#include "fetch/fetchreceiver.h"
#include "fetch/fetchrecords.h"
#include "journal/records.h"
#include "journal/referencedate.h"
#include "platform/credentialstore.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace kesu {

class Alerts;
class FilePicker;
class FetchListener;
class Pasteboard;
class Settings;
class Store;
class ThreadGate;

// Where the receiver listens, how long a connection may take to send its
// request, and how long the credential store may take to answer a lookup
// before Fetch goes on with a code of this run. Tests listen on port 0 (any
// free port) and may shorten the times; the program keeps the defaults.
struct FetchReceiverOptions
{
    quint16 port = 49273;
    std::chrono::milliseconds timeout{10000};
    std::chrono::milliseconds keyringWait{4000};
};

// Fetch: its settings (on or off, the allowed sources), the loopback
// receiver, and the routing and intake of what it receives; the front the
// page and the application hold. The pairing token (FetchPairing), the inbox
// of fetched excerpts (FetchInbox) and the coding agent's hook installer
// (CodeHookInstaller) are its parts, reached through it. Main thread only;
// the receiver's requests reach it through handler(), which hops here.
//
// An inbox file that cannot be read or decoded is never overwritten: the
// service turns read-only, refuses every delivery and never listens.
//
// The token is asked of the credential store only once it is needed (Fetch
// is on, or the user copies or resets the code or connects a project), and
// what needs it waits for its answer.
class FetchService : public QObject
{
    Q_OBJECT

public:
    // Reads fetchEnabled, fetchSources and the inbox; when enabled and
    // autostart are both true, asks for the pairing token (FetchPairing) and
    // starts listening once it is known. Never fails, never waits. A token
    // that will not outlive this run is said in error.
    FetchService(Store &store, Settings &defaults, CredentialStore &credentials, bool autostart = true,
                 FetchReceiverOptions options = {}, QObject *parent = nullptr);
    ~FetchService() override;

    // Every fetched excerpt in arrival order, whatever its state.
    const QList<FetchedIdea> &ideas() const { return m_inbox.ideas(); }
    bool running() const { return m_running; }
    const std::optional<QString> &error() const { return m_error; }
    bool enabled() const { return m_enabled; }
    // The allowed source ids, sorted.
    QStringList sources() const;
    // The last accepted delivery, also when it added nothing; never stored.
    std::optional<DateStamp> lastReceived() const { return m_lastReceived; }
    bool readOnly() const { return m_inbox.readOnly(); }
    // The port the receiver listens on while running, else 0.
    quint16 port() const { return m_port; }
    QString inboxPath() const { return m_inbox.path(); }

    // Turns Fetch on or off, stored at once; on starts the receiver (at most
    // one), off stops accepting at once. Connections already accepted go
    // on, and intake then refuses their payloads.
    void setEnabled(bool on);
    void setSource(const QString &id, bool allowed);

    // The pasteboard copyPairingCode() writes to; the caller's, and it must
    // outlive the service. Without one, copying does nothing.
    void setPasteboard(Pasteboard *pasteboard) { m_pasteboard = pasteboard; }
    // Copying, resetting and connecting a project wait for the token when it
    // is not known yet, and act once it is; `done` runs once the code was
    // copied, or replaced.
    void copyPairingCode(std::function<void()> done = {});
    // A new token from now on, stored in place of the old one; the receiver
    // keeps running.
    void resetPairing(std::function<void()> done = {});
    // Asks the credential store for the token, unless it was asked already.
    void preparePairing() { m_pairing.prepare(); }
    bool pairingKnown() const { return m_pairing.known(); }
    // The credential store has been asked or told something it has not
    // answered yet.
    bool keyringBusy() const { return m_pairing.keyringBusy(); }
    // For the coding agent's hook configuration; empty until known.
    QString pairingTokenForCode() const { return m_pairing.token(); }

    // The request handler of every connection: called on the network
    // thread, it moves the request to the main thread, decides it there and
    // answers once through respond. Every request is answered: 503 once the
    // service is gone, even when the handler outlives it.
    FetchHandler handler();
    // Routing and pairing of one request on the main thread: status and message.
    std::pair<int, QString> route(const FetchHTTPRequest &request);

    // Intake of one payload: the number of new records (possibly 0), or none
    // when it is refused. A failed inbox save refuses it and puts ideas back.
    std::optional<int> receive(const FetchPayload &payload);

    // Writes the whole inbox; true when the file holds ideas. Refused while
    // read-only. Clears error on success, sets "Could not save fetched
    // ideas: …" on failure.
    bool persist() { return m_inbox.persist(); }
    // Keeps a pending record as a journal entry (unless an entry with its id
    // exists already) and marks it accepted. True when the record is
    // accepted and saved; a failed inbox save keeps the entry and the
    // accepted state in memory and answers false.
    bool accept(const FetchedIdea &idea, const QString &text, Kind kind, const std::optional<QUuid> &projectID)
    {
        return m_inbox.accept(idea, text, kind, projectID);
    }
    // Sets a record aside; a failed save restores its earlier state.
    void dismiss(const FetchedIdea &idea) { m_inbox.dismiss(idea); }

    // ---- The coding agent's hook (CodeHookInstaller) ----
    // The folder panel and the alerts the installer shows; the caller's,
    // outliving the service. Without them connecting does nothing.
    void setCodeHookFacilities(FilePicker *picker, Alerts *alerts) { m_codeHook.setFacilities(picker, alerts); }
    // Where the hook script is copied from (":/kesu_hook.py", the script the
    // program carries).
    void setHookScript(const QString &path) { m_codeHook.setScript(path); }
    // Asks for the project's Claude Code folder and a confirmation, then
    // installs: the script into Integration/, the folder's project and the
    // token into claude-code-config.json (0600), and one Stop hook merged
    // into the folder's .claude/settings.local.json after a dated backup;
    // allows "claude-code" and confirms with an alert. Cancelling changes
    // nothing; a failure stops at once, leaves what was written and sets
    // error to "Could not connect Claude Code: …".
    void connectCodeProject(const Project &project) { m_codeHook.connectProject(project); }
    // The installation alone, for a chosen folder, once the token is known;
    // false on failure.
    bool installCodeHook(const Project &project, const QString &folder) { return m_codeHook.install(project, folder); }
    // The hook's command for a script path: the path single-quoted for sh,
    // and a failure of python3 never reported to the agent.
    static QString hookCommand(const QString &scriptPath) { return CodeHookInstaller::hookCommand(scriptPath); }

Q_SIGNALS:
    void ideasChanged();
    void runningChanged();
    void errorChanged();
    void enabledChanged();
    void sourcesChanged();
    void lastReceivedChanged();

private:
    void pairingNoteChanged(const std::optional<QString> &note, const std::optional<QString> &old);
    void startWhenPaired();
    void start();
    void stop();
    void listenerReported(quint64 generation, const FetchListener::Report &report);
    void setRunning(bool running);
    void setError(const std::optional<QString> &error);
    // A success clears error down to what still holds: the note that the
    // pairing code will not outlive this run.
    void clearError() { setError(m_pairing.note()); }

    Store &m_store;
    Settings &m_defaults;
    Pasteboard *m_pasteboard = nullptr;
    FetchReceiverOptions m_options;

    bool m_running = false;
    std::optional<QString> m_error;
    bool m_enabled = false;
    QSet<QString> m_sources;
    std::optional<DateStamp> m_lastReceived;

    FetchPairing m_pairing;
    FetchInbox m_inbox;
    CodeHookInstaller m_codeHook;

    // Brings the listener's reports and the requests here; closed when the
    // service goes.
    std::shared_ptr<ThreadGate> m_gate;
    std::shared_ptr<FetchListener> m_listener;
    // Tells reports of the current listener from late ones of a replaced one.
    quint64 m_generation = 0;
    quint16 m_port = 0;
};

} // namespace kesu
