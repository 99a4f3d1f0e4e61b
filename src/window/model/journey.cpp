/*
 * Starts from the store's lineage and appends each descendant whose id is not yet listed; the id
 * set keeps a cycle of parents from listing an entry twice.
 */
#include "window/model/journey.h"

#include "journal/store.h"

#include <QSet>

namespace kesu {

QList<Entry> journeyOf(const Store &store, const Entry &entry)
{
    QList<Entry> steps = store.lineage(entry);
    QSet<QUuid> shown;
    shown.reserve(steps.size());
    for (const Entry &step : steps)
        shown.insert(step.id);
    for (const Entry &later : store.descendants(entry)) {
        if (!shown.contains(later.id)) {
            shown.insert(later.id);
            steps.append(later);
        }
    }
    return steps;
}

} // namespace kesu
