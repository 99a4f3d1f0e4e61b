#include "window/pages/archiveview.h"

#include "journal/store.h"
#include "window/cards/entrylisting.h"
#include "window/model/entryfilters.h"
#include "window/model/windowstate.h"

namespace kesu {

ArchiveView::ArchiveView(WindowState &state, PageHost &host, QWidget *parent)
    : WindowPage(state, host, parent)
{
    setObjectName(QStringLiteral("archivePage"));
}

void ArchiveView::refresh()
{
    // The same as narrowing filtered(), in one pass: the search, which costs
    // most, reads only the archived entries, and only those are copied.
    const EntryFilters::Filter filter(state().projectFilter(), state().query());
    QList<Entry> archived;
    for (const Entry &entry : store().entries()) {
        if (entry.archived && filter.passes(entry))
            archived.append(entry);
    }
    if (m_listing) {
        m_listing->setEntries(archived);
        return;
    }
    m_listing = new EntryListing(host(), archived, QStringLiteral("Nothing tucked away yet."), this);
    setContent(m_listing);
}

} // namespace kesu
