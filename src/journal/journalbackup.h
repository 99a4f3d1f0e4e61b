#pragma once

#include "journal/records.h"
#include "journal/store.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>

namespace kesu {

class ThreadGate;

// The pictures an import copies: those of the backup's entries whose ids the
// journal lacks, each name once, in the backup's order, leaving out any name
// that is no plain file name of Images (Store::imageURL's rule).
QStringList picturesToImport(const QList<Entry> &journal, const Journal &backup);
// Adds to the lists what is new in the backup: the entries and projects
// whose ids they lack, then the boards whose id is new, whose project is in
// the lists by then and had no board before. A record repeated in the
// backup counts once, the first. Lists it adds nothing to stay shared.
void mergeBackup(Store::Lists &lists, const Journal &backup);

// A backup folder (the journal as "entries.json" beside a copy of Images)
// written from the store's journal, and merged back into it. The files are
// read and copied on a thread of their own, or by the caller when the
// system gives none; the journal changes only on the main thread, through
// Store::change, once the pictures are in place. One backup at a time.
// Failures set the store's error ("Backup failed: …", "Import failed: …").
class JournalBackup : public QObject
{
    Q_OBJECT

public:
    enum class Outcome {
        done,
        failed,
        cancelled,
    };
    Q_ENUM(Outcome)

    explicit JournalBackup(Store &store, QObject *parent = nullptr);
    // Stops what runs and waits for it; a backup folder being written goes.
    ~JournalBackup() override;

    bool running() const { return m_running; }

    // Makes the folder `location` (never one that exists, nor one inside
    // Images) and writes the backup into it; on failure or cancel the folder
    // goes again, so nothing half-written passes for a backup. False when it
    // cannot start, with the error set (none while a backup runs).
    bool startExport(const QString &location);
    // Reads the backup folder's journal, copies the pictures its new entries
    // need into Images (pictures copied before a failure or a cancel stay),
    // then merges what is new. False when it cannot start, as above.
    bool startImport(const QString &backupFolder);
    // Stops between two files; finished() follows with `cancelled`.
    void cancel();

Q_SIGNALS:
    // Pictures copied (or found in place) of those to copy.
    void progress(qsizetype done, qsizetype total);
    // Always once for every start that answered true, after the last progress.
    void finished(kesu::JournalBackup::Outcome outcome);

private:
    struct ImportJob;
    struct Result
    {
        Outcome outcome = Outcome::done;
        // Why it failed, without the prefix.
        QString description;
    };
    using Report = std::function<void(qsizetype done, qsizetype total)>;
    using Work = std::function<Result(std::stop_token stop, const Report &report)>;

    // Runs the work off the main thread (on it when no thread starts) and
    // hands its result to `then` on the main thread.
    void run(Work work, std::function<void(Result)> then);
    // Shows the failure as the store's error; false, for a start refused.
    bool fail(const QString &prefix, const QString &description);
    void end(Outcome outcome);
    // After the backup's journal is read: the pictures it needs, then the merge.
    void copyPictures(const std::shared_ptr<ImportJob> &job);
    void merge(const ImportJob &job);

    Store &m_store;
    std::shared_ptr<ThreadGate> m_gate;
    std::optional<std::jthread> m_thread;
    bool m_running = false;
    bool m_cancelled = false;
};

} // namespace kesu
