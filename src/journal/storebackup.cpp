#include "journal/store.h"

#include "journal/datafolder.h"
#include "journal/journalcoding.h"
#include "journal/uuidtext.h"
#include "platform/fileio.h"
#include "platform/filepicker.h"
#include "platform/imageconverter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kesu {

namespace {

const QString attachFailurePrefix = QStringLiteral("Could not attach image: ");
const QString backupFailurePrefix = QStringLiteral("Backup failed: ");
const QString importFailurePrefix = QStringLiteral("Import failed: ");
const QString defaultBackupName = QStringLiteral("Kesu-backup");
const QString exportTitle = QStringLiteral("Export backup");
const QString importTitle = QStringLiteral("Import backup");
const QString pngExtension = QStringLiteral(".png");
// Without a data folder there is no Images folder to use (and never "/Images").
const QString noFolder = QStringLiteral("No folder for application data is available.");

bool writeOwnFile(const QString &path, const QByteArray &bytes, QString *description)
{
    QString why;
    if (writeFileAtomically(path, bytes, &why))
        return true;
    *description = QStringLiteral("The file “%1” couldn’t be written: %2").arg(QFileInfo(path).fileName(), why);
    return false;
}

// The copying after a panel's answer can take seconds; the picker shows
// that it runs, until the operation returns however it ends.
class Working
{
public:
    explicit Working(FilePicker &picker)
        : m_picker(picker)
    {
        m_picker.setWorking(true);
    }
    ~Working() { m_picker.setWorking(false); }
    Working(const Working &) = delete;
    Working &operator=(const Working &) = delete;

private:
    FilePicker &m_picker;
};

// Lexists, without following a final symbolic link: a dangling link is
// something too.
bool somethingAt(const QString &path)
{
    struct stat info
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// Copies a folder of our own with everything in it. Sub-folders are copied
// as folders; a symbolic link is copied as the file it names, so the backup
// stands on its own. A FIFO, a device, a linked folder or a link to any of
// them is reported rather than opened.
bool copyFolder(const QString &from, const QString &to, QString *description)
{
    const QFileInfo source(from);
    if (!source.isDir()) {
        *description =
            QStringLiteral("The folder “%1” couldn’t be copied because it isn’t a folder.").arg(source.fileName());
        return false;
    }
    if (::mkdir(QFile::encodeName(to).constData(), newFolderMode) != 0) {
        *description = QStringLiteral("The folder “%1” couldn’t be created (%2).")
                           .arg(QFileInfo(to).fileName(), systemError(errno));
        return false;
    }
    const QFileInfoList children =
        QDir(from).entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &child : children) {
        const QString target = to + QLatin1Char('/') + child.fileName();
        // A linked folder is not followed: it could lead back into itself.
        if (child.isDir() && !child.isSymLink()) {
            if (!copyFolder(child.filePath(), target, description))
                return false;
            continue;
        }
        QByteArray bytes;
        if (!readRegularFile(child.filePath(), Links::follow, &bytes, description))
            return false;
        if (!writeOwnFile(target, bytes, description))
            return false;
    }
    return true;
}

// True when `inner` is `outer` or lies inside it, by their real paths.
bool liesWithin(const QString &inner, const QString &outer)
{
    const QString real = QFileInfo(outer).canonicalFilePath();
    const QString candidate = QFileInfo(inner).canonicalFilePath();
    if (real.isEmpty() || candidate.isEmpty())
        return false;
    return candidate == real || candidate.startsWith(real + QLatin1Char('/'));
}

// Keeps the first record of each id, so a hand-made backup that repeats one
// cannot put two records with one identity into the journal.
template <typename Record> QList<Record> newRecords(const QList<Record> &offered, QSet<QUuid> known)
{
    QList<Record> taken;
    for (const Record &record : offered) {
        if (known.contains(record.id))
            continue;
        known.insert(record.id);
        taken.append(record);
    }
    return taken;
}

} // namespace

// ---- Images ----

Descriptor Store::openImages(QString *description) const
{
    if (auto replaced = folderReplaced()) {
        *description = std::move(*replaced);
        return Descriptor();
    }
    return openFolderAt(m_heldFolder.descriptor(), DataFolder::images, true, description);
}

std::optional<QString> Store::attachImage()
{
    if (!m_filePicker)
        return std::nullopt;
    const auto path = m_filePicker->openFile(
        {QStringLiteral("Images (*.png *.PNG *.jpg *.JPG *.jpeg *.JPEG *.heic *.HEIC *.heif *.HEIF)")});
    if (!path || path->isEmpty())
        return std::nullopt;
    const Working working(*m_filePicker);
    return attachImageFile(*path);
}

