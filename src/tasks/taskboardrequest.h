#pragma once

#include <QMetaType>
#include <QString>
#include <QUuid>
#include <QVariant>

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

// Posted on Notifier::defaultCenter() with a TaskBoardRequest as its object.
inline const QString openTaskBoard = QStringLiteral("KesuOpenTaskBoard");

// The request a notification's object carries, or none when the object is
// of any other type; a receiver acts on nothing else.
std::optional<TaskBoardRequest> taskBoardRequest(const QVariant &object);

} // namespace kesu

Q_DECLARE_METATYPE(kesu::TaskBoardRequest)
