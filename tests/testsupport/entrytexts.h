#pragma once

#include "journal/records.h"

#include <QStringList>

namespace testsupport {

// The entries' texts in their order: what a list shows, compared in one step.
inline QStringList texts(const QList<kesu::Entry> &entries)
{
    QStringList list;
    for (const kesu::Entry &e : entries)
        list << e.text;
    return list;
}

} // namespace testsupport
