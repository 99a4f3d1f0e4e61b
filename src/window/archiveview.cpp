/*
 * Shows the window's filtered entries that are archived, in one entry listing made on the first
 * refresh.
 */
#include "window/archiveview.h"

#include "window/contentview.h"
#include "window/entryfilters.h"
#include "window/entrylisting.h"

namespace kesu {

ArchiveView::ArchiveView(ContentView &window, QWidget *parent)
    : WindowPage(window, parent)
{
    setObjectName(QStringLiteral("archivePage"));
}

void ArchiveView::refresh()
{
    const QList<Entry> archived = EntryFilters::archived(window().filtered());
    // Every later refresh refills that listing in place instead of replacing the page's content.
    if (m_listing) {
        m_listing->setEntries(archived);
        return;
    }
    m_listing = new EntryListing(window(), archived, QStringLiteral("Nothing tucked away yet."), this);
    setContent(m_listing);
}

} // namespace kesu
