#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cerrno>
#include <functional>
#include <optional>

#include <sys/types.h>
#include <time.h>

namespace kesu {

// A file descriptor that closes itself.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    Descriptor(Descriptor &&other) noexcept
        : m_fd(other.m_fd)
    {
        other.m_fd = -1;
    }
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = other.m_fd;
            other.m_fd = -1;
        }
        return *this;
    }
    ~Descriptor() { reset(); }
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Hands the descriptor over; the caller closes it.
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    void reset();
    int m_fd;
};

// The system's own description of an errno value ("No space left on device").
QString systemError(int code);

// Which file, and which version of it: a rename of another file over the
// path, and any write into this one, shows in these. The change time cannot
// be set by hand, so a file put back with its old modification time shows too.
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileIdentity &o) const;
};
// The open file's identity now; none when it cannot be had.
std::optional<FileIdentity> identityOf(int fd);

// Every byte into the descriptor, however many writes it takes. False with
// errno set when one fails.
bool writeAllTo(int fd, QByteArrayView bytes);
// `length` bytes of the file `from`, from `offset` on, appended to `to`
// (written at its position), inside the system where it can. False with
// errno set when the copy fails, or EIO when `from` ends sooner.
bool copyFileRange(int from, qint64 offset, qint64 length, int to);

enum class Links {
    follow, // a symbolic link at the path is read, or written, through
    refuse, // a link is refused on reading and replaced, never followed, on writing
};

// Reads a regular file whole, relative to the folder `dir` (AT_FDCWD for a
// path of its own). Anything else (a FIFO, a device, a socket, a folder, and
// with Links::refuse a symbolic link) is refused by its type before it is
// opened, so reading never blocks on a pipe or wakes a device; the type is
// checked again on the open descriptor in case the name changed meanwhile.
// A file larger than maxSize is refused too.
bool readRegularFileAt(int dir, const QString &name, const QString &shownName, Links links, QByteArray *bytes,
                       QString *description, std::optional<qint64> maxSize = std::nullopt);
// The file a read took its bytes from, kept open after it: `identity` is the
// file as it stood through the whole read, none when it changed meanwhile.
struct ReadFile
{
    Descriptor fd;
    std::optional<FileIdentity> identity;
};
bool readRegularFileAt(int dir, const QString &name, const QString &shownName, Links links, QByteArray *bytes,
                       QString *description, ReadFile *kept);
bool readRegularFile(const QString &path, Links links, QByteArray *bytes, QString *description,
                     std::optional<qint64> maxSize = std::nullopt);

// What Kesu creates is never writable by group or others, whatever the
// umask: a writable script or inbox would let any local account run
// commands or plant records. The umask may narrow these further.
inline constexpr mode_t newFileMode = 0644;
inline constexpr mode_t newFolderMode = 0755;

struct AtomicWrite
{
    Links links = Links::follow;
    // The new file's permission bits, from its creation on. None: those of
    // the file replaced, or newFileMode less the umask for a new file.
    std::optional<mode_t> mode;
    // The file stays open for reading once written (StagedFile::takeReader).
    bool keepReader = false;
};

// The one way a file is written: a temporary file beside the target, every
// byte written and checked, synced, renamed over the target, and the folder
// synced. On failure the target is exactly as it was, the temporary file is
// gone and *description holds the system's text of what failed ("No space
// left on device"), with nothing added: callers say which file it was.
bool writeFileAtomically(const QString &path, QByteArrayView bytes, QString *description,
                         const AtomicWrite &options = {});
// The same write inside the folder `dir` (a descriptor; O_PATH is enough):
// the temporary file is created, renamed and, on failure, removed relative
// to it, and the folder is synced through it, so the file lands in that very
// folder, wherever its path leads by then, or nowhere. `name` is one plain
// file name; a link there is replaced, never followed. options.links is not
// consulted.
bool writeFileAtomicallyAt(int dir, const QString &name, QByteArrayView bytes, QString *description,
                           const AtomicWrite &options = {});

