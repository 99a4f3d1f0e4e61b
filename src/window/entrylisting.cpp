/*
 * Lists entries latest first as cards, made twenty at a time through LazyColumn's scroll and focus
 * triggers. When there is nothing to list, it shows the caller's text instead and never builds
 * cards.
 */
#include "window/entrylisting.h"

#include "ui/widgets.h"
#include "window/contentview.h"
#include "window/entryfilters.h"

#include <QVBoxLayout>

namespace kesu {

namespace {

// How far below the visible area cards are made ahead of the scroll.
constexpr int lookahead = 800;

} // namespace

EntryListing::EntryListing(ContentView &window, const QList<Entry> &entries, const QString &empty, QWidget *parent)
    : LazyColumn(lookahead, parent)
    , m_window(window)
    , m_entries(EntryFilters::latestFirst(entries))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("entryListing"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(14);
    // Here builtCount and totalCount are both 0, so the column never attaches to a scroll area,
    // and focus is not followed.
    if (m_entries.isEmpty()) {
        auto *text = new PlainLabel(empty, serifFont(22), Palette::ink(), this);
        text->setObjectName(QStringLiteral("emptyText"));
        text->setWordWrap(true);
        text->setContentsMargins(30, 30, 30, 30);
        m_layout->addWidget(text);
        return;
    }
    // The first batch is made at once so the list has content before it is first shown.
    buildNext();
    followFocus();
}

void EntryListing::buildNext()
{
    const int end = std::min(totalCount(), m_built + batch);
    for (; m_built < end; ++m_built)
        m_layout->addWidget(m_window.entryCard(m_entries.at(m_built), true, this));
    // Before attaching, as with the constructor's first batch, focus order is left alone. Later
    // batches ask the window to reorder focus over the new cards.
    if (scrollArea())
        m_window.orderFocus();
}

} // namespace kesu
