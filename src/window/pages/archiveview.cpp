#include "window/pages/archiveview.h"

#include "journal/store.h"

#include "window/shell/contentview.h"
#include "window/model/entryfilters.h"
#include "window/cards/entrylisting.h"

namespace kesu {

ArchiveView::ArchiveView(ContentView &window, QWidget *parent)
    : WindowPage(window, parent)
{
    setObjectName(QStringLiteral("archivePage"));
}

void ArchiveView::refresh()
{
    // The same as narrowing filtered(), in one pass: the search, which costs
    // most, reads only the archived entries, and only those are copied.
    const EntryFilters::Filter filter(window().projectFilter(), window().query());
    QList<Entry> archived;
    for (const Entry &entry : window().store().entries()) {
        if (entry.archived && filter.passes(entry))
            archived.append(entry);
    }
    if (m_listing) {
        m_listing->setEntries(archived);
        return;
    }
    m_listing = new EntryListing(window(), archived, QStringLiteral("Nothing tucked away yet."), this);
    setContent(m_listing);
}

} // namespace kesu
