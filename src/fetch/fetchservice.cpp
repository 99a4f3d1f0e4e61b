#include "fetch/fetchservice.h"

#include "fetch/fetchreceiver.h"
#include "journal/datafolder.h"
#include "journal/store.h"
#include "platform/credentialworker.h"
#include "platform/fileio.h"
#include "platform/pasteboard.h"
#include "platform/settings.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

namespace kesu {

namespace {

QString unkeptNote(const QString &description)
{
    return QStringLiteral("The pairing code could not be kept and will change when Kesu starts again: ") + description;
}

} // namespace

QString newPairingToken()
{
    QString token;
    for (int i = 0; i < 2; ++i)
        token += QUuid::createUuid().toString(QUuid::Id128).toUpper();
    return token;
}

FetchService::FetchService(Store &store, Settings &defaults, CredentialStore &credentials, bool autostart,
                           FetchReceiverOptions options, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_defaults(defaults)
    , m_options(options)
    , m_keyring(std::make_unique<CredentialWorker>(credentials))
{
    m_keyringWait.setSingleShot(true);
    m_keyringWait.setInterval(options.keyringWait);
    connect(&m_keyringWait, &QTimer::timeout, this,
            [this] { tokenForThisRun(QStringLiteral("The keyring did not answer.")); });
    m_enabled = defaults.flag(SettingKeys::fetchEnabled);
    if (const auto stored = defaults.texts(SettingKeys::fetchSources))
        m_sources = QSet<QString>(stored->cbegin(), stored->cend());
    loadInbox();
    if (m_enabled && autostart)
        startWhenPaired();
}

FetchService::~FetchService()
{
    stop();
}

void FetchService::preparePairing()
{
    if (m_pairing != Pairing::unasked)
        return;
    m_pairing = Pairing::asking;
    ++m_keyringCalls;
    m_keyring->read(this, [this](const CredentialStore::Lookup &lookup) {
        --m_keyringCalls;
        // Too late: the code of this run is given out already.
        if (!m_keyringWait.isActive())
            return;
        m_keyringWait.stop();
        tokenRead(lookup);
    });
    m_keyringWait.start();
}

void FetchService::whenPaired(std::function<void()> action)
{
    if (m_pairing == Pairing::known) {
        action();
        return;
    }
    m_waitingForToken.append(std::move(action));
    preparePairing();
}

void FetchService::tokenRead(const CredentialStore::Lookup &lookup)
{
    switch (lookup.status) {
    case CredentialStore::Status::found:
        m_token = lookup.secret;
        // A token left in the plain settings has no use any more.
        m_defaults.remove(SettingKeys::fetchPairingToken);
        paired();
        return;
    case CredentialStore::Status::locked:
        // The unlock prompt waits for the user, for as long as they like.
        ++m_keyringCalls;
        m_keyring->unlock(this, [this](const CredentialStore::Lookup &opened) {
            --m_keyringCalls;
            if (opened.status == CredentialStore::Status::locked)
                tokenForThisRun(QStringLiteral("The keyring stayed locked."));
            else
                tokenRead(opened);
        });
        return;
    case CredentialStore::Status::absent:
        m_token = m_defaults.text(SettingKeys::fetchPairingToken).value_or(newPairingToken());
        // Senders get to use the token only once the store has answered, so
        // that none is handed one that a store slow to answer replaces.
        keepToken([this] { paired(); });
        return;
    case CredentialStore::Status::failed:
        tokenForThisRun(lookup.description);
        return;
    }
}

// A store that could not be read may still hold a token the senders use:
// keep everything as it is and try again at the next start.
void FetchService::tokenForThisRun(const QString &description)
{
    const std::optional<QString> legacy = m_defaults.text(SettingKeys::fetchPairingToken);
    m_token = legacy ? *legacy : newPairingToken();
    if (!legacy)
        setPairingNote(unkeptNote(description));
    paired();
}

void FetchService::paired()
{
    m_pairing = Pairing::known;
    const auto waiting = std::exchange(m_waitingForToken, {});
    for (const auto &action : waiting)
        action();
}

// Stores the current token, then calls then.
void FetchService::keepToken(std::function<void()> then)
{
    ++m_keyringCalls;
    m_keyring->write(this, m_token,
                     [this, token = m_token, then = std::move(then)](const std::optional<QString> &refusal) {
                         --m_keyringCalls;
                         // A reset meanwhile made this answer moot; its own answer decides.
                         if (token == m_token)
                             tokenKept(refusal);
                         if (then)
                             then();
                     });
}

void FetchService::tokenKept(const std::optional<QString> &refusal)
{
    // The old key goes only once the token is safe elsewhere; removing it
    // first would leave every paired sender unpaired after a refusal.
    if (!refusal) {
        setPairingNote(std::nullopt);
        if (m_defaults.contains(SettingKeys::fetchPairingToken))
            m_defaults.remove(SettingKeys::fetchPairingToken);
    } else if (m_defaults.text(SettingKeys::fetchPairingToken) != m_token) {
        setPairingNote(unkeptNote(*refusal));
    }
}

void FetchService::setPairingNote(const std::optional<QString> &note)
{
    if (note == m_pairingNote)
        return;
    const std::optional<QString> old = std::exchange(m_pairingNote, note);
    if (note)
        setError(note);
    else if (m_error == old)
        setError(std::nullopt);
}

void FetchService::startWhenPaired()
{
    whenPaired([this] {
        // Switched off while the store was asked: nothing to start.
        if (m_enabled)
            start();
    });
}

QString FetchService::inboxPath() const
{
    return m_store.folder() + QLatin1Char('/') + DataFolder::fetchInbox;
}

void FetchService::loadInbox()
{
    // Without a data folder the path would be relative to wherever the
    // process runs; nothing can be kept then.
    if (m_store.folder().isEmpty()) {
        m_readOnly = true;
        return;
    }
    // Only one Kesu runs on a data folder: a temporary file beside the inbox
    // is what a write cut short by a crash left behind.
    m_store.removeLeftovers(DataFolder::fetchInbox);
    const QString path = inboxPath();
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return;
    QByteArray bytes;
    QString description;
    std::optional<QList<FetchedIdea>> ideas;
    if (readRegularFile(path, Links::follow, &bytes, &description))
        ideas = decodeInbox(bytes);
    if (!ideas) {
        m_readOnly = true;
        m_error = QStringLiteral("Fetched ideas could not be loaded. The original file is preserved.");
        return;
    }
    m_ideas = std::move(*ideas);
    m_seen.reserve(m_ideas.size());
    for (const FetchedIdea &idea : std::as_const(m_ideas))
        m_seen.insert(idea.id);
}

QStringList FetchService::sources() const
{
    QStringList list(m_sources.cbegin(), m_sources.cend());
    list.sort();
    return list;
}

void FetchService::setEnabled(bool on)
{
    const bool changed = m_enabled != on;
    m_enabled = on;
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
    m_defaults.setTexts(SettingKeys::fetchSources, sources());
    if (changed)
        Q_EMIT sourcesChanged();
}

void FetchService::copyPairingCode(std::function<void()> done)
{
    whenPaired([this, done = std::move(done)] {
        if (!m_pasteboard)
            return;
        m_pasteboard->setText(m_token);
        if (done)
            done();
    });
}

void FetchService::resetPairing(std::function<void()> done)
{
    whenPaired([this, done = std::move(done)] {
        // A store that refuses leaves the new token in use for this run.
        m_token = newPairingToken();
        keepToken();
        if (done)
            done();
    });
}

void FetchService::start()
{
    if (m_listener || m_readOnly)
        return;
    const quint64 generation = ++m_generation;
    QPointer<FetchService> self(this);
    auto report = [self, generation](const FetchListener::Report &report) {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [self, generation, report] {
                if (self)
                    self->listenerReported(generation, report);
            },
            Qt::QueuedConnection);
    };
    auto handler = [self](const FetchHTTPRequest &request, FetchRespond respond) {
        handle(self, request, std::move(respond));
    };
    m_listener = FetchListener::start(m_options.port, m_options.timeout, std::move(handler), std::move(report));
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
    if (report.ready) {
        m_port = report.port;
        setRunning(true);
        clearError();
        return;
    }
    m_listener->cancel();
    m_listener.reset();
    m_port = 0;
    setRunning(false);
    const bool started = report.failure != FetchListener::Report::Failure::start;
    setError((started ? QStringLiteral("Fetch could not listen locally: ") : QStringLiteral("Fetch could not start: ")) +
             report.description);
}

void FetchService::setRunning(bool running)
{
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

qsizetype FetchService::indexOf(const QString &id) const
{
    for (qsizetype i = 0; i < m_ideas.size(); ++i) {
        if (m_ideas.at(i).id == id)
            return i;
    }
    return -1;
}

} // namespace kesu
