#pragma once

#include "platform/credentialstore.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace kesu {

// Holds the secret in memory; a test sets what it answers before the
// service asks. With holdLookups, a lookup waits until release() (or
// cancel()), as a keyring waiting for its unlock prompt does.
class FakeCredentialStore : public CredentialStore
{
public:
    Status status = Status::absent;
    QString secret;
    bool refuseWrites = false;
    bool holdLookups = false;
    std::atomic<int> reads = 0;
    std::atomic<int> writes = 0;

    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_released = true;
        m_wake.notify_all();
    }
    void cancel() override { release(); }
    // A lookup has begun and waits for release().
    bool held() const { return m_held; }

    Lookup read() override
    {
        ++reads;
        if (holdLookups) {
            std::unique_lock lock(m_mutex);
            m_held = true;
            m_wake.wait(lock, [this] { return m_released; });
            m_held = false;
        }
        if (status == Status::failed)
            return {Status::failed, {}, QStringLiteral("The keyring could not be reached.")};
        return {status, status == Status::found ? secret : QString(), {}};
    }
    bool write(const QString &value, QString *description) override
    {
        ++writes;
        if (refuseWrites) {
            *description = QStringLiteral("The keyring refused the secret.");
            return false;
        }
        secret = value;
        status = Status::found;
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_released = false;
    std::atomic<bool> m_held = false;
};

} // namespace kesu
