#include "window/cards/entrylisting.h"

#include "ui/widgets.h"
#include "window/model/entryfilters.h"

#include <QVBoxLayout>

namespace kesu {

namespace {

// How far below the visible area cards are made ahead of the scroll.
constexpr int lookahead = 800;

} // namespace

EntryListing::EntryListing(PageHost &host, const QList<Entry> &entries, const QString &empty, QWidget *parent)
    : LazyColumn(host, true, lookahead, batch, parent)
    , m_emptyText(empty)
{
    setObjectName(QStringLiteral("entryListing"));
    setEntries(entries);
}

void EntryListing::setEntries(const QList<Entry> &entries)
{
    place(EntryFilters::latestFirst(entries), batch);
    if (totalCount() == 0 && !m_empty) {
        m_empty = new PlainLabel(m_emptyText, serifFont(22), Palette::ink(), this);
        m_empty->setObjectName(QStringLiteral("emptyText"));
        m_empty->setWordWrap(true);
        m_empty->setContentsMargins(30, 30, 30, 30);
        cardLayout()->addWidget(m_empty);
    }
    if (m_empty)
        m_empty->setVisible(totalCount() == 0);
}

} // namespace kesu
