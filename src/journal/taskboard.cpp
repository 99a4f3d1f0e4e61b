/*
 * Builds a project's default board with four lists, each with a fresh id, where only the last list
 * marks cards done. It also answers the live cards that one list shows, sorted by order with
 * stable_sort so that equal orders keep the board's card order.
 */
#include "journal/taskboard.h"

#include <algorithm>

namespace kesu {

TaskBoard TaskBoard::empty(const QUuid &projectID)
{
    TaskBoard board;
    board.id = QUuid::createUuid();
    board.projectID = projectID;
    const auto column = [](const QString &title, bool marksDone) {
        return TaskColumn{QUuid::createUuid(), title, marksDone};
    };
    board.columns = {
        column(QStringLiteral("To do"), false),
        column(QStringLiteral("In progress"), false),
        column(QStringLiteral("In review"), false),
        column(QStringLiteral("Done"), true),
    };
    return board;
}

QList<TaskCard> TaskBoard::liveCards(const QUuid &columnID) const
{
    QList<TaskCard> live;
    for (const TaskCard &card : cards) {
        // Archived cards are left out even though they keep their columnID.
        if (card.columnID == columnID && !card.archived)
            live.append(card);
    }
    std::stable_sort(live.begin(), live.end(), [](const TaskCard &a, const TaskCard &b) { return a.order < b.order; });
    return live;
}

} // namespace kesu
