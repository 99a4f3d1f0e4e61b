/*
 * Sorts one day's entries into the day page's groups and counts, finds the next thread day and its
 * resume entries, and formats the page's count, banner and next-day texts. Both dayGroups and
 * nextThreadDay take the next day from ThreadSchedule, starting from the date's moment in the
 * given zone.
 */
#include "window/model/daygroups.h"

#include "journal/threadschedule.h"

#include <algorithm>

namespace kesu {

DayGroups dayGroups(const QList<Entry> &daily, const QList<Entry> &filtered, DateStamp date, bool includeWeekends,
                    const QTimeZone &zone)
{
    DayGroups groups;
    for (const Entry &entry : daily) {
        // Each kind listed here goes to one list. Ideas, experiments and done entries are also
        // counted on the way.
        switch (entry.kind) {
        case Kind::task:
            groups.planned.append(entry);
            // Completed tasks are only counted; all tasks, open or not, stay in planned.
            groups.tasksCompleted += entry.completed ? 1 : 0;
            break;
        case Kind::resume:
            groups.threads.append(entry);
            break;
        case Kind::reflection:
            groups.reflections.append(entry);
            break;
        case Kind::idea:
            ++groups.ideas;
            groups.unfolded.append(entry);
            break;
        case Kind::experiment:
            ++groups.experiments;
            groups.unfolded.append(entry);
            break;
        case Kind::done:
            ++groups.created;
            groups.unfolded.append(entry);
            break;
        case Kind::note:
        case Kind::insight:
            groups.unfolded.append(entry);
            break;
        }
    }
    // A stable sort, so threads with equal dates keep their journal order.
    std::stable_sort(groups.threads.begin(), groups.threads.end(),
                     [](const Entry &a, const Entry &b) { return a.date < b.date; });

    // The same next date is computed again inside nextThreadDay, turned into that day's
    // midnight-to-midnight interval.
    groups.nextDay = ThreadSchedule::nextDate(dateTimeFrom(date, zone), includeWeekends, zone);
    const auto next = nextThreadDay(date, includeWeekends, zone);
    for (const Entry &entry : filtered) {
        // filtered may hold archived entries, so they are skipped here.
        if (!entry.archived && entry.kind == Kind::resume && next.contains(entry.date))
            groups.nextThreads.append(entry);
    }
    return groups;
}

EntryFilters::Interval nextThreadDay(DateStamp date, bool includeWeekends, const QTimeZone &zone)
{
    return EntryFilters::dayInterval(
        dateStampFrom(ThreadSchedule::nextDate(dateTimeFrom(date, zone), includeWeekends, zone)), zone);
}

QString dayCounts(const DayGroups &groups)
{
    // The numbers are filled in as given, with fixed words, so a count of 1 still reads "1 planned
    // tasks completed".
    return QStringLiteral("%1 planned tasks completed · %2 ideas · %3 experiments · %4 things created")
        .arg(groups.tasksCompleted)
        .arg(groups.ideas)
        .arg(groups.experiments)
        .arg(groups.created);
}

QString fetchedBanner(int count)
{
    return QStringLiteral("Kesu fetched %1 thoughts · review your day's draft").arg(count);
}

QString completeDate(const QDateTime &moment, const QLocale &locale)
{
    // Only the date part is formatted, in the locale's long format; the time is ignored.
    return locale.toString(moment.date(), QLocale::LongFormat);
}

QString nextDayLine(const QDateTime &nextDay, bool includeWeekends, const QLocale &locale)
{
    // The prefix already ends with a space, so the date is appended directly.
    return (includeWeekends ? DayTexts::nextDay : DayTexts::nextWeekday) + completeDate(nextDay, locale);
}

} // namespace kesu
