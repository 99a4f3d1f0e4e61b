#pragma once

#include "journal/records.h"
#include "window/lazycolumn.h"

#include <QList>

class QVBoxLayout;

namespace kesu {

class ContentView;

// The window's list of entry cards: latest first, each with its date, or
// the caller's text when there is nothing to list. Cards are made in
// batches as the list scrolls into view, so a long archive costs only what
// is on screen.
class EntryListing : public LazyColumn
{
    Q_OBJECT

public:
    EntryListing(ContentView &window, const QList<Entry> &entries, const QString &empty, QWidget *parent = nullptr);

    int totalCount() const override { return int(m_entries.size()); }
    int builtCount() const override { return m_built; }

    static constexpr int batch = 20;

protected:
    void buildNext() override;

private:
    ContentView &m_window;
    QList<Entry> m_entries;
    QVBoxLayout *m_layout;
    int m_built = 0;
};

} // namespace kesu
