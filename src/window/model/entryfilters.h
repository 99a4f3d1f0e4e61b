#pragma once

#include "journal/projectfilter.h"
#include "journal/records.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace kesu {

// The window's view of the journal: the project filter and the search text,
// then the selected day or its week. Plain functions over the store's list,
// so every page reads the same answer and nothing is cached.
namespace EntryFilters {

// A search text prepared once and tried against many texts: case-insensitive
// by the locale's case folding, accents counted, a precomposed letter equal
// to the same letter with a combining mark. Taken exactly as typed.
class Search
{
public:
    explicit Search(const QString &query, const QLocale &locale = QLocale());

    bool isEmpty() const { return m_empty; }
    bool matches(const QString &text) const;

private:
    QString m_folded;
    bool m_empty;
    bool m_foldedIsAscii;
    bool m_turkic;
};

// The project filter and the search together, each read once, for pages
// that narrow further and need not copy what they drop. "all" passes every
// entry, Unsorted those without a project, a project's filter those whose
// project's upper-case id text is exactly the filter's text.
class Filter
{
public:
    Filter(const ProjectFilter &project, const QString &query, const QLocale &locale = QLocale());

    bool passes(const Entry &entry) const;

private:
    Search m_search;
    std::optional<QUuid> m_named;
    bool m_all;
    bool m_unsorted;
};

// The entries passing the project filter and the search, archived ones
// included, in journal order.
QList<Entry> filtered(const QList<Entry> &entries, const ProjectFilter &project, const QString &query,
                      const QLocale &locale = QLocale());

// A half-open span of time: start ≤ d < end.
struct Interval
{
    DateStamp start;
    DateStamp end;

    bool contains(DateStamp stamp) const { return start <= stamp && stamp < end; }
};

// The calendar day holding the moment, midnight to midnight in the zone.
Interval dayInterval(DateStamp date, const QTimeZone &zone = QTimeZone::systemTimeZone());
// The week holding the moment, starting on the given weekday; none only for
// a moment no calendar can place.
std::optional<Interval> weekInterval(DateStamp date, Qt::DayOfWeek firstDay = QLocale().firstDayOfWeek(),
                                     const QTimeZone &zone = QTimeZone::systemTimeZone());

// The non-archived entries on the selected day, journal order.
QList<Entry> daily(const QList<Entry> &filtered, DateStamp date, const QTimeZone &zone = QTimeZone::systemTimeZone());
// The non-archived entries in the selected day's week, journal order.
QList<Entry> week(const QList<Entry> &filtered, DateStamp date, Qt::DayOfWeek firstDay = QLocale().firstDayOfWeek(),
                  const QTimeZone &zone = QTimeZone::systemTimeZone());
// The archived entries, journal order.
QList<Entry> archived(const QList<Entry> &filtered);

// Latest first; equal dates keep the order they came in.
QList<Entry> latestFirst(QList<Entry> entries);

} // namespace EntryFilters

} // namespace kesu
