/*
 * Constructs the sheet request, copying every argument and drawing a fresh random id with
 * QUuid::createUuid.
 */
#include "window/model/entrycomposition.h"

namespace kesu {

EntryComposition::EntryComposition(Kind kind, bool projectIsPreset, std::optional<QUuid> projectID, DateStamp date)
    : id(QUuid::createUuid())
    , kind(kind)
    , projectIsPreset(projectIsPreset)
    , projectID(projectID)
    , date(date)
{
}

} // namespace kesu
