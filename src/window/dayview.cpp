/*
 * The day page: each refresh builds a fresh column holding the window's daily entries as cards,
 * without their dates, and hands it to the page.
 */
#include "window/dayview.h"

#include "window/contentview.h"

#include <QVBoxLayout>

namespace kesu {

DayView::DayView(ContentView &window, QWidget *parent)
    : WindowPage(window, parent)
{
    setObjectName(QStringLiteral("dayPage"));
}

void DayView::refresh()
{
    auto *content = new QWidget(this);
    auto *cards = new QVBoxLayout(content);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(14);
    for (const Entry &entry : window().daily())
        cards->addWidget(window().entryCard(entry, false, content));
    setContent(content);
}

} // namespace kesu
