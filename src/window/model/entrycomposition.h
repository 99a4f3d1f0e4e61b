#pragma once

#include "journal/records.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace kesu {

// A request for the window's new-entry sheet. Every request gets its own id,
// so two made alike are still two requests (the sheet opens for each).
struct EntryComposition
{
    EntryComposition(Kind kind, bool projectIsPreset, std::optional<QUuid> projectID, DateStamp date);

    QUuid id;
    Kind kind;
    // The opener chose the project: the editor must not pick one from the text.
    bool projectIsPreset;
    std::optional<QUuid> projectID;
    DateStamp date;
};

} // namespace kesu
