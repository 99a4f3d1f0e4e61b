#include "journal/store.h"

#include "journal/datafolder.h"
#include "journal/journalcoding.h"
#include "journal/journalprefetch.h"
#include "platform/fileio.h"
#include "platform/threadgate.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kesu {

namespace {

const QString loadFailurePrefix = QStringLiteral("Could not load your journal. The original file is preserved. ");
const QString saveFailurePrefix = QStringLiteral("Could not save: ");

} // namespace

Store::Store(std::optional<QString> folder, QObject *parent)
    : QObject(parent)
    , m_folder(folder ? *folder : defaultFolder())
{
    load();
}

Store::~Store()
{
    if (m_encoderGate)
        m_encoderGate->close();
    if (m_encoder && m_encoder->joinable())
        m_encoder->join();
}

QString Store::defaultFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return {};
    return base + QStringLiteral("/Solvane");
}

QString Store::url() const
{
    return journalFile(m_folder);
}

QString Store::journalFile(const QString &folder)
{
    return folder + QLatin1Char('/') + DataFolder::journal;
}

QString Store::images() const
{
    return m_folder + QLatin1Char('/') + DataFolder::images;
}

void Store::load()
{
    // An empty location must never become a relative path in the working folder.
    if (m_folder.isEmpty()) {
        failLoad(QStringLiteral("No folder for application data is available."));
        return;
    }
    QString description;
    if (!makeFolders(images(), &description)) {
        failLoad(description);
        return;
    }
    m_heldFolder = HeldFolder(m_folder);
    if (!m_heldFolder.valid()) {
        failLoad(QStringLiteral("The folder “%1” couldn’t be opened.").arg(QDir::toNativeSeparators(m_folder)));
        return;
    }
    // Only one Kesu runs on a journal, so a temporary file beside it is what
    // a write cut short by a crash or power loss left behind.
    removeLeftovers(DataFolder::journal);
    removeLeftovers(DataFolder::versionOneCopy);

    // Looked at, and read, in the folder held: the folder at the path may be
    // swapped for another meanwhile, and its journal must not become this
    // folder's at the first save. A dangling link is damage to report, not a
    // first launch.
    const QByteArray name = QFile::encodeName(DataFolder::journal);
    struct stat info
    {
    };
    if (::fstatat(m_heldFolder.descriptor(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return;
        failLoad(QStringLiteral("The file “%1” couldn’t be opened (%2).").arg(DataFolder::journal, systemError(errno)));
        return;
    }
    if (S_ISLNK(info.st_mode) && ::fstatat(m_heldFolder.descriptor(), name.constData(), &info, 0) != 0) {
        failLoad(QStringLiteral("The file “%1” is a link to something that doesn’t exist.").arg(DataFolder::journal));
        return;
    }
    // A folder, a FIFO or a device is no journal, and reading a FIFO would block.
    if (!S_ISREG(info.st_mode)) {
        failLoad(QStringLiteral("The file “%1” couldn’t be opened because it isn’t a regular file.")
                     .arg(DataFolder::journal));
        return;
    }

    // A journal larger than the memory the program may take is refused as
    // any unreadable one is; it never ends the program.
    try {
        loadFile();
    } catch (const std::bad_alloc &) {
        m_journal = {};
        failLoad(QStringLiteral("The file “%1” couldn’t be read because there isn’t enough memory for its %2.")
                     .arg(DataFolder::journal,
                          QLocale::c().formattedDataSize(qint64(info.st_size), 1, QLocale::DataSizeSIFormat)));
    }
}

void Store::loadFile()
{
    QByteArray bytes;
    QString description;
    std::optional<Journal> journal;
    ReadFile file;
    if (auto ahead = takePrefetchedJournal(url(), m_heldFolder.descriptor())) {
        bytes = std::move(ahead->bytes);
        journal = std::move(ahead->journal);
        description = ahead->description;
        file = std::move(ahead->file);
    } else {
        if (!readRegularFileAt(m_heldFolder.descriptor(), DataFolder::journal, DataFolder::journal, Links::follow,
                               &bytes, &description, &file)) {
            failLoad(description);
            return;
        }
        journal = decodeJournal(bytes, &description);
    }

    if (journal) {
        if (journal->version > 2) {
            failLoad(QStringLiteral("The file “%1” couldn’t be opened because it was written by a newer version of "
                                    "Kesu (format version %2).")
                         .arg(DataFolder::journal)
                         .arg(journal->version));
            return;
        }
        m_journal.entries = journal->entries;
        m_journal.projects = journal->projects;
        m_journal.boards = journal->boards.value_or(QList<TaskBoard>());
        // The bytes read go as the load ends, before the window is built:
        // the file holds them for whatever needs them again.
        encodeAhead(std::move(file));
        return;
    }

    // An object that failed says more about the damage than the older form's
    // complaint that it is not a list.
    if (holdsObject(bytes)) {
        failLoad(description);
        return;
    }
    const auto entries = decodeEntryList(bytes, &description);
    if (!entries) {
        failLoad(description);
        return;
    }
    m_journal.entries = *entries;
    // The older file stays as it is until the first save; its verbatim copy
    // is written again at every launch until then.
    if (writeFile({}, DataFolder::versionOneCopy, bytes, &description) != Saved::written)
        failLoad(QStringLiteral("The file “%1” couldn’t be written: %2").arg(DataFolder::versionOneCopy, description));
}

namespace {

// Whether the file holds exactly the journal's own encoding: the encoding is
// made and compared a piece at a time, so neither is ever whole in memory.
bool encodesFile(const Journal &journal, int fd, qint64 size, EntrySpans &spans)
{
    QByteArray read;
    qint64 at = 0;
    const auto compare = [&](QByteArrayView piece) {
        if (piece.size() > size - at)
            return false;
        read.resize(piece.size());
        for (qsizetype got = 0; got < piece.size();) {
            const ssize_t n = ::pread(fd, read.data() + got, size_t(piece.size() - got), off_t(at + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            got += n;
        }
        at += piece.size();
        return std::memcmp(read.constData(), piece.data(), std::size_t(piece.size())) == 0;
    };
    return encodeJournal(journal, compare, spans, nullptr) && at == size;
}

} // namespace

void Store::encodeAhead(ReadFile file)
{
    if (!file.fd.valid() || !file.identity)
        return;
    struct Ahead
    {
        Journal journal;
        ReadFile file;
        EntrySpans spans;
        bool same = false;
    };
    // Copies of the lists share their data until either side changes them.
    auto ahead = std::make_shared<Ahead>();
    ahead->journal.version = 2;
    ahead->journal.entries = m_journal.entries;
    ahead->journal.projects = m_journal.projects;
    ahead->journal.boards = m_journal.boards;
    ahead->file = std::move(file);
    m_encoderGate = ThreadGate::create(this);
    m_encoder = startThread("Kesu.Encode", [this, ahead, gate = m_encoderGate] {
        const int fd = ahead->file.fd.get();
        ahead->same = encodesFile(ahead->journal, fd, ahead->file.identity->size, ahead->spans) &&
                      identityOf(fd) == ahead->file.identity;
        gate->post([this, ahead] {
            // The thread has nothing left to do but end.
            m_encoder->join();
            m_encoder.reset();
            const bool unchanged = m_journal.entries.isSharedWith(ahead->journal.entries) &&
                                   m_journal.projects.isSharedWith(ahead->journal.projects) &&
                                   m_journal.boards.isSharedWith(*ahead->journal.boards);
            if (ahead->same && unchanged && m_last.spans.end < 0) {
                m_last.file = std::move(ahead->file.fd);
                m_last.identity = *ahead->file.identity;
                m_last.spans = std::move(ahead->spans);
            }
            // The journal's first change would otherwise copy all of it.
            ahead->journal = {};
        });
    });
    // Without a thread, the first save encodes the whole journal.
}

void Store::failLoad(const QString &description)
{
    m_readOnly = true;
    m_error = loadFailurePrefix + description;
}

std::optional<QString> Store::folderReplaced() const
{
    if (m_heldFolder.isAt(m_folder))
        return std::nullopt;
    return QStringLiteral("The folder “%1” was moved or replaced while Kesu was running, so Kesu saves nothing into "
                          "it. Your changes stay in this window: put the folder back to save them, or restart Kesu "
                          "to open the folder that is there now.")
        .arg(QDir::toNativeSeparators(m_folder));
}

Store::Saved Store::writeFile(const QString &subfolder, const QString &name, QByteArrayView bytes, QString *description,
                              std::optional<mode_t> mode) const
{
    if (auto replaced = folderReplaced()) {
        *description = std::move(*replaced);
        return Saved::withheld;
    }
    Descriptor inner;
    int dir = m_heldFolder.descriptor();
    if (!subfolder.isEmpty()) {
        inner = openFolderAt(dir, subfolder, true, description);
        if (!inner.valid())
            return Saved::failed;
        dir = inner.get();
    }
    AtomicWrite options;
    options.mode = mode;
    return writeFileAtomicallyAt(dir, name, bytes, description, options) ? Saved::written : Saved::failed;
}

void Store::removeLeftovers(const QString &name) const
{
    if (m_heldFolder.valid())
        removeLeftoverTemporariesAt(m_heldFolder.descriptor(), name);
}

bool Store::lastSaveUsable() const
{
    if (m_last.spans.end < 0 || !m_last.file.valid())
        return false;
    // Anyone who wrote into the file since left it no longer the last save.
    return identityOf(m_last.file.get()) == m_last.identity;
}

Store::Saved Store::write(QString *description, std::optional<qsizetype> changed,
                          const std::function<void()> &beforeLanding) const
{
    // Writing by path into a folder that took this one's place would
    // overwrite another journal (a restored backup, another Kesu's) with
    // this one, and what this one holds would be on no disk.
    if (auto replaced = folderReplaced()) {
        *description = std::move(*replaced);
        // The last save no longer matches what the file should hold.
        m_last = LastSave();
        return Saved::withheld;
    }
    // One changed or appended entry goes between the last save's bytes,
    // which match the rest of the journal: at 100,000 entries encoding them
    // all would cost a tick a good part of the write itself.
    const qsizetype saved = m_last.spans.starts.size();
    const qsizetype count = m_journal.entries.size();
    const bool inPlace = changed &&
                         ((*changed < saved && count == saved) || (*changed == saved && count == saved + 1)) &&
                         lastSaveUsable();
    AtomicWrite options;
    options.keepReader = true;
    EntrySpans spans;
    QString problem;
    std::optional<StagedFile> file;
    // Into the folder held, not the path: the folder may be swapped for
    // another while the journal is encoded, and the write must not follow.
    if (inPlace) {
        const std::optional<EntryPatch> patch =
            encodeEntryPatch(m_last.spans, *changed, m_journal.entries.at(*changed), &problem);
        if (patch) {
            const int last = m_last.file.get();
            const qint64 size = m_last.identity.size;
            file.emplace(
                m_heldFolder.descriptor(), DataFolder::journal,
                [&](int fd) {
                    return copyFileRange(last, 0, patch->from, fd) && writeAllTo(fd, patch->bytes) &&
                           copyFileRange(last, patch->to, size - patch->to, fd);
                },
                options);
            spans = m_last.spans;
            applyEntryPatch(spans, *changed, *patch);
        }
    } else {
        // Copies of the lists share their data: nothing is duplicated here.
        Journal journal;
        journal.version = 2;
        journal.entries = m_journal.entries;
        journal.projects = m_journal.projects;
        journal.boards = m_journal.boards;
        file.emplace(
            m_heldFolder.descriptor(), DataFolder::journal,
            [&](int fd) {
                int failure = 0;
                const auto out = [fd, &failure](QByteArrayView piece) {
                    if (writeAllTo(fd, piece))
                        return true;
                    failure = errno;
                    return false;
                };
                if (encodeJournal(journal, out, spans, &problem))
                    return true;
                errno = failure != 0 ? failure : EINVAL;
                return false;
            },
            options);
    }
    if (file && file->sync(description)) {
        if (beforeLanding)
            beforeLanding();
        if (file->land(description)) {
            m_last.file = file->takeReader();
            const std::optional<FileIdentity> identity = identityOf(m_last.file.get());
            m_last.identity = identity.value_or(FileIdentity{});
            m_last.spans = identity ? std::move(spans) : EntrySpans{};
            return Saved::written;
        }
    }
    // The description is the system's own text, so the message reads
    // "Could not save: No space left on device"; or the entry that cannot be
    // written. The last save is still the file in place.
    if (!problem.isEmpty())
        *description = problem;
    // Also on the log, for whoever finds the journal older than they thought.
    qWarning().noquote() << saveFailurePrefix + *description;
    return Saved::failed;
}

bool Store::save()
{
    if (m_readOnly)
        return false;
    QString description;
    const Saved saved = write(&description);
    setError(saved == Saved::written ? std::nullopt : std::optional(saveFailurePrefix + description));
    return saved != Saved::failed;
}

void Store::setError(std::optional<QString> error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

bool Store::change(const std::function<bool(Lists &)> &edit)
{
    if (m_readOnly)
        return false;
    const Lists before = m_journal;
    const std::optional<QString> errorBefore = m_error;
    if (!edit(m_journal)) {
        m_journal = before;
        return false;
    }
    QString description;
    const Saved saved = write(&description);
    if (saved == Saved::failed)
        m_journal = before;
    m_error = saved == Saved::written ? std::nullopt : std::optional(saveFailurePrefix + description);
    publish(before, errorBefore);
    return saved != Saved::failed;
}

bool Store::changeBoard(const QUuid &projectID, const std::function<bool(TaskBoard &)> &edit)
{
    return change([&](Lists &lists) {
        const auto found = std::find_if(lists.boards.cbegin(), lists.boards.cend(),
                                        [&](const TaskBoard &board) { return board.projectID == projectID; });
        if (found == lists.boards.cend())
            return false;
        const qsizetype index = found - lists.boards.cbegin();
        TaskBoard board = *found;
        if (!edit(board))
            return false;
        lists.boards.replace(index, std::move(board));
        return true;
    });
}

bool Store::append(Entry entry, const std::function<void()> &beforeLanding)
{
    if (m_readOnly)
        return false;
    // Appending and, on failure, removing the one entry again leaves the
    // list as it was without copying it, which at 100,000 entries would
    // cost more than the write.
    m_journal.entries.append(std::move(entry));
    return commitEntries(
        m_journal.entries.size() - 1, [this] { m_journal.entries.removeLast(); }, beforeLanding);
}

bool Store::commitEntries(qsizetype changed, const std::function<void()> &undo,
                          const std::function<void()> &beforeLanding)
{
    const std::optional<QString> errorBefore = m_error;
    QString description;
    const Saved saved = write(&description, changed, beforeLanding);
    if (saved == Saved::failed)
        undo();
    else
        Q_EMIT entriesChanged();
    m_error = saved == Saved::written ? std::nullopt : std::optional(saveFailurePrefix + description);
    if (m_error != errorBefore)
        Q_EMIT errorChanged();
    return saved != Saved::failed;
}

void Store::publish(const Lists &before, const std::optional<QString> &errorBefore)
{
    // A list the edit never touched still shares its data with the copy.
    if (!m_journal.entries.isSharedWith(before.entries))
        Q_EMIT entriesChanged();
    if (!m_journal.projects.isSharedWith(before.projects))
        Q_EMIT projectsChanged();
    if (!m_journal.boards.isSharedWith(before.boards))
        Q_EMIT boardsChanged();
    if (m_error != errorBefore)
        Q_EMIT errorChanged();
}

} // namespace kesu
