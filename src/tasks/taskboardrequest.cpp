#include "tasks/taskboardrequest.h"

namespace kesu {

std::optional<TaskBoardRequest> taskBoardRequest(const QVariant &object)
{
    // Exact type only: QVariant would happily convert unrelated values.
    if (object.metaType() != QMetaType::fromType<TaskBoardRequest>())
        return std::nullopt;
    return object.value<TaskBoardRequest>();
}

} // namespace kesu
