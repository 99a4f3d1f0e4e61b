#include "platform/credentialworker.h"

namespace kesu {

namespace {

template <typename Answer> void answer(QObject *context, std::function<void(const Answer &)> done, Answer value)
{
    QMetaObject::invokeMethod(
        context, [done = std::move(done), value = std::move(value)] { done(value); }, Qt::QueuedConnection);
}

} // namespace

CredentialWorker::CredentialWorker(CredentialStore &store)
    : m_store(store)
    , m_thread([this](std::stop_token stop) { run(stop); })
{
}

CredentialWorker::~CredentialWorker()
{
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.clear();
    }
    // A prompt nobody answers, or a keyring that never does, would otherwise
    // keep the process from ending.
    m_thread.request_stop();
    m_thread.join();
}

void CredentialWorker::read(QObject *context, LookupDone done)
{
    post([this, context, done = std::move(done)](std::stop_token stop) { answer(context, done, m_store.read(stop)); });
}

void CredentialWorker::unlock(QObject *context, LookupDone done)
{
    post(
        [this, context, done = std::move(done)](std::stop_token stop) { answer(context, done, m_store.unlock(stop)); });
}

void CredentialWorker::write(QObject *context, const QString &secret,
                             std::function<void(const std::optional<QString> &)> done)
{
    post([this, context, secret, done = std::move(done)](std::stop_token stop) {
        QString description;
        std::optional<QString> refusal;
        if (!m_store.write(secret, &description, stop))
            refusal = description;
        answer(context, done, refusal);
    });
}

void CredentialWorker::post(Job job)
{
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
            if (!m_wake.wait(lock, stop, [this] { return !m_jobs.empty(); }))
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job(stop);
    }
}

} // namespace kesu
