#pragma once

#include "window/model/entryfilters.h"

#include <functional>

class QObject;

namespace kesu {

class FetchService;

// What the window reads of the Fetch inbox.
namespace FetchPending {

// The pending excerpts captured on the day.
int pendingOn(const FetchService &fetch, const EntryFilters::Interval &day);
// Calls back, in the context's thread and lifetime, whenever the inbox changes.
void onChange(FetchService &fetch, QObject *context, const std::function<void()> &changed);

} // namespace FetchPending

} // namespace kesu
