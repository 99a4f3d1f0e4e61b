#pragma once

#include "journal/records.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <optional>

namespace kesu {

using ProjectLookup = std::function<std::optional<Project>(const std::optional<QUuid> &)>;

// A list of entries as a Markdown list to paste elsewhere: oldest first (ties
// keep the given order), one item per entry, a blank line between items, no
// heading and no final line break.
QString weekMarkdown(const QList<Entry> &entries, const ProjectLookup &projectOf, const QLocale &locale,
                     const QTimeZone &zone);

// A moment with the abbreviated month, the day and the year, then hours and
// minutes, in the locale's own pattern and the given zone.
QString markdownDate(DateStamp date, const QLocale &locale, const QTimeZone &zone);

} // namespace kesu
