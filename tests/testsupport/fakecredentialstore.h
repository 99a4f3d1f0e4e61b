#pragma once

#include "platform/credentialstore.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace kesu {

// Holds the secret in memory; a test sets what it answers before the
// service asks. A locked store opens at unlock() unless the user declines.
// With holdLookups, a lookup waits until release() or stop, as a keyring
// that does not answer does; with holdPrompt, so do unlock() and write(), as
// a prompt the user has not answered yet does.
class FakeCredentialStore : public CredentialStore
{
public:
    Status status = Status::absent;
    QString secret;
    bool declineUnlock = false;
    bool refuseWrites = false;
    bool holdLookups = false;
    bool holdPrompt = false;
    std::atomic<int> reads = 0;
    std::atomic<int> unlocks = 0;
    std::atomic<int> writes = 0;

    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_released = true;
        m_wake.notify_all();
    }
    // A call has begun and waits for release().
    bool held() const { return m_held; }

    Lookup read(std::stop_token stop) override
    {
        ++reads;
        if (holdLookups)
            hold(stop);
        return answer();
    }
    Lookup unlock(std::stop_token stop) override
    {
        ++unlocks;
        if (holdPrompt)
            hold(stop);
        if (status == Status::locked && !declineUnlock)
            status = Status::found;
        return answer();
    }
    bool write(const QString &value, QString *description, std::stop_token stop) override
    {
        ++writes;
        if (holdPrompt)
            hold(stop);
        if (refuseWrites) {
            *description = QStringLiteral("The keyring refused the secret.");
            return false;
        }
        secret = value;
        status = Status::found;
        return true;
    }

private:
    Lookup answer() const
    {
        if (status == Status::failed)
            return {Status::failed, {}, QStringLiteral("The keyring could not be reached.")};
        return {status, status == Status::found ? secret : QString(), {}};
    }
    void hold(const std::stop_token &stop)
    {
        std::unique_lock lock(m_mutex);
        m_held = true;
        m_wake.wait(lock, stop, [this] { return m_released; });
        m_held = false;
    }

    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    bool m_released = false;
    std::atomic<bool> m_held = false;
};

} // namespace kesu
