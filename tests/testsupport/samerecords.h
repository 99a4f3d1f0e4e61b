#pragma once

#include "journal/records.h"

#include <algorithm>
#include <tuple>

namespace testsupport {

// Two lists of entries hold the same records, field by field (entries have
// no equality of their own: the journal tells them apart by id alone).
inline bool sameEntries(const QList<kesu::Entry> &a, const QList<kesu::Entry> &b)
{
    const auto fields = [](const kesu::Entry &e) {
        return std::tie(e.id, e.text, e.kind, e.date, e.completed, e.archived, e.projectID, e.parentID, e.link,
                        e.imageName, e.fetchID);
    };
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                      [&](const kesu::Entry &x, const kesu::Entry &y) { return fields(x) == fields(y); });
}

} // namespace testsupport
