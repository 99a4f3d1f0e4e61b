#pragma once

#include "journal/records.h"
#include "window/model/entryfilters.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace kesu {

// The day page's texts.
namespace DayTexts {
inline const QString planned = QStringLiteral("What I planned");
inline const QString unfolded = QStringLiteral("What unfolded");
inline const QString plannedHint = QStringLiteral("One intention is enough.");
inline const QString unfoldedHint = QStringLiteral("The unexpected belongs here, too.");
inline const QString emptyTitle = QStringLiteral("A fresh page. No catching up required.");
inline const QString emptyLine = QStringLiteral("Start with an intention, a small discovery, or something you made.");
inline const QString todaysThread = QStringLiteral("Today's thread");
inline const QString threadsOfDay = QStringLiteral("Threads for this day");
inline const QString noThread = QStringLiteral("No thread left for this day yet.");
inline const QString leaveThread = QStringLiteral("Leave a thread for tomorrow");
inline const QString nextDay = QStringLiteral("Next day: ");
inline const QString nextWeekday = QStringLiteral("Next weekday: ");
inline const QString addThread = QStringLiteral("Add where to continue…");
inline const QString shape = QStringLiteral("The shape of your day");
inline const QString editReflection = QStringLiteral("Edit reflection");
inline const QString meaningful = QStringLiteral("What felt meaningful today?");
// The names of the columns' add buttons, which show only a symbol.
inline const QString addPlan = QStringLiteral("Add a plan");
inline const QString addThought = QStringLiteral("Add a thought");
} // namespace DayTexts

// What one day of the journal holds, as the day page shows it.
struct DayGroups
{
    QList<Entry> planned;     // tasks, open and completed
    QList<Entry> unfolded;    // notes, ideas, experiments, insights, done
    QList<Entry> threads;     // resume entries of the day, earliest first
    QDateTime nextDay;        // start of the next thread day
    QList<Entry> nextThreads; // resume entries of that day, journal order
    QList<Entry> reflections;
    int tasksCompleted = 0;
    int ideas = 0;
    int experiments = 0;
    int created = 0;
};

// daily: the filtered, non-archived entries of the day; filtered: every
// entry passing the filter and search, archived ones included (only its
// resume entries of the next thread day are read).
DayGroups dayGroups(const QList<Entry> &daily, const QList<Entry> &filtered, DateStamp date, bool includeWeekends,
                    const QTimeZone &zone = QTimeZone::systemTimeZone());

// The next thread day after the date's day, midnight to midnight.
EntryFilters::Interval nextThreadDay(DateStamp date, bool includeWeekends,
                                     const QTimeZone &zone = QTimeZone::systemTimeZone());

// "1 planned tasks completed · 0 ideas · …": the words never change with the numbers.
QString dayCounts(const DayGroups &groups);
// "Kesu fetched 3 thoughts · review your day's draft", whatever the count.
QString fetchedBanner(int count);
// "Next weekday: " or "Next day: " and the date in full.
QString nextDayLine(const QDateTime &nextDay, bool includeWeekends, const QLocale &locale = QLocale());
// The day in full, no time: "Friday, June 12, 2026".
QString completeDate(const QDateTime &moment, const QLocale &locale = QLocale());

// Whether a fetched excerpt counts for the day's banner: still pending and
// captured on that day.
inline bool fetchedOnDay(const QString &state, DateStamp capturedAt, const EntryFilters::Interval &day)
{
    return state == QLatin1String("pending") && day.contains(capturedAt);
}

// The banner's count over an inbox (any list of records with a state and a capture time).
template <typename Ideas> int fetchedCount(const Ideas &ideas, const EntryFilters::Interval &day)
{
    int count = 0;
    for (const auto &idea : ideas)
        count += fetchedOnDay(idea.state, idea.capturedAt, day) ? 1 : 0;
    return count;
}

} // namespace kesu
