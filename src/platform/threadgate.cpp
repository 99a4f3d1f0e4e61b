#include "platform/threadgate.h"

#include <QMetaObject>
#include <QMutexLocker>

#include <new>
#include <system_error>
#include <utility>

#include <pthread.h>

namespace kesu {

namespace {

template <typename Thread, typename Work> std::optional<Thread> guardedStart(const char *name, Work work, QString *why)
{
    try {
        return Thread([name, work = std::move(work)](auto &&...stop) mutable {
            if (name)
                pthread_setname_np(pthread_self(), name);
            work(std::forward<decltype(stop)>(stop)...);
        });
    } catch (const std::system_error &e) {
        if (why)
            *why = QString::fromLocal8Bit(e.code().message());
    } catch (const std::bad_alloc &) {
        if (why)
            *why = QString::fromLocal8Bit(std::make_error_code(std::errc::not_enough_memory).message());
    }
    return std::nullopt;
}

} // namespace

std::optional<std::thread> startThread(const char *name, std::function<void()> work, QString *why)
{
    return guardedStart<std::thread>(name, std::move(work), why);
}

std::optional<std::jthread> startStoppableThread(const char *name, std::function<void(std::stop_token)> work,
                                                 QString *why)
{
    return guardedStart<std::jthread>(name, std::move(work), why);
}

bool startThread(QThread &thread, QThread::Priority priority)
{
    thread.start(priority);
    // A thread that started is running or has already finished; one that
    // could not start is neither.
    return thread.isRunning() || thread.isFinished();
}

std::shared_ptr<ThreadGate> ThreadGate::create(QObject *target)
{
    return std::shared_ptr<ThreadGate>(new ThreadGate(target));
}

namespace {

// Queued work that says so when it goes unrun. Qt destroys the queued call
// of an object that is destroyed, or of a thread that ends, without running
// it; whatever copies Qt makes, the last one to go tells.
struct Posted
{
    Posted(std::function<void()> work, std::function<void()> dropped)
        : work(std::move(work))
        , dropped(std::move(dropped))
    {
    }
    Posted(const Posted &) = delete;
    Posted &operator=(const Posted &) = delete;
    ~Posted()
    {
        if (dropped)
            dropped();
    }

    std::function<void()> work;
    std::function<void()> dropped;
};

} // namespace

void ThreadGate::post(std::function<void()> work, std::function<void()> dropped)
{
    {
        QMutexLocker lock(&m_mutex);
        // close() runs before the target is destroyed, so it is alive here;
        // Qt discards the queued events of an object that is destroyed later.
        if (m_target) {
            if (!dropped) {
                QMetaObject::invokeMethod(m_target, std::move(work), Qt::QueuedConnection);
                return;
            }
            auto posted = std::make_shared<Posted>(std::move(work), std::move(dropped));
            QMetaObject::invokeMethod(
                m_target,
                [posted] {
                    posted->dropped = nullptr;
                    std::exchange(posted->work, nullptr)();
                },
                Qt::QueuedConnection);
            return;
        }
    }
    // Dropped outside the lock: what the work holds may post again as it goes.
    work = nullptr;
    if (dropped)
        dropped();
}

void ThreadGate::close()
{
    QMutexLocker lock(&m_mutex);
    m_target = nullptr;
}

} // namespace kesu
