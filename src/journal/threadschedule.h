#pragma once

#include <QDateTime>
#include <QTimeZone>

namespace kesu {

// The date of a "Continue from here" entry: the start of the next day, or of
// the next weekday (Monday to Friday). Days are calendar days in the user's
// time zone; the time of day of the given moment plays no part.
namespace ThreadSchedule {

QDateTime nextDate(const QDateTime &after, bool includeWeekends, const QTimeZone &zone = QTimeZone::systemTimeZone());
QDateTime nextWeekday(const QDateTime &after, const QTimeZone &zone = QTimeZone::systemTimeZone());

} // namespace ThreadSchedule

} // namespace kesu