// The same write taken in steps, for a file that must be in place on disk
// before another one is: made, it holds every byte in its temporary file,
// already on the way to the disk; sync() waits until they are there, and
// land() syncs, renames the file over the target and syncs the folder.
// Dropped unlanded, it removes its temporary file and the target stays as it
// was. Made before another file is synced, its bytes mostly reach the disk
// with that file's, so its own sync then costs little.
class StagedFile
{
public:
    // Nothing staged: syncing or landing it fails.
    StagedFile() = default;
    // As writeFileAtomically.
    StagedFile(const QString &path, QByteArrayView bytes, const AtomicWrite &options = {});
    // As writeFileAtomicallyAt; the folder's descriptor stays open until the
    // file has landed or been dropped.
    StagedFile(int dir, const QString &name, QByteArrayView bytes, const AtomicWrite &options = {});
    // The same, the file filled by `fill` (with writeAllTo, copyFileRange),
    // which answers false with errno set to give up.
    StagedFile(int dir, const QString &name, const std::function<bool(int fd)> &fill,
               const AtomicWrite &options = {});
    StagedFile(StagedFile &&other) noexcept;
    StagedFile &operator=(StagedFile &&other) noexcept;
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;
    ~StagedFile();

    // False, with *description as writeFileAtomically gives it, when a step
    // so far failed; the temporary file is then gone.
    bool sync(QString *description);
    bool land(QString *description);
    // With options.keepReader, once landed: the file, open for reading.
    Descriptor takeReader() { return std::move(m_reader); }

private:
    void make(int dir, const QString &name, const std::function<bool(int fd)> &fill, const AtomicWrite &options);
    void abandon(int code);
    void drop();
    bool fail(QString *description) const;

    Descriptor m_folder; // the target's folder, when opened here from a path
    int m_dir = -1;
    QByteArray m_name;
    QByteArray m_temporary; // empty once landed or gone
    Descriptor m_file;      // open until synced
    Descriptor m_reader;
    bool m_keepReader = false;
    int m_error = EBADF;
    bool m_synced = false;
};

// For tests: called by every atomic write once its folder is settled, just
// before the temporary file is created. None by default; set it only while
// no write runs.
void setAtomicWriteHook(std::function<void()> hook);
// For tests: called by every atomic write just before its synced temporary
// file is renamed over the target. As above.
void setLandingHook(std::function<void()> hook);

// The sub-folder `name` of the folder `dir`, opened relative to it and never
// through a link; made first (with newFolderMode) when missing and `create`
// is set. Not valid() on failure, with *description saying which folder and
// why.
Descriptor openFolderAt(int dir, const QString &name, bool create, QString *description);

// Creates the folder and every missing parent with newFolderMode; an
// existing folder (or a link to one) is fine. On failure *description says
// which folder could not be made and why.
bool makeFolders(const QString &path, QString *description);

// Keeps a folder open for as long as it lives, so the folder stays itself
// (its identity cannot pass to another) even when it is moved, and tells
// whether a path still leads to it.
class HeldFolder
{
public:
    HeldFolder() = default;
    // Opens the folder the path leads to now; not valid() when it can't.
    explicit HeldFolder(const QString &path);
    bool valid() const { return m_fd.valid(); }
    // Whether the path, links followed, leads to this very folder.
    bool isAt(const QString &path) const;
    // For writing relative to the folder (writeFileAtomicallyAt).
    int descriptor() const { return m_fd.get(); }

private:
    Descriptor m_fd;
};

// Removes temporary files that writeFileAtomically left beside `path` when
// the process died mid-write. Only call it while no other writer can be at
// work on that file.
void removeLeftoverTemporaries(const QString &path);
// The same for the file `name` of the folder `dir`, relative to it.
void removeLeftoverTemporariesAt(int dir, const QString &name);

} // namespace kesu
