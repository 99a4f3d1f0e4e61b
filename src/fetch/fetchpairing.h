#pragma once

#include "platform/credentialstore.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kesu {

class CredentialWorker;
class Settings;
class ThreadGate;

// The pairing token senders must present, kept in the credential store.
//
// The store may keep the caller waiting on an unlock prompt for as long as
// the user likes: it is asked on a thread of its own, only once the token is
// needed, and what needs the token waits for its answer (whenKnown). A store
// that does not answer its lookup at all is waited for keyringWait only.
//
// When the store holds no token, one under the settings key
// fetchPairingToken is taken over as it is (else a new one is made), stored,
// and the key removed once the store has accepted it; the token counts as
// known once the store has answered. When the store cannot be read (it
// fails, stays locked or does not answer in time), that token or a new one
// serves this run only and nothing is stored or removed. A token that will
// not outlive this run is said in the note. Main thread only.
class FetchPairing : public QObject
{
public:
    // Told the note whenever it changes, with the note it replaces.
    using NoteChanged = std::function<void(const std::optional<QString> &note, const std::optional<QString> &old)>;

    FetchPairing(Settings &defaults, CredentialStore &credentials, std::chrono::milliseconds keyringWait,
                 NoteChanged noteChanged);
    ~FetchPairing() override;

    // Asks the credential store for the token, unless it was asked already.
    void prepare();
    // Runs action now when the token is known, else once it is, in the
    // order asked.
    void whenKnown(std::function<void()> action);
    // A new token from now on, stored in place of the old one; done runs
    // once it is in use.
    void reset(std::function<void()> done = {});

    bool known() const { return m_state == State::known; }
    // The credential store has been asked or told something it has not
    // answered yet.
    bool keyringBusy() const { return m_keyringCalls > 0; }
    // Empty until known.
    const QString &token() const { return m_token; }
    // The store's words when the token will change at the next start.
    const std::optional<QString> &note() const { return m_note; }
    // Whether an Authorization header value presents the token; never while
    // it is not known. Takes as long whatever part of a guess was right.
    bool authorizes(const QString &authorization) const;

private:
    enum class State { unasked, asking, known };

    void tokenRead(const CredentialStore::Lookup &lookup);
    void tokenForThisRun(const QString &description);
    void paired();
    void keepToken(std::function<void()> then = {});
    void tokenKept(const std::optional<QString> &refusal);
    void setNote(const std::optional<QString> &note);

    Settings &m_defaults;
    NoteChanged m_noteChanged;
    QString m_token;
    State m_state = State::unasked;
    // What waits for the token, in the order asked.
    QList<std::function<void()>> m_waiting;
    std::optional<QString> m_note;
    int m_keyringCalls = 0;
    // Brings the keyring's answers here; closed when the pairing goes.
    std::shared_ptr<ThreadGate> m_answers;
    std::unique_ptr<CredentialWorker> m_keyring;
    QTimer m_keyringWait;
};

// 64 upper-case hexadecimal digits from two random UUIDs.
QString newPairingToken();

} // namespace kesu
