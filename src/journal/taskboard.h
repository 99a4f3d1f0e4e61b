#pragma once

#include "journal/referencedate.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace kesu {

struct TaskColumn
{
    QUuid id;
    QString title;
    bool marksDone = false;

    friend bool operator==(const TaskColumn &, const TaskColumn &) = default;
};

struct TaskCard
{
    QUuid id;
    QString title;
    QString details;
    std::optional<QUuid> sourceEntryID;
    QUuid columnID;
    qint64 order = 0;
    DateStamp createdAt = 0;
    DateStamp updatedAt = 0;
    // Present exactly while the card stands in a list that marks done.
    std::optional<DateStamp> completedAt;
    bool archived = false;

    friend bool operator==(const TaskCard &, const TaskCard &) = default;
};

struct TaskBoard
{
    QUuid id;
    QUuid projectID;
    QList<TaskColumn> columns;
    // Every card of every list, archived ones included, in creation order.
    QList<TaskCard> cards;

    friend bool operator==(const TaskBoard &, const TaskBoard &) = default;

    // A new board with the four standard lists, all ids fresh.
    static TaskBoard empty(const QUuid &projectID);

    // The cards a list shows: live cards of that list by ascending order,
    // ties kept in the board's card order.
    QList<TaskCard> liveCards(const QUuid &columnID) const;
};

} // namespace kesu
