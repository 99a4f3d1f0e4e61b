/*
 * Groups a week's entries into titled sections for the week page: one per kind in a fixed order,
 * then the tasks split by completion. Empty sections are dropped.
 */
#include "window/model/weeksections.h"

#include <array>

namespace kesu {

QList<WeekSection> weekSections(const QList<Entry> &week)
{
    // This order must match the first six values of WeekSection::Place, because the loop index is
    // cast to Place. Kinds left out of the array, such as notes, never appear.
    static constexpr std::array<Kind, 6> kinds = {Kind::done, Kind::experiment, Kind::insight,
                                                  Kind::idea, Kind::resume,     Kind::reflection};
    QList<WeekSection> sections;
    for (int place = 0; place < int(kinds.size()); ++place) {
        const Kind kind = kinds[place];
        // Kind sections use the 23 px title size; of the task sections, only the open plans use
        // 22.
        WeekSection section{WeekSection::Place(place), displayName(kind), 23, {}};
        for (const Entry &entry : week) {
            if (entry.kind == kind)
                section.entries.append(entry);
        }
        if (!section.entries.isEmpty())
            sections.append(section);
    }
    WeekSection done{WeekSection::plansDone, WeekTexts::plansDone, 23, {}};
    WeekSection open{WeekSection::plansOpen, WeekTexts::plansOpen, 22, {}};
    for (const Entry &entry : week) {
        if (entry.kind == Kind::task)
            (entry.completed ? done : open).entries.append(entry);
    }
    for (WeekSection *section : {&done, &open}) {
        if (!section->entries.isEmpty())
            sections.append(*section);
    }
    return sections;
}

} // namespace kesu
