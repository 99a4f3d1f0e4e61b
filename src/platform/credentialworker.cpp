#include "platform/credentialworker.h"

namespace kesu {

CredentialWorker::CredentialWorker(CredentialStore &store)
    : m_store(store)
    , m_thread([this] { run(); })
{
}

CredentialWorker::~CredentialWorker()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_jobs.clear();
    }
    m_wake.notify_one();
    // A prompt nobody answers would otherwise keep the process from ending.
    m_store.cancel();
    m_thread.join();
}

void CredentialWorker::read(QObject *context, std::function<void(const CredentialStore::Lookup &)> done)
{
    post([this, context, done = std::move(done)] {
        const CredentialStore::Lookup lookup = m_store.read();
        QMetaObject::invokeMethod(
            context, [done, lookup] { done(lookup); }, Qt::QueuedConnection);
    });
}

void CredentialWorker::write(QObject *context, const QString &secret,
                             std::function<void(const std::optional<QString> &)> done)
{
    post([this, context, secret, done = std::move(done)] {
        QString description;
        std::optional<QString> refusal;
        if (!m_store.write(secret, &description))
            refusal = description;
        QMetaObject::invokeMethod(
            context, [done, refusal] { done(refusal); }, Qt::QueuedConnection);
    });
}

void CredentialWorker::post(std::function<void()> job)
{
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void CredentialWorker::run()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
    }
}

} // namespace kesu
