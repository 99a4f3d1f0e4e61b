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
// the worker.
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
    void post(Job job);
    void run(std::stop_token stop);

    CredentialStore &m_store;
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::deque<Job> m_jobs;
    // Last, so that it starts once the rest is ready.
    std::jthread m_thread;
};

} // namespace kesu
