#pragma once

#include "journal/records.h"

#include <QList>

namespace kesu {

class Store;

// An entry's journey: its lineage, root first and the entry itself last,
// then every later step by date. A hand-edited file with a cycle of parents
// can put an entry in both halves; it is listed once, where it first comes.
QList<Entry> journeyOf(const Store &store, const Entry &entry);

} // namespace kesu
