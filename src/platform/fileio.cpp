#include "platform/fileio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kesu {

namespace {

// Temporary files are ".<name>.kesu-XXXXXX": hidden, and recognisably ours
// when a leftover has to be cleaned up.
QString temporaryPrefix(const QString &fileName)
{
    return QLatin1Char('.') + fileName + QStringLiteral(".kesu-");
}

// The file a write through links ends at. A dangling link names a file that
// does not exist yet, which is where the write goes.
QString resolveLinks(const QString &path)
{
    QString current = QFileInfo(path).absoluteFilePath();
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(current);
        if (!info.isSymLink())
            return current;
        const QString target = info.symLinkTarget();
        if (target.isEmpty())
            return current;
        current = QDir::cleanPath(QDir(info.absolutePath()).absoluteFilePath(target));
    }
    return current;
}

} // namespace

bool writeAllTo(int fd, QByteArrayView bytes)
{
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(std::min<qsizetype>(left, qsizetype(1) << 30)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

bool copyFileRange(int from, qint64 offset, qint64 length, int to)
{
    auto at = loff_t(offset);
    qint64 left = length;
    // Inside the system first: no copy passes through this process.
    while (left > 0) {
        const ssize_t n = ::copy_file_range(from, &at, to, nullptr, size_t(std::min<qint64>(left, qint64(1) << 30)), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF))
            break;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        left -= n;
    }
    // Where the system cannot, through a piece of memory at a time.
    QByteArray piece(int(std::min<qint64>(left, qint64(1) << 20)), Qt::Uninitialized);
    while (left > 0) {
        const ssize_t n = ::pread(from, piece.data(), size_t(std::min<qint64>(left, piece.size())), off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        if (!writeAllTo(to, QByteArrayView(piece.constData(), n)))
            return false;
        at += n;
        left -= n;
    }
    return true;
}

bool FileIdentity::operator==(const FileIdentity &o) const
{
    return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
           changed.tv_nsec == o.changed.tv_nsec;
}

std::optional<FileIdentity> identityOf(int fd)
{
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0)
        return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

namespace {

bool syncDescriptor(int fd)
{
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

// Six characters as mkstemp would pick them, so leftovers match one pattern.
QByteArray randomSuffix()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray suffix(6, Qt::Uninitialized);
    for (char &c : suffix)
        c = letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
    return suffix;
}

} // namespace

void Descriptor::reset()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

namespace {

bool readRegularFile(int dir, const QString &name, const QString &shownName, Links links, QByteArray *bytes,
                     QString *description, std::optional<qint64> maxSize, ReadFile *kept)
{
    const QByteArray native = QFile::encodeName(name);
    const auto cannotOpen = [&](const QString &why) {
        *description = QStringLiteral("The file “%1” couldn’t be opened %2").arg(shownName, why);
        return false;
    };
    struct stat info
    {
    };
    if (::fstatat(dir, native.constData(), &info, links == Links::refuse ? AT_SYMLINK_NOFOLLOW : 0) != 0) {
        if (errno == ENOENT)
            return cannotOpen(QStringLiteral("because there is no such file."));
        return cannotOpen(QStringLiteral("(%1).").arg(systemError(errno)));
    }
    if (S_ISLNK(info.st_mode))
        return cannotOpen(QStringLiteral("because it is a symbolic link, not a file of its own."));
    if (!S_ISREG(info.st_mode))
        return cannotOpen(QStringLiteral("because it isn’t a regular file."));

    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (links == Links::refuse ? O_NOFOLLOW : 0);
    Descriptor fd(::openat(dir, native.constData(), flags));
    if (!fd.valid())
        return cannotOpen(QStringLiteral("(%1).").arg(systemError(errno)));
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return cannotOpen(QStringLiteral("because it isn’t a regular file."));
    const auto tooLarge = [&] {
        *description = QStringLiteral("The file “%1” couldn’t be opened because it is too large.").arg(shownName);
        return false;
    };
    if (maxSize && info.st_size > *maxSize)
        return tooLarge();

    // Read straight into a buffer of the measured size and one byte more, so
    // a file that stays as measured takes one allocation and no copy; the
    // extra byte's read tells its end. A file that grows meanwhile still
    // comes whole, the buffer doubling as it must; one that shrinks ends early.
    qsizetype room = qsizetype(info.st_size) + 1;
    if (maxSize)
        room = std::min<qsizetype>(room, qsizetype(*maxSize) + 1);
    QByteArray read(std::max<qsizetype>(room, 4096), Qt::Uninitialized);
    qsizetype length = 0;
    for (;;) {
        if (length == read.size())
            read.resize(read.size() * 2);
        const ssize_t n = ::read(fd.get(), read.data() + length,
                                 size_t(std::min<qsizetype>(read.size() - length, qsizetype(1) << 30)));
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *description = QStringLiteral("The file “%1” couldn’t be read (%2).").arg(shownName, systemError(errno));
            return false;
        }
        length += n;
        // The file may have grown since it was measured.
        if (maxSize && length > *maxSize)
            return tooLarge();
    }
    read.truncate(length);
    // A file that shrank a lot leaves no large unused buffer behind.
    if (read.capacity() > 2 * length + 65536)
        read.squeeze();
    *bytes = std::move(read);
    if (kept) {
        const std::optional<FileIdentity> after = identityOf(fd.get());
        const FileIdentity before{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
        kept->identity = after && *after == before && after->size == length ? after : std::nullopt;
        kept->fd = std::move(fd);
    }
    return true;
}

} // namespace

bool readRegularFileAt(int dir, const QString &name, const QString &shownName, Links links, QByteArray *bytes,
                       QString *description, std::optional<qint64> maxSize)
{
    return readRegularFile(dir, name, shownName, links, bytes, description, maxSize, nullptr);
}

bool readRegularFileAt(int dir, const QString &name, const QString &shownName, Links links, QByteArray *bytes,
                       QString *description, ReadFile *kept)
{
    return readRegularFile(dir, name, shownName, links, bytes, description, std::nullopt, kept);
}

bool readRegularFile(const QString &path, Links links, QByteArray *bytes, QString *description,
                     std::optional<qint64> maxSize)
{
    return readRegularFile(AT_FDCWD, path, QFileInfo(path).fileName(), links, bytes, description, maxSize, nullptr);
}

namespace {

std::function<void()> &atomicWriteHook()
{
    static std::function<void()> hook;
    return hook;
}

std::function<void()> &landingHook()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

void setAtomicWriteHook(std::function<void()> hook)
{
    atomicWriteHook() = std::move(hook);
}

void setLandingHook(std::function<void()> hook)
{
    landingHook() = std::move(hook);
}

StagedFile::StagedFile(const QString &path, QByteArrayView bytes, const AtomicWrite &options)
{
    const QString target = options.links == Links::follow ? resolveLinks(path) : QFileInfo(path).absoluteFilePath();
    const QFileInfo targetInfo(target);
    // The folder is settled once; from here on the write cannot be steered
    // into another one by a rename of the path's folders.
    m_folder = Descriptor(
        ::open(QFile::encodeName(targetInfo.absolutePath()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!m_folder.valid()) {
        m_error = errno;
        return;
    }
    make(m_folder.get(), targetInfo.fileName(), [bytes](int fd) { return writeAllTo(fd, bytes); }, options);
}

StagedFile::StagedFile(int dir, const QString &name, QByteArrayView bytes, const AtomicWrite &options)
{
    make(dir, name, [bytes](int fd) { return writeAllTo(fd, bytes); }, options);
}

StagedFile::StagedFile(int dir, const QString &name, const std::function<bool(int fd)> &fill,
                       const AtomicWrite &options)
{
    make(dir, name, fill, options);
}

StagedFile::StagedFile(StagedFile &&other) noexcept
    : m_folder(std::move(other.m_folder))
    , m_dir(other.m_dir)
    , m_name(std::move(other.m_name))
    , m_temporary(std::exchange(other.m_temporary, {}))
    , m_file(std::move(other.m_file))
    , m_reader(std::move(other.m_reader))
    , m_keepReader(other.m_keepReader)
    , m_error(other.m_error)
    , m_synced(other.m_synced)
{
}

StagedFile &StagedFile::operator=(StagedFile &&other) noexcept
{
    if (this != &other) {
        drop();
        m_folder = std::move(other.m_folder);
        m_dir = other.m_dir;
        m_name = std::move(other.m_name);
        m_temporary = std::exchange(other.m_temporary, {});
        m_file = std::move(other.m_file);
        m_reader = std::move(other.m_reader);
        m_keepReader = other.m_keepReader;
        m_error = other.m_error;
        m_synced = other.m_synced;
    }
    return *this;
}

StagedFile::~StagedFile()
{
    drop();
}

void StagedFile::make(int dir, const QString &name, const std::function<bool(int fd)> &fill,
                      const AtomicWrite &options)
{
    m_dir = dir;
    m_name = QFile::encodeName(name);
    m_keepReader = options.keepReader;
    m_error = 0;

    // The mode of the file replaced. A link that is replaced rather than
    // followed lends none: its target is not the file being written.
    std::optional<mode_t> mode = options.mode;
    if (!mode) {
        struct stat existing
        {
        };
        if (::fstatat(dir, m_name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(existing.st_mode))
            mode = existing.st_mode & 07777;
    }

    if (const auto &hook = atomicWriteHook())
        hook();

    // Without a mode, created with newFileMode so the kernel applies the
    // umask (or the folder's default ACL) on top; reading the umask would
    // mean changing it, and that races with every other thread creating a
    // file. With one, created no wider than it, so nobody can open a private
    // file's copy in the moment before the fchmod below.
    const QByteArray stem = QFile::encodeName(temporaryPrefix(name));
    for (int attempt = 0; attempt < 100 && !m_file.valid(); ++attempt) {
        m_temporary = stem + randomSuffix();
        const int access = m_keepReader ? O_RDWR : O_WRONLY;
        m_file = Descriptor(::openat(dir, m_temporary.constData(), access | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                                     mode ? *mode & 07777 : newFileMode));
        if (!m_file.valid() && errno != EEXIST && errno != EINTR) {
            m_temporary.clear();
            m_error = errno;
            return;
        }
    }
    if (!m_file.valid()) {
        m_temporary.clear();
        m_error = EEXIST;
        return;
    }
    if (mode && ::fchmod(m_file.get(), *mode) != 0) {
        abandon(errno);
        return;
    }
    if (!fill(m_file.get())) {
        abandon(errno);
        return;
    }
    // On their way to the disk now: a sync of another file meanwhile then
    // mostly takes these bytes along, and this file's own sync finds little
    // left to do. Only a hint, so its failure is none.
    ::sync_file_range(m_file.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
}

void StagedFile::abandon(int code)
{
    drop();
    m_error = code;
}

void StagedFile::drop()
{
    m_file = Descriptor();
    m_reader = Descriptor();
    if (!m_temporary.isEmpty())
        ::unlinkat(m_dir, m_temporary.constData(), 0);
    m_temporary.clear();
}

bool StagedFile::fail(QString *description) const
{
    if (description)
        *description = systemError(m_error);
    return false;
}

bool StagedFile::sync(QString *description)
{
    if (m_error != 0 || (!m_synced && !m_file.valid()))
        return fail(description);
    if (m_synced)
        return true;
    if (!syncDescriptor(m_file.get())) {
        abandon(errno);
        return fail(description);
    }
    if (m_keepReader) {
        m_reader = Descriptor(::fcntl(m_file.get(), F_DUPFD_CLOEXEC, 0));
        if (!m_reader.valid()) {
            abandon(errno);
            return fail(description);
        }
    }
    // Some file systems (NFS) report a failed write only when the file is
    // closed. On Linux an interrupted close has still closed the descriptor,
    // and the data was synced above.
    if (::close(m_file.release()) != 0 && errno != EINTR) {
        abandon(errno);
        return fail(description);
    }
    m_synced = true;
    return true;
}

bool StagedFile::land(QString *description)
{
    if (!sync(description))
        return false;
    if (const auto &hook = landingHook())
        hook();
    if (::renameat(m_dir, m_temporary.constData(), m_dir, m_name.constData()) != 0) {
        abandon(errno);
        return fail(description);
    }
    m_temporary.clear();
    // The rename only lasts a power cut once the folder is on disk too. The
    // file is in place by now, so a folder that cannot be synced (some file
    // systems refuse) does not make the write a failure.
    const Descriptor folder(::openat(m_dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid())
        syncDescriptor(folder.get());
    return true;
}

bool writeFileAtomically(const QString &path, QByteArrayView bytes, QString *description, const AtomicWrite &options)
{
    return StagedFile(path, bytes, options).land(description);
}

bool writeFileAtomicallyAt(int dir, const QString &name, QByteArrayView bytes, QString *description,
                           const AtomicWrite &options)
{
    return StagedFile(dir, name, bytes, options).land(description);
}

Descriptor openFolderAt(int dir, const QString &name, bool create, QString *description)
{
    const QByteArray native = QFile::encodeName(name);
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    Descriptor folder(::openat(dir, native.constData(), flags));
    if (!folder.valid() && errno == ENOENT && create) {
        if (::mkdirat(dir, native.constData(), newFolderMode) == 0 || errno == EEXIST)
            folder = Descriptor(::openat(dir, native.constData(), flags));
    }
    if (!folder.valid() && description) {
        // A link (ELOOP) or a file (ENOTDIR) where the folder should be is no folder of ours.
        const int code = errno == ELOOP ? ENOTDIR : errno;
        *description = QStringLiteral("The folder “%1” couldn’t be opened (%2).").arg(name, systemError(code));
    }
    return folder;
}

bool makeFolders(const QString &path, QString *description)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString current;
    for (const QString &part : clean.split(u'/', Qt::SkipEmptyParts)) {
        current += u'/' + part;
        const QByteArray native = QFile::encodeName(current);
        if (::mkdir(native.constData(), newFolderMode) == 0)
            continue;
        const int code = errno;
        struct stat info
        {
        };
        if (code == EEXIST && ::stat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode))
            continue;
        if (description)
            *description = QStringLiteral("The folder “%1” couldn’t be created (%2).")
                               .arg(QFileInfo(current).fileName(), systemError(code == EEXIST ? ENOTDIR : code));
        return false;
    }
    return true;
}

HeldFolder::HeldFolder(const QString &path)
    // O_PATH: holding needs no permission on the folder.
    : m_fd(::open(QFile::encodeName(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC))
{
}

bool HeldFolder::isAt(const QString &path) const
{
    struct stat held
    {
    };
    struct stat named
    {
    };
    // While the folder is held open its inode cannot be reused, so equal
    // numbers mean the same folder, not a new one that took its place.
    return valid() && ::fstat(m_fd.get(), &held) == 0 && ::stat(QFile::encodeName(path).constData(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

void removeLeftoverTemporaries(const QString &path)
{
    const QFileInfo info(path);
    const Descriptor dir(::open(QFile::encodeName(info.absolutePath()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid())
        removeLeftoverTemporariesAt(dir.get(), info.fileName());
}

void removeLeftoverTemporariesAt(int dir, const QString &name)
{
    const QByteArray prefix = QFile::encodeName(temporaryPrefix(name));
    const int listing = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR *stream = ::fdopendir(listing);
    if (!stream) {
        ::close(listing);
        return;
    }
    // Names first, removal after: unlinking while reading may skip names.
    QList<QByteArray> leftovers;
    while (const dirent *item = ::readdir(stream)) {
        const QByteArrayView found(item->d_name);
        if (found.size() != prefix.size() + 6 || !found.startsWith(prefix))
            continue;
        struct stat info
        {
        };
        // Only a regular file of that name is ours: never a link, a folder or a FIFO.
        if (::fstatat(dir, item->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            leftovers.append(found.toByteArray());
    }
    ::closedir(stream);
    for (const QByteArray &leftover : std::as_const(leftovers))
        ::unlinkat(dir, leftover.constData(), 0);
}

} // namespace kesu
