#include "platform/credentialworker.h"

#include "platform/threadgate.h"

namespace kesu {

namespace {

template <typename Answer> void answer(QObject *context, std::function<void(const Answer &)> done, Answer value)
{
    QMetaObject::invokeMethod(
        context, [done = std::move(done), value = std::move(value)] { done(value); }, Qt::QueuedConnection);
}

QString noThread(const QString &why)
{
    return QStringLiteral("Kesu could not start a thread to ask the keyring (%1).").arg(why);
}

} // namespace

CredentialWorker::CredentialWorker(CredentialStore &store)
    : m_store(store)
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
    if (m_thread) {
        m_thread->request_stop();
        m_thread->join();
    }
}

void CredentialWorker::read(QObject *context, LookupDone done)
{
    post([this, context, done](std::stop_token stop) { answer(context, done, m_store.read(stop)); },
         [context, done](const QString &why) {
             answer(context, done, CredentialStore::Lookup{CredentialStore::Status::failed, {}, noThread(why)});
         });
}

void CredentialWorker::unlock(QObject *context, LookupDone done)
{
    post([this, context, done](std::stop_token stop) { answer(context, done, m_store.unlock(stop)); },
         [context, done](const QString &why) {
             answer(context, done, CredentialStore::Lookup{CredentialStore::Status::failed, {}, noThread(why)});
         });
}

void CredentialWorker::write(QObject *context, const QString &secret,
                             std::function<void(const std::optional<QString> &)> done)
{
    post(
        [this, context, secret, done](std::stop_token stop) {
            QString description;
            std::optional<QString> refusal;
            if (!m_store.write(secret, &description, stop))
                refusal = description;
            answer(context, done, refusal);
        },
        [context, done](const QString &why) { answer(context, done, std::optional<QString>(noThread(why))); });
}

void CredentialWorker::post(Job job, Refuse refuse)
{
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
            if (!m_wake.wait(lock, stop, [this] { return !m_jobs.empty(); }))
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job(stop);
    }
}

} // namespace kesu
