#include "platform/threadgate.h"

#include <QMetaObject>
#include <QMutexLocker>

namespace kesu {

std::shared_ptr<ThreadGate> ThreadGate::create(QObject *target)
{
    return std::shared_ptr<ThreadGate>(new ThreadGate(target));
}

void ThreadGate::post(std::function<void()> work)
{
    {
        QMutexLocker lock(&m_mutex);
        // close() runs before the target is destroyed, so it is alive here;
        // Qt discards the queued events of an object that is destroyed later.
        if (m_target) {
            QMetaObject::invokeMethod(m_target, std::move(work), Qt::QueuedConnection);
            return;
        }
    }
    // Dropped outside the lock: what the work holds may post again as it goes.
    work = nullptr;
}

void ThreadGate::close()
{
    QMutexLocker lock(&m_mutex);
    m_target = nullptr;
}

} // namespace kesu