std::optional<QString> Store::attachImageFile(const QString &path)
{
    const auto fail = [this](const QString &description) {
        setError(attachFailurePrefix + description);
        return std::nullopt;
    };
    if (folder().isEmpty())
        return fail(noFolder);
    if (auto replaced = folderReplaced())
        return fail(*replaced);
    // The user chose the path, so a link to a picture is a picture.
    QString description;
    QByteArray bytes;
    if (!readRegularFile(path, Links::follow, &bytes, &description))
        return fail(description);
    if (!m_imageConverter)
        return fail(QStringLiteral("No image decoder is available."));
    const auto png = m_imageConverter->pngData(bytes, QFileInfo(path).fileName(), &description);
    if (!png)
        return fail(description);

    const QString name = uuidText(QUuid::createUuid()) + pngExtension;
    // Into the Images of the folder held, whatever its path leads to by now.
    const Descriptor images = openImages(&description);
    if (!images.valid())
        return fail(description);
    if (!writeFileAtomicallyAt(images.get(), name, *png, &description))
        return fail(QStringLiteral("The file “%1” couldn’t be written: %2").arg(name, description));
    return name;
}

std::optional<QString> Store::imageURL(const QString &name) const
{
    if (folder().isEmpty())
        return std::nullopt;
    // One plain file name, nothing that could name Images itself or step out of it.
    if (name.isEmpty() || name == QLatin1String(".") || name.contains(QLatin1String("..")) ||
        name.contains(QLatin1Char('/')) || name.contains(QChar(u'\0')))
        return std::nullopt;
    return images() + QLatin1Char('/') + name;
}

// ---- Export ----

void Store::exportBackup()
{
    if (!m_filePicker)
        return;
    const auto location = m_filePicker->saveLocation(defaultBackupName, exportTitle);
    if (!location || location->isEmpty())
        return;
    const Working working(*m_filePicker);
    exportBackupTo(*location);
}

bool Store::exportBackupTo(const QString &location)
{
    const auto fail = [this](const QString &description) {
        setError(backupFailurePrefix + description);
        return false;
    };
    if (folder().isEmpty())
        return fail(noFolder);
    const QString name = QFileInfo(location).fileName();
    if (somethingAt(location))
        return fail(QStringLiteral("The file “%1” couldn’t be saved because a file with the same name already exists.")
                        .arg(name));
    // Copying Images into a folder inside Images would never end.
    if (liesWithin(QFileInfo(location).absolutePath(), images()))
        return fail(QStringLiteral("The backup “%1” can’t be saved inside the journal’s Images folder.").arg(name));
    if (::mkdir(QFile::encodeName(location).constData(), newFolderMode) != 0)
        return fail(QStringLiteral("The folder “%1” couldn’t be created (%2).").arg(name, systemError(errno)));
    // A backup that failed halfway is no backup: the folder made just now
    // goes again, so nothing half-written is mistaken for one and the same
    // place can be used once the problem is solved.
    const auto failAndRemove = [&](const QString &description) {
        QDir(location).removeRecursively();
        return fail(description);
    };

    QString description;
    QByteArray journal;
    if (readOnly()) {
        // The lists in memory hold little or nothing of what the file holds:
        // the preserved file itself is the journal to keep, byte for byte.
        if (!readRegularFile(url(), Links::follow, &journal, &description))
            return failAndRemove(description);
    } else {
        Journal current;
        current.version = 2;
        current.entries = entries();
        current.projects = projects();
        current.boards = boards();
        const auto encoded = encodeJournal(current, &description);
        if (!encoded)
            return failAndRemove(description);
        journal = *encoded;
    }
    if (!writeOwnFile(location + QLatin1Char('/') + DataFolder::journal, journal, &description))
        return failAndRemove(description);
    if (!copyFolder(images(), location + QLatin1Char('/') + DataFolder::images, &description))
        return failAndRemove(description);
    return true;
}

// ---- Import ----

void Store::importBackup()
{
    if (!m_filePicker)
        return;
    const auto chosen = m_filePicker->openFolder(importTitle);
    if (!chosen || chosen->isEmpty())
        return;
    const Working working(*m_filePicker);
    importBackupFrom(*chosen);
}

