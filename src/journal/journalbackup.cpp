#include "journal/journalbackup.h"

#include "journal/datafolder.h"
#include "journal/journalcoding.h"
#include "platform/fileio.h"
#include "platform/threadgate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kesu {

namespace {

const QString backupFailurePrefix = QStringLiteral("Backup failed: ");
const QString importFailurePrefix = QStringLiteral("Import failed: ");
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

// Lexists, without following a final symbolic link: a dangling link is
// something too.
bool somethingAt(const QString &path)
{
    struct stat info
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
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

// One step of copying a folder: a folder made, or a file copied.
struct CopyStep
{
    QString from;
    QString to;
    bool folder = false;
};

// The steps that copy a folder of our own with everything in it, in the
// order they run: each folder before what it holds, names in order.
// Sub-folders are copied as folders; a symbolic link is copied as the file
// it names, so the backup stands on its own, and a FIFO, a device, a linked
// folder or a link to any of them fails its step rather than being opened.
void planCopy(const QString &from, const QString &to, QList<CopyStep> &steps)
{
    steps.append({from, to, true});
    const QFileInfoList children =
        QDir(from).entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &child : children) {
        const QString target = to + QLatin1Char('/') + child.fileName();
        // A linked folder is not followed: it could lead back into itself.
        if (child.isDir() && !child.isSymLink())
            planCopy(child.filePath(), target, steps);
        else
            steps.append({child.filePath(), target, false});
    }
}

bool copyStep(const CopyStep &step, QString *description)
{
    if (step.folder) {
        if (::mkdir(QFile::encodeName(step.to).constData(), newFolderMode) == 0)
            return true;
        *description = QStringLiteral("The folder “%1” couldn’t be created (%2).")
                           .arg(QFileInfo(step.to).fileName(), systemError(errno));
        return false;
    }
    QByteArray bytes;
    return readRegularFile(step.from, Links::follow, &bytes, description) && writeOwnFile(step.to, bytes, description);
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

template <typename Record> QSet<QUuid> idsOf(const QList<Record> &records)
{
    QSet<QUuid> ids;
    ids.reserve(records.size());
    for (const Record &record : records)
        ids.insert(record.id);
    return ids;
}

} // namespace

QStringList picturesToImport(const QList<Entry> &journal, const Journal &backup)
{
    QStringList names;
    QSet<QString> seen;
    for (const Entry &entry : newRecords(backup.entries, idsOf(journal))) {
        if (!entry.imageName || !DataFolder::isPictureName(*entry.imageName) || seen.contains(*entry.imageName))
            continue;
        seen.insert(*entry.imageName);
        names.append(*entry.imageName);
    }
    return names;
}

void mergeBackup(Store::Lists &lists, const Journal &backup)
{
    const QList<Entry> entries = newRecords(backup.entries, idsOf(lists.entries));
    const QList<Project> projects = newRecords(backup.projects, idsOf(lists.projects));
    if (!entries.isEmpty())
        lists.entries.append(entries);
    if (!projects.isEmpty())
        lists.projects.append(projects);
    // Both sets as they stood before any board is added; a board taken
    // joins them, so a backup cannot give one project two boards either.
    QSet<QUuid> boardIDs = idsOf(lists.boards);
    QSet<QUuid> projectsWithBoard;
    for (const TaskBoard &board : std::as_const(lists.boards))
        projectsWithBoard.insert(board.projectID);
    const QSet<QUuid> allProjects = idsOf(lists.projects);
    for (const TaskBoard &board : backup.boards.value_or(QList<TaskBoard>())) {
        if (boardIDs.contains(board.id) || projectsWithBoard.contains(board.projectID) ||
            !allProjects.contains(board.projectID))
            continue;
        boardIDs.insert(board.id);
        projectsWithBoard.insert(board.projectID);
        lists.boards.append(board);
    }
}

// What an import holds from its start to its merge. The folders are held
// open, so every file is read from the chosen backup and lands in the
// journal's own Images, whatever is renamed meanwhile.
struct JournalBackup::ImportJob
{
    Descriptor root;
    Journal backup;
    QStringList pictures;
    Descriptor images;
};

JournalBackup::JournalBackup(Store &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_gate(ThreadGate::create(this))
{
}

JournalBackup::~JournalBackup()
{
    m_gate->close();
    if (m_thread) {
        m_thread->request_stop();
        m_thread->join();
    }
}

void JournalBackup::run(Work work, std::function<void(Result)> then)
{
    m_running = true;
    const std::shared_ptr<ThreadGate> gate = m_gate;
    const Report report = [this, gate](qsizetype done, qsizetype total) {
        gate->post([this, done, total] { Q_EMIT progress(done, total); });
    };
    const auto body = [this, gate, work = std::move(work), then = std::move(then), report](std::stop_token stop) {
        Result result = work(stop, report);
        gate->post([this, then, result = std::move(result)] {
            // The thread has nothing left to do but end.
            if (m_thread) {
                m_thread->join();
                m_thread.reset();
            }
            then(result);
        });
    };
    m_thread = startStoppableThread("Kesu.Backup", body);
    // No thread to be had: the work is done here, as it was before threads,
    // and its result still comes on the next turn.
    if (!m_thread)
        body(std::stop_token());
}

void JournalBackup::cancel()
{
    if (!m_running)
        return;
    m_cancelled = true;
    if (m_thread)
        m_thread->request_stop();
}

bool JournalBackup::fail(const QString &prefix, const QString &description)
{
    m_store.setError(prefix + description);
    return false;
}

void JournalBackup::end(Outcome outcome)
{
    m_running = false;
    m_cancelled = false;
    Q_EMIT finished(outcome);
}

// ---- Export ----

bool JournalBackup::startExport(const QString &location)
{
    if (m_running)
        return false;
    if (m_store.folder().isEmpty())
        return fail(backupFailurePrefix, noFolder);
    const QString name = QFileInfo(location).fileName();
    if (somethingAt(location))
        return fail(backupFailurePrefix,
                    QStringLiteral("The file “%1” couldn’t be saved because a file with the same name already exists.")
                        .arg(name));
    // Copying Images into a folder inside Images would never end.
    if (liesWithin(QFileInfo(location).absolutePath(), m_store.images()))
        return fail(backupFailurePrefix,
                    QStringLiteral("The backup “%1” can’t be saved inside the journal’s Images folder.").arg(name));
    if (::mkdir(QFile::encodeName(location).constData(), newFolderMode) != 0)
        return fail(backupFailurePrefix,
                    QStringLiteral("The folder “%1” couldn’t be created (%2).").arg(name, systemError(errno)));

    // The journal as it stands now; copies of the lists share their data.
    std::optional<QString> preserved;
    Journal journal;
    if (m_store.readOnly()) {
        // The lists in memory hold little or nothing of what the file holds:
        // the preserved file itself is the journal to keep, byte for byte.
        preserved = m_store.url();
    } else {
        journal.version = 2;
        journal.entries = m_store.entries();
        journal.projects = m_store.projects();
        journal.boards = m_store.boards();
    }
    const QString images = m_store.images();

    run(
        [location, preserved, journal, images](std::stop_token stop, const Report &report) {
            // A backup that failed or stopped halfway is no backup: the
            // folder made for it goes again, so nothing half-written is
            // mistaken for one and the same place can be used again.
            const auto abandon = [&location](Outcome outcome, const QString &description = {}) {
                QDir(location).removeRecursively();
                return Result{outcome, description};
            };
            QString description;
            QByteArray bytes;
            if (preserved) {
                if (!readRegularFile(*preserved, Links::follow, &bytes, &description))
                    return abandon(Outcome::failed, description);
            } else {
                const auto encoded = encodeJournal(journal, &description);
                if (!encoded)
                    return abandon(Outcome::failed, description);
                bytes = *encoded;
            }
            if (!writeOwnFile(location + QLatin1Char('/') + DataFolder::journal, bytes, &description))
                return abandon(Outcome::failed, description);

            if (!QFileInfo(images).isDir())
                return abandon(Outcome::failed,
                               QStringLiteral("The folder “%1” couldn’t be copied because it isn’t a folder.")
                                   .arg(QFileInfo(images).fileName()));
            QList<CopyStep> steps;
            planCopy(images, location + QLatin1Char('/') + DataFolder::images, steps);
            const qsizetype total =
                std::count_if(steps.cbegin(), steps.cend(), [](const CopyStep &s) { return !s.folder; });
            qsizetype done = 0;
            report(done, total);
            for (const CopyStep &step : std::as_const(steps)) {
                if (stop.stop_requested())
                    return abandon(Outcome::cancelled);
                if (!copyStep(step, &description))
                    return abandon(Outcome::failed, description);
                if (!step.folder)
                    report(++done, total);
            }
            return Result{};
        },
        [this](const Result &result) {
            if (result.outcome == Outcome::failed)
                fail(backupFailurePrefix, result.description);
            end(result.outcome);
        });
    return true;
}

// ---- Import ----

bool JournalBackup::startImport(const QString &backupFolder)
{
    if (m_running)
        return false;
    if (m_store.folder().isEmpty())
        return fail(importFailurePrefix, noFolder);
    if (auto replaced = m_store.folderReplaced())
        return fail(importFailurePrefix, *replaced);

    // Everything is read relative to the chosen folder, and nothing in it is
    // followed: only regular files that lie inside the backup are copied.
    auto job = std::make_shared<ImportJob>();
    job->root = Descriptor(::open(QFile::encodeName(backupFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!job->root.valid())
        return fail(importFailurePrefix, QStringLiteral("The folder “%1” couldn’t be opened (%2).")
                                             .arg(QFileInfo(backupFolder).fileName(), systemError(errno)));

    run(
        [job](std::stop_token, const Report &) {
            QString description;
            QByteArray bytes;
            if (!readRegularFileAt(job->root.get(), DataFolder::journal, DataFolder::journal, Links::refuse, &bytes,
                                   &description))
                return Result{Outcome::failed, description};
            auto backup = decodeJournal(bytes, &description);
            if (!backup)
                return Result{Outcome::failed, description};
            if (backup->version > 2)
                return Result{Outcome::failed,
                              QStringLiteral("The file “%1” couldn’t be opened because it was written by a newer "
                                             "version of Kesu (format version %2).")
                                  .arg(DataFolder::journal)
                                  .arg(backup->version)};
            job->backup = std::move(*backup);
            return Result{};
        },
        [this, job](const Result &result) {
            if (result.outcome == Outcome::failed) {
                fail(importFailurePrefix, result.description);
                end(Outcome::failed);
                return;
            }
            if (m_cancelled) {
                end(Outcome::cancelled);
                return;
            }
            copyPictures(job);
        });
    return true;
}

void JournalBackup::copyPictures(const std::shared_ptr<ImportJob> &job)
{
    job->pictures = picturesToImport(m_store.entries(), job->backup);
    if (job->pictures.isEmpty()) {
        merge(*job);
        return;
    }
    // The journal's Images, held while the pictures are copied into it, so
    // that each lands beside the others whatever is renamed meanwhile;
    // opened only when there is a picture to copy.
    QString description;
    job->images = m_store.openImages(&description);
    if (!job->images.valid()) {
        fail(importFailurePrefix, description);
        end(Outcome::failed);
        return;
    }

    run(
        [job](std::stop_token stop, const Report &report) {
            // The backup's Images is opened only when a picture is to be
            // copied from it, and must then be a real folder of its own: a
            // backup without pictures to copy imports whatever lies under
            // that name.
            std::optional<Descriptor> from;
            QString description;
            const auto openFrom = [&]() {
                if (from)
                    return from->valid();
                struct stat info
                {
                };
                const QByteArray native = QFile::encodeName(DataFolder::images);
                if (::fstatat(job->root.get(), native.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
                    description = errno == ENOENT
                                      ? QStringLiteral("The backup has no folder “%1”.").arg(DataFolder::images)
                                      : QStringLiteral("The folder “%1” couldn’t be opened (%2).")
                                            .arg(DataFolder::images, systemError(errno));
                    from.emplace();
                    return false;
                }
                if (!S_ISDIR(info.st_mode)) {
                    description = QStringLiteral("The folder “%1” of the backup isn’t a folder of its own.")
                                      .arg(DataFolder::images);
                    from.emplace();
                    return false;
                }
                from.emplace(
                    ::openat(job->root.get(), native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                if (!from->valid())
                    description = QStringLiteral("The folder “%1” couldn’t be opened (%2).")
                                      .arg(DataFolder::images, systemError(errno));
                return from->valid();
            };

            const qsizetype total = job->pictures.size();
            report(0, total);
            for (qsizetype i = 0; i < total; ++i) {
                if (stop.stop_requested())
                    return Result{Outcome::cancelled, {}};
                const QString &name = job->pictures.at(i);
                struct stat existing
                {
                };
                const bool present = ::fstatat(job->images.get(), QFile::encodeName(name).constData(), &existing,
                                               AT_SYMLINK_NOFOLLOW) == 0;
                if (!present) {
                    if (!openFrom())
                        return Result{Outcome::failed, description};
                    QByteArray image;
                    if (!readRegularFileAt(from->get(), name, name, Links::refuse, &image, &description))
                        return Result{Outcome::failed, description};
                    QString why;
                    if (!writeFileAtomicallyAt(job->images.get(), name, image, &why))
                        return Result{Outcome::failed,
                                      QStringLiteral("The file “%1” couldn’t be written: %2").arg(name, why)};
                }
                report(i + 1, total);
            }
            return Result{};
        },
        [this, job](const Result &result) {
            if (result.outcome == Outcome::failed)
                fail(importFailurePrefix, result.description);
            if (result.outcome == Outcome::done)
                merge(*job);
            else
                end(result.outcome);
        });
}

void JournalBackup::merge(const ImportJob &job)
{
    // Entries are never taken out of the journal, so those still new now
    // are among those whose pictures were copied.
    const bool merged = m_store.change([&job](Store::Lists &lists) {
        mergeBackup(lists, job.backup);
        return true;
    });
    end(merged ? Outcome::done : Outcome::failed);
}

} // namespace kesu
