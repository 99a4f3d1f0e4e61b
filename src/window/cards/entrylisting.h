#pragma once

#include "window/cards/lazycolumn.h"

namespace kesu {

class PlainLabel;

// The window's list of entry cards: latest first, each with its date, or
// the caller's text when there is nothing to list. Cards are made in
// batches as the list scrolls into view, so a long archive costs only what
// is on screen.
class EntryListing : public LazyColumn
{
    Q_OBJECT

public:
    // `firstBatch`: the cards made at once, then at each new list of entries;
    // the rest come as the list nears the view.
    EntryListing(PageHost &host, const QList<Entry> &entries, const QString &empty, QWidget *parent = nullptr,
                 int firstBatch = batch);

    // Lists these entries in place of the last ones.
    void setEntries(const QList<Entry> &entries);

    static constexpr int batch = 20;

private:
    void showEmpty();

    QString m_emptyText;
    const int m_firstBatch;
    PlainLabel *m_empty = nullptr;
};

} // namespace kesu