bool Store::importBackupFrom(const QString &backupFolder)
{
    const auto fail = [this](const QString &description) {
        setError(importFailurePrefix + description);
        return false;
    };
    if (folder().isEmpty())
        return fail(noFolder);
    if (auto replaced = folderReplaced())
        return fail(*replaced);

    // Everything is read relative to the chosen folder, and nothing in it is
    // followed: only regular files that lie inside the backup are copied.
    const Descriptor root(::open(QFile::encodeName(backupFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.valid())
        return fail(QStringLiteral("The folder “%1” couldn’t be opened (%2).")
                        .arg(QFileInfo(backupFolder).fileName(), systemError(errno)));

    QString description;
    QByteArray bytes;
    if (!readRegularFileAt(root.get(), DataFolder::journal, DataFolder::journal, Links::refuse, &bytes, &description))
        return fail(description);
    const auto backup = decodeJournal(bytes, &description);
    if (!backup)
        return fail(description);
    if (backup->version > 2)
        return fail(QStringLiteral("The file “%1” couldn’t be opened because it was written by a newer version of "
                                   "Kesu (format version %2).")
                        .arg(DataFolder::journal)
                        .arg(backup->version));

    QSet<QUuid> entryIDs;
    for (const Entry &entry : entries())
        entryIDs.insert(entry.id);
    QSet<QUuid> projectIDs;
    for (const Project &project : projects())
        projectIDs.insert(project.id);
    const QList<Entry> newEntries = newRecords(backup->entries, entryIDs);
    const QList<Project> newProjects = newRecords(backup->projects, projectIDs);

    // The backup's Images is opened only when a new entry needs a picture
    // from it, and must then be a real folder of its own: a backup without
    // pictures to copy imports whatever lies under that name.
    std::optional<Descriptor> backupImages;
    const auto openBackupImages = [&]() -> bool {
        if (backupImages)
            return backupImages->valid();
        struct stat info
        {
        };
        const QByteArray native = QFile::encodeName(DataFolder::images);
        if (::fstatat(root.get(), native.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            description = errno == ENOENT ? QStringLiteral("The backup has no folder “%1”.").arg(DataFolder::images)
                                          : QStringLiteral("The folder “%1” couldn’t be opened (%2).")
                                                .arg(DataFolder::images, systemError(errno));
            backupImages.emplace();
            return false;
        }
        if (!S_ISDIR(info.st_mode)) {
            description =
                QStringLiteral("The folder “%1” of the backup isn’t a folder of its own.").arg(DataFolder::images);
            backupImages.emplace();
            return false;
        }
        backupImages.emplace(::openat(root.get(), native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!backupImages->valid())
            description =
                QStringLiteral("The folder “%1” couldn’t be opened (%2).").arg(DataFolder::images, systemError(errno));
        return backupImages->valid();
    };

    // The journal's Images, held while the pictures are copied into it, so
    // that each lands beside the others whatever is renamed meanwhile.
    std::optional<Descriptor> images;
    for (const Entry &entry : newEntries) {
        if (!entry.imageName)
            continue;
        const QString &name = *entry.imageName;
        if (!imageURL(name))
            continue;
        if (!images) {
            images.emplace(openImages(&description));
            if (!images->valid())
                return fail(description);
        }
        struct stat existing
        {
        };
        if (::fstatat(images->get(), QFile::encodeName(name).constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
            continue;
        if (!openBackupImages())
            return fail(description);
        QByteArray image;
        if (!readRegularFileAt(backupImages->get(), name, name, Links::refuse, &image, &description))
            return fail(description);
        QString why;
        if (!writeFileAtomicallyAt(images->get(), name, image, &why))
            return fail(QStringLiteral("The file “%1” couldn’t be written: %2").arg(name, why));
    }

    return change([&](Lists &lists) {
        // Untouched lists stay shared, so their views hear nothing.
        if (!newEntries.isEmpty())
            lists.entries.append(newEntries);
        if (!newProjects.isEmpty())
            lists.projects.append(newProjects);
        // Both sets as they stood before any board is added; a board taken
        // joins them, so a backup cannot give one project two boards either.
        QSet<QUuid> boardIDs;
        QSet<QUuid> projectsWithBoard;
        for (const TaskBoard &board : std::as_const(lists.boards)) {
            boardIDs.insert(board.id);
            projectsWithBoard.insert(board.projectID);
        }
        QSet<QUuid> allProjects;
        for (const Project &project : std::as_const(lists.projects))
            allProjects.insert(project.id);
        for (const TaskBoard &board : backup->boards.value_or(QList<TaskBoard>())) {
            if (boardIDs.contains(board.id) || projectsWithBoard.contains(board.projectID) ||
                !allProjects.contains(board.projectID))
                continue;
            boardIDs.insert(board.id);
            projectsWithBoard.insert(board.projectID);
            lists.boards.append(board);
        }
        return true;
    });
}

} // namespace kesu
