#pragma once

#include "platform/fileio.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <memory>

namespace testsupport {

// Holds every atomic write made off the main thread just before it begins,
// until the test lets it through: one write for each release. The main
// thread's own writes (a journal save) pass at once, so a work that still
// ran there would finish instead of hanging the test. Once the latch goes,
// every write passes; the hook stays installed for that, since a thread may
// still be on its way through it.
class WriteLatch
{
public:
    WriteLatch()
    {
        kesu::setAtomicWriteHook([state = m_state] {
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                return;
            ++state->held;
            state->permits.acquire();
            --state->held;
        });
    }
    ~WriteLatch() { m_state->permits.release(1 << 24); }
    WriteLatch(const WriteLatch &) = delete;
    WriteLatch &operator=(const WriteLatch &) = delete;

    void release(int writes = 1) { m_state->permits.release(writes); }
    // Writes waiting at the latch now.
    int held() const { return m_state->held; }

private:
    struct State
    {
        QSemaphore permits;
        std::atomic<int> held{0};
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace testsupport
