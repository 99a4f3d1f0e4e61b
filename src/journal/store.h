#pragma once

#include "journal/records.h"

#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <optional>

namespace kesu {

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

    // The user's data folder + "Solvane"; empty when the system names none.
    static QString defaultFolder();

    const QList<Entry> &entries() const { return m_journal.entries; }
    const QList<Project> &projects() const { return m_journal.projects; }
    const QList<TaskBoard> &boards() const { return m_journal.boards; }
    const std::optional<QString> &error() const { return m_error; }
    bool readOnly() const { return m_readOnly; }

    QString folder() const { return m_folder; }
    QString url() const;    // the journal file
    QString images() const; // the folder of attached images

    // Writes the whole journal; true on success. Clears the error on success
    // and sets "Could not save: …" on failure; the caller undoes its change.
    bool save();

    // ---- Entries and projects (storeentries.cpp) ----
    // Every change is refused silently (false, none) on bad input or a
    // read-only journal, and is saved at once or undone when the save fails.

    // Appends a new entry with the trimmed text; the optional fields are
    // stored exactly as passed, with no check that the project or parent exists.
    bool add(const QString &text, Kind kind, DateStamp date = dateStampNow(),
             const std::optional<QUuid> &projectID = std::nullopt, const std::optional<QUuid> &parentID = std::nullopt,
             const std::optional<QString> &link = std::nullopt, const std::optional<QString> &imageName = std::nullopt,
             const std::optional<QString> &fetchID = std::nullopt);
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
    // ---- end of entries and projects ----

Q_SIGNALS:
    void entriesChanged();
    void projectsChanged();
    void boardsChanged();
    void errorChanged();

protected:
    // The one shape of every change: edit a copy of the lists (the edit
    // answers false to refuse, and then nothing is written), save, and put
    // the old lists back when the save fails. Views hear of it once, after
    // the save and any undo, so they never see a half-done change.
    bool change(const std::function<bool(Lists &)> &edit);

private:
    void load();
    void failLoad(const QString &description);
    // Encodes and writes; on failure answers false with *description set.
    bool write(QString *description) const;
    void setError(std::optional<QString> error);
    void publish(const Lists &before, const std::optional<QString> &errorBefore);

    QString m_folder;
    Lists m_journal;
    std::optional<QString> m_error;
    bool m_readOnly = false;
};

} // namespace kesu
