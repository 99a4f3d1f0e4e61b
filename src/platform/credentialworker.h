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
    explicit CredentialWorker(CredentialStore &store);
    // Drops the calls not yet made, asks the store to give up the one in
    // progress, and waits for it.
    ~CredentialWorker();
    CredentialWorker(const CredentialWorker &) = delete;
    CredentialWorker &operator=(const CredentialWorker &) = delete;

    void read(QObject *context, std::function<void(const CredentialStore::Lookup &)> done);
    // done gets the store's description of a refusal, or none when it kept the secret.
    void write(QObject *context, const QString &secret, std::function<void(const std::optional<QString> &)> done);

private:
    void post(std::function<void()> job);
    void run();

    CredentialStore &m_store;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace kesu
