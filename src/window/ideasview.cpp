#include "window/ideasview.h"

#include "window/contentview.h"

namespace kesu {

IdeasView::IdeasView(ContentView &window, QWidget *parent)
    : WindowPage(window, parent)
{
    setObjectName(QStringLiteral("ideasPage"));
}

void IdeasView::refresh()
{
    QList<Entry> ideas;
    for (const Entry &entry : window().filtered()) {
        if (!entry.archived && entry.kind == Kind::idea)
            ideas.append(entry);
    }
    setContent(window().listing(ideas, QString(), this));
}

} // namespace kesu
