#pragma once

#include "window/cards/lazycolumn.h"

namespace kesu {

// A column of entry cards in the order given. A few are made at once and
// the rest as the column nears the visible part of the window's scroll
// area (or as the keyboard focus reaches the last ones), so a busy day
// costs what is on screen.
class CardStack : public LazyColumn
{
    Q_OBJECT

public:
    CardStack(PageHost &host, const QList<Entry> &entries, bool showDate, QWidget *parent = nullptr);

    // Shows these entries in place of the last ones.
    void setEntries(const QList<Entry> &entries) { place(entries, firstBatch); }

    static constexpr int firstBatch = 12;
    static constexpr int batch = 24;
};

} // namespace kesu
