#include "window/cards/cardstack.h"

namespace kesu {

namespace {

// How far below the visible area cards are made ahead of the scroll.
constexpr int lookahead = 600;

} // namespace

CardStack::CardStack(PageHost &host, const QList<Entry> &entries, bool showDate, QWidget *parent)
    : LazyColumn(host, showDate, lookahead, batch, parent)
{
    setObjectName(QStringLiteral("cardStack"));
    setEntries(entries);
}

} // namespace kesu
