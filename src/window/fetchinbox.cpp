#include "window/fetchinbox.h"

#include "fetch/fetchservice.h"

namespace kesu::FetchInbox {

// The receiver has no inbox yet: nothing is pending and nothing changes.
int pendingOn(const FetchService &, const EntryFilters::Interval &)
{
    return 0;
}

void onChange(FetchService &, QObject *, const std::function<void()> &) {}

} // namespace kesu::FetchInbox
