/*
 * Starts a new entry draft under a freshly generated id, and reads a project id out of a selection
 * string by parsing it as a UUID.
 */
#include "window/entrycomposition.h"

#include "journal/uuidtext.h"

namespace kesu {

EntryComposition::EntryComposition(Kind kind, bool projectIsPreset, std::optional<QUuid> projectID, DateStamp date)
    : id(QUuid::createUuid())
    , kind(kind)
    , projectIsPreset(projectIsPreset)
    , projectID(projectID)
    , date(date)
{
}

std::optional<QUuid> projectFromSelection(const QString &selection)
{
    return parseUuid(selection);
}

} // namespace kesu
