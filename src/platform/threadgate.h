#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>

namespace kesu {

// Background work has one idiom: it runs on a thread started here and comes
// back through a ThreadGate.
//
// Every thread of the program starts through these. The system may give no
// thread at all (a limit on processes, no memory), and std::thread then
// throws, which would end Kesu with no window; here it is an answer the
// caller acts on, doing the work itself or saying what could not start.
// Each gives the thread a name (at most 15 bytes shows) and, when none
// could start, leaves the work unrun and puts the system's reason in *why.
std::optional<std::thread> startThread(const char *name, std::function<void()> work, QString *why = nullptr);
std::optional<std::jthread> startStoppableThread(const char *name, std::function<void(std::stop_token)> work,
                                                 QString *why = nullptr);
// Qt reports a thread it could not start only as a warning; false here.
bool startThread(QThread &thread, QThread::Priority priority = QThread::InheritPriority);

// Hands work from any thread to the thread of one object without keeping that
// object alive: once the object has closed the gate (in its destructor), what
// arrives is dropped. Work is always queued, never run inside post().
class ThreadGate
{
public:
    static std::shared_ptr<ThreadGate> create(QObject *target);

    // When the work will never run, dropped runs instead, exactly once: at
    // once on the posting thread when the gate is closed already, or on the
    // thread that destroys the object with the work still queued. It is for
    // what must be answered whether or not the object lives, such as a
    // request that waits for its reply, so it must not touch the object.
    void post(std::function<void()> work, std::function<void()> dropped = {});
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
