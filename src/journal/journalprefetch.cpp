#include "journal/journalprefetch.h"

#include "journal/journalcoding.h"

#include <QFile>

#include <fcntl.h>
#include <future>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace kesu {

namespace {

// Which file, and which version of it: a save renames a new file over the
// path, and an edit in place moves the size or the modification time.
struct Identity
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{};

    bool operator==(const Identity &o) const
    {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec
            && modified.tv_nsec == o.modified.tv_nsec;
    }
};

Identity identityOf(const struct stat &s)
{
    return {s.st_dev, s.st_ino, s.st_size, s.st_mtim};
}

struct Read
{
    std::optional<PrefetchedJournal> journal;
    Identity identity;
};

Read readAhead(const QString &path)
{
    Read read;
    // Non-blocking, so a FIFO at the path cannot hold the thread; it is
    // refused below as anything but a regular file is.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return read;
    struct stat before{};
    struct stat after{};
    QByteArray bytes;
    bool complete = ::fstat(fd, &before) == 0 && S_ISREG(before.st_mode);
    if (complete) {
        // One byte more than measured, so the read that finds the end needs
        // no larger buffer when the file stayed as measured.
        bytes.resize(qsizetype(before.st_size) + 1);
        qsizetype at = 0;
        for (;;) {
            if (at == bytes.size())
                bytes.resize(at * 2);
            const ssize_t n = ::read(fd, bytes.data() + at, size_t(bytes.size() - at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                complete = n == 0;
                break;
            }
            at += n;
        }
        bytes.truncate(at);
        complete = complete && ::fstat(fd, &after) == 0 && identityOf(before) == identityOf(after);
    }
    ::close(fd);
    if (!complete)
        return read;
    PrefetchedJournal journal;
    journal.journal = decodeJournal(bytes, &journal.description);
    journal.bytes = std::move(bytes);
    read.journal = std::move(journal);
    read.identity = identityOf(after);
    return read;
}

std::mutex pendingLock;
QString pendingPath;
std::future<Read> pending;

} // namespace

void prefetchJournal(const QString &path)
{
    const std::lock_guard guard(pendingLock);
    pendingPath = path;
    pending = std::async(std::launch::async, readAhead, path);
}

std::optional<PrefetchedJournal> takePrefetchedJournal(const QString &path)
{
    std::future<Read> taken;
    {
        const std::lock_guard guard(pendingLock);
        if (!pending.valid() || pendingPath != path)
            return std::nullopt;
        taken = std::move(pending);
    }
    Read read = taken.get();
    struct stat now{};
    if (!read.journal || ::stat(QFile::encodeName(path).constData(), &now) != 0 || !(identityOf(now) == read.identity))
        return std::nullopt;
    return std::move(read.journal);
}

} // namespace kesu
