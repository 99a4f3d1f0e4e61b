#pragma once

#include "fetch/fetchrecords.h"
#include "journal/records.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace kesu {

class Store;

// The inbox of fetched excerpts: fetched-ideas.json in the store's folder,
// written through the folder the store holds. Main thread only.
//
// An inbox file that cannot be read or decoded is never overwritten: the
// inbox turns read-only and refuses every change.
class FetchInbox
{
public:
    struct Reports
    {
        // A save's outcome: its failure in words, or none when it succeeded.
        std::function<void(const std::optional<QString> &failure)> saved;
        // The records changed, told once the operation has ended.
        std::function<void()> changed;
    };

    FetchInbox(Store &store, Reports reports);

    // Reads the file, once, at the start; a file that cannot be read or
    // decoded makes the inbox read-only and is answered with what to say.
    std::optional<QString> load();

    // Every record in arrival order, whatever its state.
    const QList<FetchedIdea> &ideas() const { return m_ideas; }
    bool readOnly() const { return m_readOnly; }
    QString path() const;

    // Appends the records whose ids were never seen (nor earlier in the
    // list) and saves: how many were added, or none when the save failed,
    // and then nothing was.
    std::optional<int> add(const QList<FetchedIdea> &records);
    // Writes the whole inbox; true when the file holds ideas. Refused while
    // read-only.
    bool persist();
    // Keeps a pending record as a journal entry (unless an entry with its id
    // exists already) and marks it accepted. True when the record is
    // accepted and saved; a failed save keeps the entry and the accepted
    // state in memory and answers false.
    bool accept(const FetchedIdea &idea, const QString &text, Kind kind, const std::optional<QUuid> &projectID);
    // Sets a record aside; a failed save restores its earlier state.
    void dismiss(const FetchedIdea &idea);

private:
    qsizetype indexOf(const QString &id) const;
    void changed() const
    {
        if (m_reports.changed)
            m_reports.changed();
    }

    Store &m_store;
    Reports m_reports;
    QList<FetchedIdea> m_ideas;
    QSet<QString> m_seen;
    bool m_readOnly = false;
};

} // namespace kesu
