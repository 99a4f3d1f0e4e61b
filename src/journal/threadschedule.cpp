#include "journal/threadschedule.h"

namespace kesu::ThreadSchedule {

namespace {

bool isWeekend(const QDate &day)
{
    const int weekday = day.dayOfWeek();
    return weekday == Qt::Saturday || weekday == Qt::Sunday;
}

QDate dayOf(const QDateTime &moment, const QTimeZone &zone)
{
    return moment.toTimeZone(zone).date();
}

} // namespace

QDateTime nextDate(const QDateTime &after, bool includeWeekends, const QTimeZone &zone)
{
    if (!includeWeekends)
        return nextWeekday(after, zone);
    // startOfDay, not midnight by hand: where daylight saving begins at
    // midnight that day has no 00:00 and starts at 01:00.
    return dayOf(after, zone).addDays(1).startOfDay(zone);
}

QDateTime nextWeekday(const QDateTime &after, const QTimeZone &zone)
{
    QDate day = dayOf(after, zone).addDays(1);
    while (isWeekend(day))
        day = day.addDays(1);
    return day.startOfDay(zone);
}

} // namespace kesu::ThreadSchedule
