#include "fetch/fetchpairing.h"

#include "platform/credentialworker.h"
#include "platform/settings.h"
#include "platform/threadgate.h"

#include <QByteArrayView>
#include <QUuid>

#include <algorithm>
#include <utility>

namespace kesu {

namespace {

QString unkeptNote(const QString &description)
{
    return QStringLiteral("The pairing code could not be kept and will change when Kesu starts again: ") + description;
}

// Compares every byte whatever the first difference, so the time taken
// tells nothing about how much of a guessed token was right.
bool sameSecret(QByteArrayView a, QByteArrayView b)
{
    const qsizetype n = std::max(a.size(), b.size());
    unsigned difference = a.size() == b.size() ? 0 : 1;
    for (qsizetype i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : 0);
        const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : 0);
        difference |= unsigned(x ^ y);
    }
    return difference == 0;
}

} // namespace

QString newPairingToken()
{
    QString token;
    for (int i = 0; i < 2; ++i)
        token += QUuid::createUuid().toString(QUuid::Id128).toUpper();
    return token;
}

FetchPairing::FetchPairing(Settings &defaults, CredentialStore &credentials, std::chrono::milliseconds keyringWait,
                           NoteChanged noteChanged)
    : m_defaults(defaults)
    , m_noteChanged(std::move(noteChanged))
    , m_answers(ThreadGate::create(this))
    , m_keyring(std::make_unique<CredentialWorker>(credentials, m_answers))
{
    m_keyringWait.setSingleShot(true);
    m_keyringWait.setInterval(keyringWait);
    connect(&m_keyringWait, &QTimer::timeout, this,
            [this] { tokenForThisRun(QStringLiteral("The keyring did not answer.")); });
}

FetchPairing::~FetchPairing()
{
    m_answers->close();
}

void FetchPairing::prepare()
{
    if (m_state != State::unasked)
        return;
    m_state = State::asking;
    ++m_keyringCalls;
    m_keyring->read([this](const CredentialStore::Lookup &lookup) {
        --m_keyringCalls;
        // Too late: the code of this run is given out already.
        if (!m_keyringWait.isActive())
            return;
        m_keyringWait.stop();
        tokenRead(lookup);
    });
    m_keyringWait.start();
}

void FetchPairing::whenKnown(std::function<void()> action)
{
    if (m_state == State::known) {
        action();
        return;
    }
    m_waiting.append(std::move(action));
    prepare();
}

void FetchPairing::reset(std::function<void()> done)
{
    whenKnown([this, done = std::move(done)] {
        // A store that refuses leaves the new token in use for this run.
        m_token = newPairingToken();
        keepToken();
        if (done)
            done();
    });
}

bool FetchPairing::authorizes(const QString &authorization) const
{
    return known() && sameSecret(authorization.toUtf8(), (QStringLiteral("Bearer ") + m_token).toUtf8());
}

void FetchPairing::tokenRead(const CredentialStore::Lookup &lookup)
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
        m_keyring->unlock([this](const CredentialStore::Lookup &opened) {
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
void FetchPairing::tokenForThisRun(const QString &description)
{
    const std::optional<QString> legacy = m_defaults.text(SettingKeys::fetchPairingToken);
    m_token = legacy ? *legacy : newPairingToken();
    if (!legacy)
        setNote(unkeptNote(description));
    paired();
}

void FetchPairing::paired()
{
    m_state = State::known;
    const auto waiting = std::exchange(m_waiting, {});
    for (const auto &action : waiting)
        action();
}

// Stores the current token, then calls then.
void FetchPairing::keepToken(std::function<void()> then)
{
    ++m_keyringCalls;
    m_keyring->write(m_token, [this, token = m_token, then = std::move(then)](const std::optional<QString> &refusal) {
        --m_keyringCalls;
        // A reset meanwhile made this answer moot; its own answer decides.
        if (token == m_token)
            tokenKept(refusal);
        if (then)
            then();
    });
}

void FetchPairing::tokenKept(const std::optional<QString> &refusal)
{
    // The old key goes only once the token is safe elsewhere; removing it
    // first would leave every paired sender unpaired after a refusal.
    if (!refusal) {
        setNote(std::nullopt);
        if (m_defaults.contains(SettingKeys::fetchPairingToken))
            m_defaults.remove(SettingKeys::fetchPairingToken);
    } else if (m_defaults.text(SettingKeys::fetchPairingToken) != m_token) {
        setNote(unkeptNote(*refusal));
    }
}

void FetchPairing::setNote(const std::optional<QString> &note)
{
    if (note == m_note)
        return;
    const std::optional<QString> old = std::exchange(m_note, note);
    if (m_noteChanged)
        m_noteChanged(m_note, old);
}

} // namespace kesu
