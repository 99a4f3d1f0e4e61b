#pragma once

#include <QMutex>
#include <QObject>

#include <functional>
#include <memory>

namespace kesu {

// Hands work from any thread to the thread of one object without keeping that
// object alive: once the object has closed the gate (in its destructor), what
// arrives is dropped. Work is always queued, never run inside post().
class ThreadGate
{
public:
    static std::shared_ptr<ThreadGate> create(QObject *target);

    void post(std::function<void()> work);
    void close();

private:
    explicit ThreadGate(QObject *target)
        : m_target(target)
    {
    }

    QMutex m_mutex;
    QObject *m_target;
};

} // namespace kesu
