/*
 * Ties FetchService to its three parts and to the loopback listener. The constructor gives the
 * pairing, inbox and hook parts callbacks that feed one shared error text and the service's
 * signals, then reads the settings and the inbox. The listener starts only once the pairing token
 * is known and Fetch is still on, and stops at once when Fetch is switched off. Listener reports
 * arrive from another thread through the ThreadGate, tagged with a generation so that reports of a
 * stopped or replaced listener are dropped. Every setter emits its signal only on a real change.
 */
#include "fetch/fetchservice.h"

#include "fetch/fetchreceiver.h"
#include "journal/store.h"
#include "platform/pasteboard.h"
#include "platform/settings.h"
#include "platform/threadgate.h"

namespace kesu {

FetchService::FetchService(Store &store, Settings &defaults, CredentialStore &credentials, bool autostart,
                           FetchReceiverOptions options, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_defaults(defaults)
    , m_options(options)
    , m_pairing(defaults, credentials, options.keyringWait,
                [this](const std::optional<QString> &note, const std::optional<QString> &old) {
                    pairingNoteChanged(note, old);
                })
    , m_inbox(store, {[this](const std::optional<QString> &failure) {
                          // A failed inbox save sets the error; a later successful one clears it
                          // back to the pairing note.
                          if (failure)
                              setError(QStringLiteral("Could not save fetched ideas: ") + *failure);
                          else
                              clearError();
                      },
                      [this] { Q_EMIT ideasChanged(); }})
    , m_codeHook(store, {[this](std::function<void()> action) { m_pairing.whenKnown(std::move(action)); },
                         [this] { return m_pairing.token(); },
                         [this](const std::optional<QString> &failure) {
                             if (failure) {
                                 setError(QStringLiteral("Could not connect Claude Code: ") + *failure);
                                 return;
                             }
                             // A successful install allows the "claude-code" source, which
                             // setSource also stores in settings.
                             setSource(QStringLiteral("claude-code"), true);
                             clearError();
                         }})
    , m_gate(ThreadGate::create(this))
{
    m_enabled = defaults.flag(SettingKeys::fetchEnabled);
    // Without a stored list the allowed sources stay empty.
    if (const auto stored = defaults.texts(SettingKeys::fetchSources))
        m_sources = QSet<QString>(stored->cbegin(), stored->cend());
    // The load outcome becomes the first error, set directly without errorChanged, since nothing
    // can be connected during construction.
    m_error = m_inbox.load();
    if (m_enabled && autostart)
        startWhenPaired();
}

FetchService::~FetchService()
{
    // The gate is closed before stop, so no report posted from here on reaches this object.
    m_gate->close();
    stop();
}

void FetchService::pairingNoteChanged(const std::optional<QString> &note, const std::optional<QString> &old)
{
    // A new note always replaces the error. A cleared note clears the error only while it still
    // shows the old note, so an inbox save failure set in between survives.
    if (note)
        setError(note);
    else if (m_error == old)
        setError(std::nullopt);
}

void FetchService::startWhenPaired()
{
    m_pairing.whenKnown([this] {
        // Switched off while the store was asked: nothing to start.
        if (m_enabled)
            start();
    });
}

QStringList FetchService::sources() const
{
    // A QSet has no stable order, so the list is sorted for settings and display.
    QStringList list(m_sources.cbegin(), m_sources.cend());
    list.sort();
    return list;
}

void FetchService::setEnabled(bool on)
{
    const bool changed = m_enabled != on;
    m_enabled = on;
    // Stored even when unchanged. Each "on" asks to start again, and start ignores the call while
    // a listener exists.
    m_defaults.setFlag(SettingKeys::fetchEnabled, on);
    if (changed)
        Q_EMIT enabledChanged();
    if (on)
        startWhenPaired();
    else
        stop();
}

void FetchService::setSource(const QString &id, bool allowed)
{
    const bool changed = allowed ? !m_sources.contains(id) : m_sources.contains(id);
    if (allowed)
        m_sources.insert(id);
    else
        m_sources.remove(id);
    // The whole sorted list is written each time, not just the change.
    m_defaults.setTexts(SettingKeys::fetchSources, sources());
    if (changed)
        Q_EMIT sourcesChanged();
}

void FetchService::copyPairingCode(std::function<void()> done)
{
    m_pairing.whenKnown([this, done = std::move(done)] {
        // Without a pasteboard, done is never called.
        if (!m_pasteboard)
            return;
        m_pasteboard->setText(m_pairing.token());
        if (done)
            done();
    });
}

void FetchService::resetPairing(std::function<void()> done)
{
    m_pairing.reset(std::move(done));
}

void FetchService::start()
{
    // Holds to at most one listener, and a read-only inbox never listens.
    if (m_listener || m_inbox.readOnly())
        return;
    // Each start gets a new generation. The report callback holds the gate by shared pointer, so
    // it stays usable on the network thread after the service is gone.
    const quint64 generation = ++m_generation;
    auto report = [this, gate = m_gate, generation](const FetchListener::Report &report) {
        gate->post([this, generation, report] { listenerReported(generation, report); });
    };
    m_listener = FetchListener::start(m_options.port, m_options.timeout, handler(), std::move(report));
}

void FetchService::stop()
{
    if (m_listener) {
        m_listener->cancel();
        m_listener.reset();
    }
    m_port = 0;
    setRunning(false);
}

void FetchService::listenerReported(quint64 generation, const FetchListener::Report &report)
{
    // A listener that was stopped or replaced has no say any more.
    if (!m_listener || generation != m_generation)
        return;
    // A ready report records the port the listener actually got, which matters when the options
    // ask for port 0.
    if (report.ready) {
        m_port = report.port;
        setRunning(true);
        clearError();
        return;
    }
    // Any report other than ready tears the listener down. Fetch stays enabled but not running,
    // and nothing here retries.
    m_listener->cancel();
    m_listener.reset();
    m_port = 0;
    setRunning(false);
    // Only Failure::start reads "could not start"; every other failure reads "could not listen
    // locally".
    const bool started = report.failure != FetchListener::Report::Failure::start;
    setError((started ? QStringLiteral("Fetch could not listen locally: ") : QStringLiteral("Fetch could not start: ")) +
             report.description);
}

void FetchService::setRunning(bool running)
{
    // Both setters compare first, so repeated calls emit nothing.
    if (m_running == running)
        return;
    m_running = running;
    Q_EMIT runningChanged();
}

void FetchService::setError(const std::optional<QString> &error)
{
    if (m_error == error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}

} // namespace kesu
