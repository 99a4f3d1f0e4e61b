#pragma once

#include "platform/credentialstore.h"

#include <QObject>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace kesu {

// Asks a credential store on a thread of its own, one call after another in
// the order asked, so that a keyring that shows an unlock prompt or does not
// answer never holds up the caller. Each answer arrives on the thread of its
// context object, through that thread's event loop; the context must outlive
// the worker. The thread starts with the first call; while the system gives
// none, each call is answered at once as a failure saying so (asking on the
// caller's thread could freeze it on a prompt), and the next call tries again.
class CredentialWorker
{
public:
    using LookupDone = std::function<void(const CredentialStore::Lookup &)>;

    explicit CredentialWorker(CredentialStore &store);
    // Drops the calls not yet made, tells the one in progress to give up,
    // and waits for it. Calls other workers make of the same store go on.
    ~CredentialWorker();
    CredentialWorker(const CredentialWorker &) = delete;
    CredentialWorker &operator=(const CredentialWorker &) = delete;

    void read(QObject *context, LookupDone done);
    void unlock(QObject *context, LookupDone done);
    // done gets the store's description of a refusal, or none when it kept the secret.
    void write(QObject *context, const QString &secret, std::function<void(const std::optional<QString> &)> done);

private:
    using Job = std::function<void(std::stop_token)>;
    // Answers a call that no thread could be started for.
    using Refuse = std::function<void(const QString &why)>;
    void post(Job job, Refuse refuse);
    void run(std::stop_token stop);

    CredentialStore &m_store;
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::deque<Job> m_jobs;
    std::optional<std::jthread> m_thread;
};

} // namespace kesu
