#pragma once

#include "journal/taskboard.h"

#include <QUuid>

#include <optional>

namespace kesu {

// What opens the task editor. Every request has an id of its own, so asking
// twice for the same card opens a fresh editor each time.
struct TaskEditorRequest
{
    TaskEditorRequest(const QUuid &projectID, const QUuid &columnID, std::optional<TaskCard> card = std::nullopt)
        : id(QUuid::createUuid())
        , projectID(projectID)
        , columnID(columnID)
        , card(std::move(card))
    {
    }

    QUuid id;
    QUuid projectID;
    QUuid columnID;
    std::optional<TaskCard> card;
};

} // namespace kesu
