/*
 * Bridges the window to the Fetch inbox: counts a day's fetched ideas via fetchedCount and
 * forwards the ideasChanged signal to a callback.
 */
#include "window/model/fetchpending.h"

#include "fetch/fetchservice.h"
#include "window/model/daygroups.h"

#include <QObject>

namespace kesu::FetchPending {

int pendingOn(const FetchService &fetch, const EntryFilters::Interval &day)
{
    return fetchedCount(fetch.ideas(), day);
}

void onChange(FetchService &fetch, QObject *context, const std::function<void()> &changed)
{
    QObject::connect(&fetch, &FetchService::ideasChanged, context, changed);
}

} // namespace kesu::FetchPending
