#pragma once

#include "journal/journalcoding.h"
#include "journal/records.h"
#include "platform/fileio.h"

#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace kesu {

class ImageConverter;
class ThreadGate;

// The single owner of the journal. Loads entries.json once when made, keeps
// the lists in memory and writes the whole file atomically after every
// change. A journal that cannot be read is never overwritten: the store turns
// read-only instead. Main thread only.
class Store : public QObject
{
    Q_OBJECT

public:
    // The journal's published lists, as one value a change edits.
    struct Lists
    {
        QList<Entry> entries;
        QList<Project> projects;
        QList<TaskBoard> boards;
    };

    // With no folder, the default data folder is used.
    explicit Store(std::optional<QString> folder = std::nullopt, QObject *parent = nullptr);
    ~Store() override;

    // The user's data folder + "Solvane"; empty when the system names none.
    static QString defaultFolder();

    // Where "now" comes from for the dates the store gives (a new entry's, a
    // card's created, updated and completed dates) and for whatever else asks
    // what day it is (the pages, the sheets, Fetch); the wall clock unless set.
    void setClock(StampClock clock) { m_clock = std::move(clock); }
    DateStamp now() const { return m_clock(); }

    const QList<Entry> &entries() const { return m_journal.entries; }
    const QList<Project> &projects() const { return m_journal.projects; }
    const QList<TaskBoard> &boards() const { return m_journal.boards; }
    const std::optional<QString> &error() const { return m_error; }
    // The last failure shown to the user; operations of their own (a backup)
    // set theirs here too.
    void setError(std::optional<QString> error);
    bool readOnly() const { return m_readOnly; }

    QString folder() const { return m_folder; }
    QString url() const;    // the journal file
    static QString journalFile(const QString &folder);
    QString images() const; // the folder of attached images

    // Writes the whole journal. Clears the error on success and sets
    // "Could not save: …" otherwise. False when the write failed: the caller
    // undoes its change. When the folder at the store's path is no longer
    // the one it opened (moved away, or replaced by a backup or by another
    // Kesu's folder), nothing is written into it, and the answer is still
    // true: the change stays in memory and on screen, and reaches the disk
    // with the first save after the folder is back.
    bool save();
    // None while the data folder at folder() is the one the store opened;
    // otherwise why nothing of the journal's may be written there now.
    std::optional<QString> folderReplaced() const;

    enum class Saved {
        written,
        failed,   // the change is to be undone
        withheld, // the data folder is away; the change stays unsaved
    };
    // Writes one of Kesu's own files into the data folder, or into its
    // sub-folder `subfolder` (made when missing), atomically and relative to
    // the folder the store holds: the path only decides whether to write
    // (withheld while folderReplaced(), which *description then gives), and
    // whatever is renamed meanwhile, the file lands in this very folder or
    // nowhere. Failed with the system's text of what failed.
    Saved writeFile(const QString &subfolder, const QString &name, QByteArrayView bytes, QString *description,
                    std::optional<mode_t> mode = std::nullopt) const;
    // Removes what an atomic write of the data folder's file `name` left
    // behind when the process died mid-write. Only one Kesu runs on a data
    // folder, so nothing else is writing it.
    void removeLeftovers(const QString &name) const;

    // The one shape of every change: edit a copy of the lists (the edit
    // answers false to refuse, and then nothing is written), save, and put
    // the old lists back when the save fails (not when it is withheld). Views
    // hear of it once, after the save and any undo, so they never see a
    // half-done change. Refused on a read-only journal.
    bool change(const std::function<bool(Lists &)> &edit);
    // The one board change (see TaskBoards): edit a copy of the project's
    // board (the edit answers false to refuse), put it in place and save; a
    // failed save puts the old board back.
    bool changeBoard(const QUuid &projectID, const std::function<bool(TaskBoard &)> &edit);

    // ---- Entries and projects (storeentries.cpp) ----
    // Every change is refused silently (false, none) on bad input or a
    // read-only journal, and is saved at once or undone when the save fails
    // (and kept unsaved while the data folder is away, as with save()).

