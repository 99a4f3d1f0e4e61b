#pragma once

#include <QUuid>

#include <optional>

namespace kesu {

// Asks the main window to open a project's board (no project: the first
// one) and, when a source entry is named, to make a card from that note.
struct TaskBoardRequest
{
    std::optional<QUuid> projectID;
    std::optional<QUuid> sourceEntryID;

    friend bool operator==(const TaskBoardRequest &, const TaskBoardRequest &) = default;
};

} // namespace kesu
