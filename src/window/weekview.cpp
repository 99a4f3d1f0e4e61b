#include "window/weekview.h"

#include "window/contentview.h"

namespace kesu {

WeekView::WeekView(ContentView &window, QWidget *parent)
    : WindowPage(window, parent)
{
    setObjectName(QStringLiteral("weekPage"));
}

void WeekView::refresh()
{
    setContent(window().listing(window().week(), QString(), this));
}

} // namespace kesu
