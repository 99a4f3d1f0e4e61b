/*
 * Runs credential store calls as queued jobs on one background thread and sends each result back
 * through the answer gate. post starts the thread when needed and queues jobs under the mutex, and
 * run takes them in order, passing each the stop token. When no thread starts, the request's
 * refusal callback answers it with a failure built from the system's reason.
 */
#include "platform/credentialworker.h"

#include "platform/threadgate.h"

namespace kesu {

namespace {

QString noThread(const QString &why)
{
    return QStringLiteral("Kesu could not start a thread to ask the keyring (%1).").arg(why);
}

// Hands the result to the gate, which runs done on its own side rather than on the worker thread.
template <typename Answer> void answer(ThreadGate &gate, std::function<void(const Answer &)> done, Answer value)
{
    gate.post([done = std::move(done), value = std::move(value)] { done(value); });
}

} // namespace

CredentialWorker::CredentialWorker(CredentialStore &store, std::shared_ptr<ThreadGate> answers)
    : m_store(store)
    , m_answers(std::move(answers))
{
}

CredentialWorker::~CredentialWorker()
{
    {
        // Emptying the queue first means run finds nothing left after the current job, so only
        // that job delays the join.
        const std::lock_guard lock(m_mutex);
        m_jobs.clear();
    }
    // A prompt nobody answers, or a keyring that never does, would otherwise
    // keep the process from ending.
    if (m_thread) {
        m_thread->request_stop();
        m_thread->join();
    }
}

void CredentialWorker::read(LookupDone done)
{
    post([this, done](std::stop_token stop) { answer(*m_answers, done, m_store.read(stop)); },
         [this, done](const QString &why) {
             answer(*m_answers, done, CredentialStore::Lookup{CredentialStore::Status::failed, {}, noThread(why)});
         });
}

void CredentialWorker::unlock(LookupDone done)
{
    post([this, done](std::stop_token stop) { answer(*m_answers, done, m_store.unlock(stop)); },
         [this, done](const QString &why) {
             answer(*m_answers, done, CredentialStore::Lookup{CredentialStore::Status::failed, {}, noThread(why)});
         });
}

void CredentialWorker::write(const QString &secret, std::function<void(const std::optional<QString> &)> done)
{
    post(
        [this, secret, done](std::stop_token stop) {
            QString description;
            std::optional<QString> refusal;
            // A false return is a refusal, and its description fills the optional, which stays
            // empty on success.
            if (!m_store.write(secret, &description, stop))
                refusal = description;
            answer(*m_answers, done, refusal);
        },
        [this, done](const QString &why) { answer(*m_answers, done, std::optional<QString>(noThread(why))); });
}

void CredentialWorker::post(Job job, Refuse refuse)
{
    // A failed start leaves m_thread empty, so the next call tries again.
    if (!m_thread) {
        QString why;
        m_thread = startStoppableThread("Kesu.Keyring", [this](std::stop_token stop) { run(stop); }, &why);
        if (!m_thread) {
            refuse(why);
            return;
        }
    }
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void CredentialWorker::run(std::stop_token stop)
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            // The wait returns false only when a stop is requested while the queue is empty, which
            // ends the thread.
            if (!m_wake.wait(lock, stop, [this] { return !m_jobs.empty(); }))
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // The job runs outside the lock, so calls can queue more while a slow keyring blocks.
        job(stop);
    }
}

} // namespace kesu
