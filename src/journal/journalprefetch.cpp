#include "journal/journalprefetch.h"

#include "journal/helperthreads.h"
#include "journal/journalcoding.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <future>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace kesu {

namespace {

std::optional<FileIdentity> identityAt(int folder, const QString &path)
{
    struct stat info{};
    const int found = folder >= 0 ? ::fstatat(folder, QFile::encodeName(QFileInfo(path).fileName()).constData(), &info, 0)
                                  : ::stat(QFile::encodeName(path).constData(), &info);
    if (found != 0)
        return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

struct Read
{
    std::optional<PrefetchedJournal> journal;
};

// Fills the buffer with the file's first `size` bytes; false when the file
// ended sooner or could not be read. Most of the time a large read takes
// goes to the fresh memory it fills, page by page: the buffer asks for large
// pages, and the parts are read at once.
bool readInParts(int fd, char *buffer, qsizetype size)
{
    constexpr auto largePage = quintptr(2) << 20;
    const auto first = (quintptr(buffer) + largePage - 1) & ~(largePage - 1);
    const auto last = (quintptr(buffer) + quintptr(size)) & ~(largePage - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);

    constexpr qsizetype partBytes = qsizetype(4) << 20;
    const qsizetype parts =
        std::clamp<qsizetype>(size / partBytes, 1, std::max<qsizetype>(1, std::thread::hardware_concurrency() / 2));
    // Each thread takes the next part nobody has, the caller too, so the
    // parts are read however few helpers could start.
    std::atomic<qsizetype> nextPart = 0;
    std::atomic<bool> failed = false;
    const auto readParts = [&] {
        for (qsizetype k = nextPart++; k < parts && !failed; k = nextPart++) {
            qsizetype from = size * k / parts;
            const qsizetype to = size * (k + 1) / parts;
            while (from < to) {
                const ssize_t n = ::pread(fd, buffer + from, size_t(to - from), off_t(from));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    failed = true;
                    return;
                }
                from += n;
            }
        }
    };
    HelperThreads helpers;
    helpers.start(parts - 1, readParts);
    readParts();
    helpers.join();
    return !failed;
}

Read readAhead(const QString &path)
{
    Read read;
    // Non-blocking, so a FIFO at the path cannot hold the thread; it is
    // refused below as anything but a regular file is.
    Descriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        return read;
    const std::optional<FileIdentity> before = identityOf(fd.get());
    struct stat info{};
    QByteArray bytes;
    bool complete = before && ::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode);
    std::optional<FileIdentity> after;
    if (complete) {
        // One byte more than measured, so the read that finds the end needs
        // no larger buffer when the file stayed as measured.
        const auto measured = qsizetype(before->size);
        bytes.resize(measured + 1);
        qsizetype at = readInParts(fd.get(), bytes.data(), measured) && ::lseek(fd.get(), measured, SEEK_SET) == measured
                           ? measured
                           : -1;
        while (at >= 0) {
            if (at == bytes.size())
                bytes.resize(at * 2);
            const ssize_t n = ::read(fd.get(), bytes.data() + at, size_t(bytes.size() - at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (n < 0)
                    at = -1;
                break;
            }
            at += n;
        }
        complete = at >= 0;
        bytes.truncate(std::max<qsizetype>(at, 0));
        after = identityOf(fd.get());
        complete = complete && after && *after == *before;
    }
    if (!complete)
        return read;
    PrefetchedJournal journal;
    // What the decoding has left behind goes back to the system as it goes,
    // whole pages at a time, so the file's bytes and the records made of
    // them are never both whole in memory.
    bool gaveBack = false;
    const auto giveBack = [&gaveBack](QByteArrayView passed) {
        const auto page = quintptr(::sysconf(_SC_PAGESIZE));
        const auto first = (quintptr(passed.data()) + page - 1) & ~(page - 1);
        const auto last = quintptr(passed.data() + passed.size()) & ~(page - 1);
        if (last > first && ::madvise(reinterpret_cast<void *>(first), last - first, MADV_DONTNEED) == 0)
            gaveBack = true;
    };
    journal.journal = decodeJournal(bytes, &journal.description, 256 << 10, giveBack);
    if (journal.journal) {
        // Nothing needs them any more: the file holds them.
        bytes = QByteArray();
    } else if (gaveBack) {
        // The older form, and the description of what is wrong, need them whole.
        if (!readInParts(fd.get(), bytes.data(), bytes.size()) || identityOf(fd.get()) != after)
            return read;
        journal.journal = decodeJournal(bytes, &journal.description);
    }
    journal.bytes = std::move(bytes);
    journal.file.identity = after;
    journal.file.fd = std::move(fd);
    read.journal = std::move(journal);
    return read;
}

// A file too large for memory is no read: the store, reading it itself,
// refuses it with its message.
Read readAheadIfItFits(const QString &path)
{
    try {
        return readAhead(path);
    } catch (const std::bad_alloc &) {
        return {};
    }
}

// The read under way. A program that ends before taking it (a second start
// handing over) waits for it here, as the thread still uses what the end
// takes down.
struct Pending
{
    QString path;
    std::future<Read> read;
    std::optional<std::thread> thread;

    void join()
    {
        if (thread && thread->joinable())
            thread->join();
        thread.reset();
    }
    ~Pending() { join(); }
};

std::mutex pendingLock;
Pending pending;

} // namespace

void prefetchJournal(const QString &path)
{
    const std::lock_guard guard(pendingLock);
    pending.join();
    pending.path = path;
    auto promise = std::make_shared<std::promise<Read>>();
    pending.read = promise->get_future();
    pending.thread =
        startThread("Kesu.Prefetch", [promise, path] {
            try {
                promise->set_value(readAheadIfItFits(path));
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
        });
    // No thread to be had: nothing is read ahead, and the store reads the
    // file itself as it does without a read-ahead.
    if (!pending.thread)
        pending.read = {};
}

std::optional<PrefetchedJournal> takePrefetchedJournal(const QString &path, int folder)
{
    std::future<Read> taken;
    {
        const std::lock_guard guard(pendingLock);
        if (!pending.read.valid() || pending.path != path)
            return std::nullopt;
        taken = std::move(pending.read);
    }
    Read read = taken.get();
    if (!read.journal || identityAt(folder, path) != read.journal->file.identity)
        return std::nullopt;
    return std::move(read.journal);
}

} // namespace kesu
