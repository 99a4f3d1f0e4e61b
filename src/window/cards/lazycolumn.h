#pragma once

#include "journal/records.h"
#include "window/cards/entrycard.h"
#include "window/pagekit/windowpage.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace kesu {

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

// A column of entry cards, one card per entry id, made as they come near
// the visible part of the enclosing scroll area, or as the keyboard focus
// reaches the last cards made. Every card not made yet holds its place at
// a height guessed from its entry, so the column is about as tall from the
// start as it will be, and a scroll bar dragged anywhere lands among cards
// made there; a guess corrected above the view does not move what is in
// view. Given new entries it changes in place: a card whose entry is still
// listed stays the same widget (with its focus) once the view or the
// keyboard reached it, new cards join in their place, in the Tab order too,
// and the cards of entries that left go.
class LazyColumn : public QWidget, public CardSource
{
    Q_OBJECT

public:
    ~LazyColumn() override;

    int totalCount() const { return int(m_entries.size()); }
    // The entries listed, in the column's order, made into cards or not.
    const QList<Entry> &entries() const { return m_entries; }
    int builtCount() const { return int(m_cards.size()); }
    // The cards made so far, in the column's order.
    const QList<EntryCard *> &cards() const { return m_cards; }
    // The last control of the cards made; none before the first card.
    QWidget *lastControl() const;
    // The entry's card, made now when it was not yet; none when the column
    // does not list the entry.
    EntryCard *cardFor(const QUuid &id) override;
    // Where the cards go in the Tab order when the column was made after
    // what follows it: after the control this answers (none: not moved).
    void setControlBefore(std::function<QWidget *()> before);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // `lookahead`: how far beyond the visible area cards are made ahead of the scroll.
    LazyColumn(PageHost &host, bool showDate, int lookahead, int batch, QWidget *parent);

    // Shows these entries in this order, keeping at least the first
    // `firstBatch` cards made, and every card made before whose entry is
    // still listed and that the view or the keyboard reached: a refresh never
    // takes back what the user scrolled through.
    void place(const QList<Entry> &entries, int firstBatch);
    PageHost &host() const { return m_host; }
    // Shown in place of the cards while there are none; the column's child.
    void setPlaceholder(QWidget *placeholder);

    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The entries [from, to) made into cards, those already made kept.
    void make(int from, int to);
    void create(int index);
    // Gaps of unmade entries no longer than this between cards made are filled.
    int bridge() const { return 3 * m_batch; }
    void queueFill();
    void cardsChanged();
    void orderCards();
    void attach();
    void fillViewport();
    // Each entry's height at the width: the card's own once made, else the guess.
    int entryHeight(int index, int width) const;
    int totalHeight(int width) const;
    // Places the cards at the width, and tells the layout around a change of height.
    void relayout();
    // The first entry whose place reaches below y; totalCount() when none.
    int entryAt(int y) const;

    PageHost &m_host;
    const bool m_showDate;
    const int m_lookahead;
    const int m_batch;
    QList<Entry> m_entries;
    // Per entry: its card, none while not made.
    QList<EntryCard *> m_slots;
    QList<EntryCard *> m_cards;
    QHash<QUuid, EntryCard *> m_byId;
    // Cards made as the first batch that the view and the keyboard have not
    // reached since.
    QSet<const EntryCard *> m_onlyFirstBatch;
    // Per entry, what its guessed height depends on besides the width.
    QList<EntryCard::Shape> m_shapes;
    // The width of each project's name on a card's type line.
    QHash<QUuid, int> m_projectAdvances;
    // The guesses at m_guessWidth, per entry; recomputed at another width.
    mutable QList<int> m_guesses;
    mutable int m_guessWidth = -1;
    // The column's height at widths layouts asked about, until anything changes.
    mutable QHash<int, int> m_heights;
    // Where each entry starts at the width laid out, and where the last ends.
    QList<int> m_tops;
    int m_laidWidth = -1;
    int m_laidHeight = 0;
    QPointer<QWidget> m_placeholder;
    QMetaObject::Connection m_focus;
    QPointer<QScrollArea> m_scroll;
    std::function<QWidget *()> m_before;
    bool m_fillQueued = false;
};

} // namespace kesu
