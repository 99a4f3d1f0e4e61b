#pragma once

#include "platform/threadgate.h"

#include <QtGlobal>

#include <algorithm>
#include <thread>
#include <vector>

namespace kesu {

// Threads that help the calling thread with one task, joined when it is done.
// Fewer may start than were asked for, none at all under a process limit, so
// the work must be shared out as it goes: whatever no helper takes, the
// calling thread does itself.
class HelperThreads
{
public:
    // However many cores there are: reading or decoding one file gains little
    // from more, and a large machine would otherwise start dozens.
    static constexpr qsizetype limit = 7;

    HelperThreads() = default;
    ~HelperThreads() { join(); }
    HelperThreads(const HelperThreads &) = delete;
    HelperThreads &operator=(const HelperThreads &) = delete;

    // Starts up to `wanted` threads that each run work(), no more than the
    // limit nor than the other cores; answers how many started.
    template <typename Work> qsizetype start(qsizetype wanted, const Work &work)
    {
        const auto others = std::max<qsizetype>(qsizetype(std::thread::hardware_concurrency()) - 1, 1);
        wanted = std::min({wanted, limit, others});
        if (wanted <= 0)
            return 0;
        m_threads.reserve(std::size_t(wanted));
        while (qsizetype(m_threads.size()) < wanted) {
            std::optional<std::thread> thread = startThread("Kesu.Helper", work);
            // No thread to be had; those that started and the caller do the work.
            if (!thread)
                break;
            m_threads.push_back(std::move(*thread));
        }
        return qsizetype(m_threads.size());
    }

    void join()
    {
        for (std::thread &thread : m_threads)
            thread.join();
        m_threads.clear();
    }

private:
    std::vector<std::thread> m_threads;
};

} // namespace kesu