    // Appends a new entry with the trimmed text, dated now() unless a date
    // is given; the optional fields are stored exactly as passed, with no
    // check that the project or parent exists. The entry gets a fresh id
    // unless one is given, so a caller can tell later whether it was saved.
    // `beforeLanding` runs once the new journal's bytes are on disk, just
    // before the file is renamed into the journal's place (which may still
    // fail), and not at all when it never got that far: for what must be
    // on disk before the entry is.
    bool add(const QString &text, Kind kind, std::optional<DateStamp> date = std::nullopt,
             const std::optional<QUuid> &projectID = std::nullopt, const std::optional<QUuid> &parentID = std::nullopt,
             const std::optional<QString> &link = std::nullopt, const std::optional<QString> &imageName = std::nullopt,
             const std::optional<QString> &fetchID = std::nullopt, const std::optional<QUuid> &id = std::nullopt,
             const std::function<void()> &beforeLanding = {});
    // Applies the edit to the stored entry with the given entry's id (the
    // rest of the given value is ignored, so a stale copy is fine). The id
    // stays whatever the edit does, and a text it changes is trimmed; an
    // edit that leaves the text empty is refused. True when saved.
    bool update(const Entry &entry, const std::function<void(Entry &)> &edit);
    // The new project's id; the name is trimmed and the aliases cleaned.
    std::optional<QUuid> addProject(const QString &name, qint64 color, const QString &symbol,
                                    const QStringList &aliases = {});
    bool updateProject(const Project &project, const QString &name, qint64 color, const QString &symbol,
                       const QStringList &aliases);
    std::optional<Project> project(const std::optional<QUuid> &id) const;
    // The thread that leads to the entry: its oldest reachable ancestor
    // first, the entry itself last. A missing parent ends it, and so does an
    // entry that would come a second time.
    QList<Entry> lineage(const Entry &entry) const;
    // Every stored entry whose lineage holds the entry, by date, ties in
    // journal order.
    QList<Entry> descendants(const Entry &entry) const;
    // The entries as a Markdown list for the clipboard (see weekmarkdown.h).
    QString markdown(const QList<Entry> &entries, const QLocale &locale = QLocale(),
                     const QTimeZone &zone = QTimeZone::systemTimeZone()) const;

    // ---- Images (storeimages.cpp) ----
    // Attaching consults no read-only state. Pictures are decoded by the
    // converter, which is the caller's and must outlive the store.
    void setImageConverter(const ImageConverter *converter) { m_imageConverter = converter; }

    // Attaches the picture at path: the new file name in Images, or none
    // (failed with "Could not attach image: …").
    std::optional<QString> attachImageFile(const QString &path);
    // The file of an entry's image name; none for any name that is not one
    // plain file name inside Images.
    std::optional<QString> imageURL(const QString &name) const;
    // The Images folder, opened through the folder held; not valid (and
    // *description says why) when the data folder was replaced or Images
    // is not a folder of its own.
    Descriptor openImages(QString *description) const;

Q_SIGNALS:
    void entriesChanged();
    void projectsChanged();
    void boardsChanged();
    void errorChanged();

private:
    // The change `add` makes: one entry at the end, saved, or removed again
    // when the save fails.
    bool append(Entry entry, const std::function<void()> &beforeLanding);
    // Saves an edit already made in place to the entry at `changed` (or the
    // one appended there): publishes it, or runs the undo and sets the error
    // when the save fails.
    bool commitEntries(qsizetype changed, const std::function<void()> &undo,
                       const std::function<void()> &beforeLanding = {});
    void load();
    // Reads and decodes the regular file at url(); throws std::bad_alloc
    // when it does not fit in memory.
    void loadFile();
    // Finds on a thread of its own (the store waits for it when it goes)
    // whether the file read is the journal's own encoding, and where its
    // entries lie, so the first save after launch also encodes only its
    // change; a save before it ends makes it moot.
    void encodeAhead(ReadFile file);
    void failLoad(const QString &description);
    // Encodes and writes; unless written, *description says why. With
    // `changed`, the journal differs from the last save only in the entry at
    // that place, changed or appended. `beforeLanding` as add() takes it.
    Saved write(QString *description, std::optional<qsizetype> changed = std::nullopt,
                const std::function<void()> &beforeLanding = {}) const;
    void publish(const Lists &before, const std::optional<QString> &errorBefore);

    const ImageConverter *m_imageConverter = nullptr;

    QString m_folder;
    // The data folder as loaded; saves go only into this very folder.
    HeldFolder m_heldFolder;
    Lists m_journal;
    // The file of the last save (or the one read, once it proved to be the
    // journal's own encoding), still open, and where its entries lie: a save
    // of one changed or added entry encodes that entry alone and copies the
    // rest from there. Its bytes stay on disk, not in memory; a file changed
    // since by anyone else is not used. end < 0 while there is none.
    struct LastSave
    {
        Descriptor file;
        FileIdentity identity;
        EntrySpans spans;
    };
    mutable LastSave m_last;
    bool lastSaveUsable() const;
    std::optional<QString> m_error;
    bool m_readOnly = false;
    StampClock m_clock = dateStampNow;
    // The encoding ahead and the way its result comes back.
    std::optional<std::thread> m_encoder;
    std::shared_ptr<ThreadGate> m_encoderGate;
};

} // namespace kesu
