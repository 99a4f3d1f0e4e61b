#include "window/archiveview.h"

#include "window/contentview.h"
#include "window/entryfilters.h"

namespace kesu {

ArchiveView::ArchiveView(ContentView &window, QWidget *parent)
    : WindowPage(window, parent)
{
    setObjectName(QStringLiteral("archivePage"));
}

void ArchiveView::refresh()
{
    setContent(window().listing(EntryFilters::archived(window().filtered()), QStringLiteral("Nothing tucked away yet."),
                                this));
}

} // namespace kesu
