/*
 * Lists entries latest first as lazily made cards, making the first batch at once on each new
 * list, and shows the caller's text instead of cards when none are listed.
 */
#include "window/cards/entrylisting.h"

#include "ui/look.h"
#include "ui/plainlabel.h"
#include "window/model/entryfilters.h"


namespace kesu {

namespace {

// How far below the visible area cards are made ahead of the scroll.
constexpr int lookahead = 800;

} // namespace

EntryListing::EntryListing(PageHost &host, const QList<Entry> &entries, const QString &empty, QWidget *parent,
                           int firstBatch)
    : LazyColumn(host, true, lookahead, batch, parent)
    , m_emptyText(empty)
    , m_firstBatch(firstBatch)
{
    setObjectName(QStringLiteral("entryListing"));
    place(EntryFilters::latestFirst(entries), firstBatch);
    showEmpty();
}

void EntryListing::setEntries(const QList<Entry> &entries)
{
    // The same first batch as at construction, so a new list starts as tall as a column made
    // afresh.
    place(EntryFilters::latestFirst(entries), m_firstBatch);
    showEmpty();
}

void EntryListing::showEmpty()
{
    // Made at most once: if a later list is empty again, relayout shows the same label, since it
    // shows the placeholder only while no entries are listed.
    if (totalCount() == 0 && !m_empty) {
        m_empty = new PlainLabel(m_emptyText, serifFont(22), Palette::ink(), this);
        m_empty->setObjectName(QStringLiteral("emptyText"));
        m_empty->setWordWrap(true);
        m_empty->setContentsMargins(30, 30, 30, 30);
        setPlaceholder(m_empty);
    }
}

} // namespace kesu
