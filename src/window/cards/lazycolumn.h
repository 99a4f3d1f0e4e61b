#pragma once

#include "journal/records.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace kesu {

class EntryCard;
class PageHost;

// The last control before the widget in the Tab order, outside it: where
// controls made later inside it belong. The widget sits in the order where
// it was made.
QWidget *controlBefore(QWidget *widget);

// Whether the layouts from the widget up to the scroll area's content have
// given each its height. A page shown again or just made is first laid out
// within the content's old height, squeezed, and only then does the scroll
// area grow the content: until then a part seems in view that is not.
bool laidOutIn(const QWidget *widget, const QScrollArea *scroll);

// A column of entry cards, one card per entry id, made in batches: the next
// batch comes as the column nears the visible part of the enclosing scroll
// area, or as the keyboard focus reaches the last cards made. Given new
// entries it changes in place: a card whose entry is still listed stays the
// same widget (with its focus), new cards join in their place, in the Tab
// order too, and the cards of entries that left go.
class LazyColumn : public QWidget
{
    Q_OBJECT

public:
    ~LazyColumn() override;

    int totalCount() const { return int(m_entries.size()); }
    int builtCount() const { return int(m_cards.size()); }
    // The cards made so far, in the column's order.
    const QList<EntryCard *> &cards() const { return m_cards; }
    // The last control of the cards made; none before the first card.
    QWidget *lastControl() const;
    // The entry's card, made now with those before it when it was not yet;
    // none when the column does not list the entry.
    EntryCard *cardFor(const QUuid &id);
    // Where the cards go in the Tab order when the column was made after
    // what follows it: after the control this answers (none: not moved).
    void setControlBefore(std::function<QWidget *()> before);

protected:
    // `lookahead`: how far below the visible area cards are made ahead of the scroll.
    LazyColumn(PageHost &host, bool showDate, int lookahead, int batch, QWidget *parent);

    // Shows these entries in this order, keeping at least `firstBatch` cards
    // made, and as many as were made before: a refresh never takes back the
    // batches the user has scrolled through.
    void place(const QList<Entry> &entries, int firstBatch);
    const QList<Entry> &entries() const { return m_entries; }
    QVBoxLayout *cardLayout() const { return m_layout; }
    PageHost &host() const { return m_host; }

    // The column's height as far as filling goes.
    virtual int filledHeight() const { return height(); }

    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build(int count);
    EntryCard *makeCard(const Entry &entry);
    void orderCards(int from);
    void attach();
    void fillViewport();

    PageHost &m_host;
    const bool m_showDate;
    const int m_lookahead;
    const int m_batch;
    QVBoxLayout *m_layout;
    QList<Entry> m_entries;
    QList<EntryCard *> m_cards;
    QHash<QUuid, EntryCard *> m_byId;
    QMetaObject::Connection m_focus;
    QPointer<QScrollArea> m_scroll;
    std::function<QWidget *()> m_before;
};

} // namespace kesu
