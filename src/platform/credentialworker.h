#pragma once

#include "platform/credentialstore.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace kesu {

class ThreadGate;

// Asks a credential store on a thread of its own, one call after another in
// the order asked, so that a keyring that shows an unlock prompt or does not
// answer never holds up the caller. Each answer comes back through the gate
// the worker is given, on its opener's thread; once the opener has closed
// it, answers are dropped. The thread starts with the first call; while the
// system gives none, each call is answered (through the gate too) as a
// failure saying so (asking on the caller's thread could freeze it on a
// prompt), and the next call tries again.
class CredentialWorker
{
public:
    using LookupDone = std::function<void(const CredentialStore::Lookup &)>;

    CredentialWorker(CredentialStore &store, std::shared_ptr<ThreadGate> answers);
    // Drops the calls not yet made, tells the one in progress to give up,
    // and waits for it. Calls other workers make of the same store go on.
    ~CredentialWorker();
    CredentialWorker(const CredentialWorker &) = delete;
    CredentialWorker &operator=(const CredentialWorker &) = delete;

    void read(LookupDone done);
    void unlock(LookupDone done);
    // done gets the store's description of a refusal, or none when it kept the secret.
    void write(const QString &secret, std::function<void(const std::optional<QString> &)> done);

private:
    using Job = std::function<void(std::stop_token)>;
    // Answers a call that no thread could be started for.
    using Refuse = std::function<void(const QString &why)>;
    void post(Job job, Refuse refuse);
    void run(std::stop_token stop);

    CredentialStore &m_store;
    std::shared_ptr<ThreadGate> m_answers;
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::deque<Job> m_jobs;
    std::optional<std::jthread> m_thread;
};

} // namespace kesu
