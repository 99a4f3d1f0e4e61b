#pragma once

#include "journal/records.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace kesu {

class Store;

// The task boards of a store's journal, their cards and lists. A refusal
// (blank title, unknown project, board, list or card, a read-only journal)
// answers false or none and changes, writes and publishes nothing. Every
// change of an existing board goes through Store::changeBoard, so it is
// saved at once or undone. Holds nothing but the store; main thread only.
class TaskBoards
{
public:
    explicit TaskBoards(Store &store)
        : m_store(store)
    {
    }

    // The project's board (the first, should a hand-edited file hold two).
    std::optional<TaskBoard> taskBoard(const QUuid &projectID) const;
    // True when the project has a board afterwards; makes and saves the
    // default board when it has none.
    bool ensureTaskBoard(const QUuid &projectID);
    // The new card's id, or the id of the live card already made from
    // sourceEntryID (then nothing is written). No or an unknown list: the
    // board's first list.
    std::optional<QUuid> addTask(const QUuid &projectID, const std::optional<QUuid> &columnID, const QString &title,
                                 const QString &details = {}, const std::optional<QUuid> &sourceEntryID = std::nullopt);
    // A card from a journal note: its first line (100 characters at most) as
    // title, the whole note as details unless it is the title alone.
    std::optional<QUuid> taskFromNote(const Entry &entry, const QUuid &projectID);
    bool editTask(const QUuid &projectID, const QUuid &cardID, const QString &title, const QString &details);
    // Puts a live card before the live card `before` of the target list, or
    // last, and numbers the lists it touched 0, 1, 2 …
    bool moveTask(const QUuid &projectID, const QUuid &cardID, const QUuid &columnID,
                  const std::optional<QUuid> &before = std::nullopt);
    // Restoring puts the card last among the live cards of its list.
    bool archiveTask(const QUuid &projectID, const QUuid &cardID, bool archived);

    bool addTaskColumn(const QUuid &projectID, const QString &title, bool marksDone);
    bool editTaskColumn(const QUuid &projectID, const QUuid &columnID, const QString &title, bool marksDone);
    // Swaps the list with the one offset places away.
    bool reorderTaskColumn(const QUuid &projectID, const QUuid &columnID, qint64 offset);
    // Moves every card of the list, archived ones too, to the end of moveTo
    // in creation order, then deletes the list.
    bool removeTaskColumn(const QUuid &projectID, const QUuid &columnID, const QUuid &moveTo);

private:
    Store &m_store;
};

} // namespace kesu
