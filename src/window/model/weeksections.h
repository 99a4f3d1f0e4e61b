#pragma once

#include "journal/records.h"

#include <QList>
#include <QString>

namespace kesu {

// The week page's texts.
namespace WeekTexts {
inline const QString title = QStringLiteral("A week of making room.");
inline const QString subtitle = QStringLiteral("A record of your work, without a score.");
inline const QString copy = QStringLiteral("Copy as Markdown");
inline const QString empty = QStringLiteral("Your captured work will gather here throughout the week.");
inline const QString plansDone = QStringLiteral("Plans brought to life");
inline const QString plansOpen = QStringLiteral("Still open — keep, move or let go.");
} // namespace WeekTexts

// One titled group of the week page.
struct WeekSection
{
    // The page's rows in their fixed order: the kinds, then the tasks.
    enum Place { done, experiment, insight, idea, resume, reflection, plansDone, plansOpen, placeCount };

    // What the section is across changes; two sections share the title "Thought".
    Place place = done;
    QString title;
    int titleSize = 23;   // serif, in pixels
    QList<Entry> entries; // journal order
};

// The week's entries grouped for the page: done, experiments, insights,
// ideas, threads and reflections under their kinds' names, then completed
// and open tasks. Empty groups are left out; notes are never shown.
QList<WeekSection> weekSections(const QList<Entry> &week);

} // namespace kesu
