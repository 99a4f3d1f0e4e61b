#include "window/cards/lazycolumn.h"

#include "journal/store.h"
#include "ui/focushelpers.h"
#include "window/cards/entrycard.h"
#include "window/pagekit/pagehost.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace kesu {

namespace {

constexpr int spacing = 14;

// The card's controls that Tab reaches, top to bottom.
QList<QWidget *> controlsOf(const EntryCard *card)
{
    QList<QWidget *> controls;
    for (QWidget *w : {static_cast<QWidget *>(card->iconButton()), static_cast<QWidget *>(card->menuButton()),
                       static_cast<QWidget *>(card->journeyButton()), static_cast<QWidget *>(card->linkButton()),
                       static_cast<QWidget *>(card->imageButton())}) {
        if (w && (w->focusPolicy() & Qt::TabFocus))
            controls.append(w);
    }
    return controls;
}

} // namespace

namespace {

// Whether `a` comes before `b` in the window's order of children, which
// pages keep as the order they are read in.
bool readBefore(const QWidget *a, const QWidget *b)
{
    QList<const QWidget *> above;
    for (const QWidget *w = b; w; w = w->parentWidget())
        above.prepend(w);
    const QWidget *branch = a;
    while (branch && !above.contains(branch->parentWidget()))
        branch = branch->parentWidget();
    if (!branch)
        return false;
    const QWidget *common = branch->parentWidget();
    const QWidget *other = above.value(above.indexOf(common) + 1);
    const QObjectList &children = common->children();
    return other && children.indexOf(branch) < children.indexOf(other);
}

} // namespace

QWidget *controlBefore(QWidget *widget)
{
    // Cards of a column further down the page may have been put after a
    // control of this one's cards, before the widget itself: not one of
    // those, or this column's cards would follow them.
    for (QWidget *w = widget->previousInFocusChain(); w && w != widget && !w->isWindow();
         w = w->previousInFocusChain()) {
        if (!widget->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && readBefore(w, widget))
            return w;
    }
    return nullptr;
}

bool laidOutIn(const QWidget *widget, const QScrollArea *scroll)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (const QLayout *layout = w->layout()) {
            const int wish =
                layout->hasHeightForWidth() ? w->heightForWidth(w->width()) : w->minimumSizeHint().height();
            if (w->height() < wish)
                return false;
        }
        if (w == scroll->widget())
            break;
    }
    return true;
}

LazyColumn::LazyColumn(PageHost &host, bool showDate, int lookahead, int batch, QWidget *parent)
    : QWidget(parent)
    , m_host(host)
    , m_showDate(showDate)
    , m_lookahead(lookahead)
    , m_batch(batch)
{
    // Layouts ask the policy, not hasHeightForWidth(), whether the height follows the width.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // A keyboard user tabbing into a card finds the cards around it made.
    m_focus = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (builtCount() >= totalCount() || !now || !isAncestorOf(now))
            return;
        QWidget *row = now;
        while (row && row->parentWidget() != this)
            row = row->parentWidget();
        auto *card = qobject_cast<EntryCard *>(row);
        const int at = card ? int(m_slots.indexOf(card)) : -1;
        if (at < 0)
            return;
        m_onlyFirstBatch.remove(card);
        const auto unmade = [this](int from, int to) {
            for (int i = std::max(0, from); i < std::min(totalCount(), to); ++i)
                if (!m_slots.at(i))
                    return true;
            return false;
        };
        if (unmade(at + 1, at + 4))
            make(at + 1, std::min(totalCount(), at + 1 + m_batch));
        if (unmade(at - 3, at))
            make(std::max(0, at - m_batch), at);
    });
}

LazyColumn::~LazyColumn()
{
    // Cards going away move the focus while the counts can no longer be asked.
    disconnect(m_focus);
}

void LazyColumn::create(int index)
{
    EntryCard *card = m_host.entryCard(m_entries.at(index), m_showDate, this);
    m_slots[index] = card;
    m_byId.insert(card->entry().id, card);
    // In a column on screen, shown now rather than on the next turn, so it
    // is measured at once. In one not shown yet (a page being made, a page
    // away) it shows with the column: showing it now would lay it out at a
    // width the column has not been given yet, and again once it has.
    if (isVisible())
        card->show();
}

void LazyColumn::queueFill()
{
    if (!std::exchange(m_fillQueued, true))
        QMetaObject::invokeMethod(this, &LazyColumn::fillViewport, Qt::QueuedConnection);
}

void LazyColumn::make(int from, int to)
{
    // Across a short gap the cards in between are made too: a keyboard user
    // tabs through them, and a list read from the top has no holes.
    const int lowest = std::max(-1, from - bridge() - 1);
    int made = from - 1;
    while (made > lowest && !m_slots.at(made))
        --made;
    if (made == -1 || m_slots.at(made))
        from = made + 1;
    bool any = false;
    for (int i = from; i < to; ++i) {
        if (!m_slots.at(i)) {
            create(i);
            any = true;
        }
        m_onlyFirstBatch.remove(m_slots.at(i));
    }
    if (!any)
        return;
    cardsChanged();
    m_heights.clear();
    relayout();
    if (m_scroll)
        m_host.orderFocus();
}

void LazyColumn::cardsChanged()
{
    QList<EntryCard *> cards;
    for (EntryCard *card : std::as_const(m_slots))
        if (card)
            cards.append(card);
    qsizetype first = 0;
    while (first < cards.size() && first < m_cards.size() && cards.at(first) == m_cards.at(first))
        ++first;
    m_cards = cards;
    if (first == m_cards.size())
        return;
    orderCards();
    // Assistive tools read the children in their order: the cards' order.
    for (qsizetype i = first; i < m_cards.size(); ++i)
        m_cards.at(i)->raise();
}

void LazyColumn::place(const QList<Entry> &entries, int firstBatch)
{
    const QList<Entry> old = std::exchange(m_entries, entries);
    QList<EntryCard *> oldSlots = std::exchange(m_slots, QList<EntryCard *>(m_entries.size(), nullptr));
    const QList<EntryCard::Shape> oldShapes = std::exchange(m_shapes, QList<EntryCard::Shape>(m_entries.size()));
    const QList<int> oldGuesses = std::exchange(m_guesses, {});
    if (m_guessWidth >= 0)
        m_guesses.resize(m_entries.size());
    QHash<QUuid, int> projects;
    for (const Project &project : m_host.services().store.projects())
        projects.insert(project.id, EntryCard::projectAdvance(project.name));
    // A project renamed changes the cards of its entries, equal as they are.
    const bool sameProjects = projects == std::exchange(m_projectAdvances, projects);

    // A card shown anew may have new rows, with new controls in the Tab order.
    bool newRows = false;
    QList<int> fresh;
    const auto measure = [&](int i) {
        const Entry &entry = m_entries.at(i);
        const int project = entry.projectID ? projects.value(*entry.projectID) : 0;
        m_shapes[i] = EntryCard::shapeOf(entry, project, m_showDate);
        if (m_guessWidth >= 0)
            m_guesses[i] = EntryCard::estimatedHeight(m_shapes.at(i), m_guessWidth);
    };
    const auto keep = [&](int i, int j) {
        EntryCard *card = std::exchange(oldSlots[j], nullptr);
        const bool same = old.at(j) == m_entries.at(i);
        if (same && sameProjects) {
            m_shapes[i] = oldShapes.at(j);
            if (m_guessWidth >= 0)
                m_guesses[i] = oldGuesses.at(j);
        } else {
            measure(i);
        }
        if (card && !same) {
            card->setEntry(m_entries.at(i));
            newRows = true;
        }
        m_slots[i] = card;
    };
    // A change moves, adds or takes away an entry or a few: walked side by
    // side, the old list gives most entries their shape and card back
    // without a search.
    const int count = totalCount();
    const int oldCount = int(old.size());
    int j = 0;
    for (int i = 0; i < count; ++i) {
        const QUuid &id = m_entries.at(i).id;
        if (j < oldCount && old.at(j).id == id) {
            keep(i, j++);
        } else if (j + 1 < oldCount && old.at(j + 1).id == id) {
            keep(i, ++j);
            ++j;
        } else {
            measure(i);
            fresh.append(i);
            if (j < oldCount && !(i + 1 < count && m_entries.at(i + 1).id == old.at(j).id))
                ++j;
        }
    }
    // Cards whose entries moved further are found by id.
    QHash<QUuid, EntryCard *> gone;
    for (int k = 0; k < oldCount; ++k)
        if (EntryCard *card = oldSlots.at(k))
            gone.insert(old.at(k).id, card);
    for (const int i : std::as_const(fresh)) {
        if (gone.isEmpty())
            break;
        if (EntryCard *card = gone.take(m_entries.at(i).id)) {
            if (!(card->entry() == m_entries.at(i))) {
                card->setEntry(m_entries.at(i));
                newRows = true;
            }
            m_slots[i] = card;
        }
    }
    // A card made only as one of the first batch, which neither the view nor
    // the keyboard has come near since, goes once its entry is no longer
    // among the first: a column made afresh would guess that entry's height,
    // and a page must be as tall as one made afresh. One on screen or
    // holding the focus stays.
    QWidget *focus = QApplication::focusWidget();
    for (int i = firstBatch; i < count; ++i) {
        EntryCard *card = m_slots.at(i);
        if (card && m_onlyFirstBatch.contains(card) && !(focus && card->isAncestorOf(focus)) &&
            (!card->isVisible() || card->visibleRegion().isEmpty())) {
            m_slots[i] = nullptr;
            gone.insert(m_entries.at(i).id, card);
        }
    }
    for (EntryCard *card : std::as_const(gone)) {
        m_onlyFirstBatch.remove(card);
        card->hide();
        card->deleteLater();
    }
    m_byId.clear();
    for (int i = 0; i < count; ++i)
        if (EntryCard *card = m_slots.at(i))
            m_byId.insert(m_entries.at(i).id, card);

    // The first entries get cards at once. Entries new among the cards made
    // wait, as all others do, for the view to come near them: a search
    // erased puts hundreds back between the few cards kept, most far below.
    for (int i = 0; i < std::min(firstBatch, count); ++i)
        if (!m_slots.at(i)) {
            create(i);
            m_onlyFirstBatch.insert(m_slots.at(i));
        }
    const QList<EntryCard *> was = m_cards;
    cardsChanged();
    if (newRows && m_cards == was)
        orderCards();
    m_heights.clear();
    relayout();
    if (m_scroll && (newRows || !gone.isEmpty() || m_cards != was || builtCount() < totalCount()))
        queueFill();
    else if (isVisible())
        attach();
}

EntryCard *LazyColumn::cardFor(const QUuid &id)
{
    if (EntryCard *card = m_byId.value(id))
        return card;
    for (int i = 0; i < totalCount(); ++i) {
        if (m_entries.at(i).id == id) {
            make(i, i + 1);
            return m_byId.value(id);
        }
    }
    return nullptr;
}

QWidget *LazyColumn::lastControl() const
{
    for (auto it = m_cards.crbegin(); it != m_cards.crend(); ++it) {
        const QList<QWidget *> controls = controlsOf(*it);
        if (!controls.isEmpty())
            return controls.last();
    }
    return nullptr;
}

void LazyColumn::setControlBefore(std::function<QWidget *()> before)
{
    m_before = std::move(before);
    orderCards();
}

void LazyColumn::setPlaceholder(QWidget *placeholder)
{
    m_placeholder = placeholder;
    placeholder->setParent(this);
    m_heights.clear();
    relayout();
}

void LazyColumn::orderCards()
{
    QWidget *after = m_before ? m_before() : controlBefore(this);
    for (EntryCard *card : std::as_const(m_cards)) {
        for (QWidget *control : controlsOf(card)) {
            if (after)
                QWidget::setTabOrder(after, control);
            after = control;
        }
    }
}

int LazyColumn::entryHeight(int index, int width) const
{
    if (const EntryCard *card = m_slots.at(index))
        return card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height();
    if (m_guessWidth != width) {
        m_guesses.resize(m_shapes.size());
        for (qsizetype i = 0; i < m_shapes.size(); ++i)
            m_guesses[i] = EntryCard::estimatedHeight(m_shapes.at(i), width);
        m_guessWidth = width;
    }
    return m_guesses.at(index);
}

int LazyColumn::totalHeight(int width) const
{
    if (m_entries.isEmpty()) {
        if (!m_placeholder)
            return 0;
        return m_placeholder->hasHeightForWidth() ? m_placeholder->heightForWidth(width)
                                                  : m_placeholder->sizeHint().height();
    }
    // At another width than laid out the guesses are summed, not kept:
    // layouts try a few widths in turn.
    int total = spacing * int(m_entries.size() - 1);
    for (int i = 0; i < totalCount(); ++i) {
        if (const EntryCard *card = m_slots.at(i))
            total += card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height();
        else
            total += width == m_guessWidth ? m_guesses.at(i) : EntryCard::estimatedHeight(m_shapes.at(i), width);
    }
    return total;
}

int LazyColumn::heightForWidth(int width) const
{
    if (width == m_laidWidth)
        return m_laidHeight;
    const auto known = m_heights.constFind(width);
    if (known != m_heights.cend())
        return *known;
    // Layouts ask at a few widths in turn: each is summed once.
    const int height = totalHeight(width);
    m_heights.insert(width, height);
    return height;
}

QSize LazyColumn::sizeHint() const
{
    return {minimumSizeHint().width(), heightForWidth(width())};
}

QSize LazyColumn::minimumSizeHint() const
{
    int widest = 0;
    for (const EntryCard *card : m_cards)
        widest = std::max(widest, card->minimumSizeHint().width());
    if (m_placeholder && m_entries.isEmpty())
        widest = std::max(widest, m_placeholder->minimumSizeHint().width());
    return {widest, 0};
}

void LazyColumn::relayout()
{
    const int width = this->width();
    // A column not on screen has not been given its width yet, or may get
    // another before it shows: its cards are measured once it shows. Until
    // then each takes its guessed height, so it shows at its width.
    const bool measured = isVisible();
    m_tops.resize(m_entries.size() + 1);
    int y = 0;
    for (int i = 0; i < totalCount(); ++i) {
        m_tops[i] = y;
        EntryCard *card = m_slots.at(i);
        const int height =
            measured || !card ? entryHeight(i, width) : EntryCard::estimatedHeight(m_shapes.at(i), width);
        if (card)
            card->setGeometry(0, y, width, height);
        y += height + spacing;
    }
    m_tops[totalCount()] = y;
    const int height = totalCount() > 0 ? y - spacing : totalHeight(width);
    if (m_placeholder) {
        m_placeholder->setVisible(totalCount() == 0);
        m_placeholder->setGeometry(0, 0, width, height);
    }
    if (!measured) {
        m_laidWidth = -1;
        m_heights.clear();
        updateGeometry();
        return;
    }
    const bool grew = m_laidWidth != width || m_laidHeight != height;
    m_laidWidth = width;
    m_laidHeight = height;
    if (grew)
        updateGeometry();
}

int LazyColumn::entryAt(int y) const
{
    // The first entry whose end (its top plus height, spacing included) passes y.
    const auto it = std::upper_bound(m_tops.cbegin() + 1, m_tops.cend(), y);
    return std::min(totalCount(), int(it - m_tops.cbegin()) - 1);
}

bool LazyColumn::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange)
        m_scroll.clear();
    // A card's content changed its height.
    if (event->type() == QEvent::LayoutRequest) {
        m_heights.clear();
        relayout();
    }
    return QWidget::event(event);
}

void LazyColumn::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
    // Laid out anew: look again whether more cards are in view.
    if (m_scroll && builtCount() < totalCount())
        queueFill();
}

void LazyColumn::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    relayout();
    attach();
}

void LazyColumn::attach()
{
    if (m_scroll || builtCount() >= totalCount())
        return;
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if ((m_scroll = qobject_cast<QScrollArea *>(w)))
            break;
    }
    if (!m_scroll)
        return;
    // Queued: making cards changes the range, which would call back at once.
    QScrollBar *bar = m_scroll->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &LazyColumn::queueFill);
    connect(bar, &QScrollBar::rangeChanged, this, &LazyColumn::queueFill);
    queueFill();
}

void LazyColumn::fillViewport()
{
    m_fillQueued = false;
    if (!m_scroll || builtCount() >= totalCount() || !isVisible())
        return;
    // Layouts still owed their turn are given it here: waiting for the
    // range to change may wait for ever when the page's height stays.
    if (!laidOutIn(this, m_scroll))
        settleLayouts();
    if (!laidOutIn(this, m_scroll))
        return;
    QWidget *viewport = m_scroll->viewport();
    const int top = -mapTo(viewport, QPoint(0, 0)).y();
    const int bottom = top + viewport->height();
    if (bottom + m_lookahead < 0 || top - m_lookahead > height())
        return;
    const int from = entryAt(top - m_lookahead);
    const int to = std::min(totalCount(), entryAt(bottom + m_lookahead) + 1);
    // What is in view stays where it is when the cards made above it turn
    // out taller or shorter than guessed; a view at the end stays at the end.
    QScrollBar *bar = m_scroll->verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
    const int anchor = top > 0 ? entryAt(top) : 0;
    const int anchorTop = m_tops.value(anchor);
    const int laidHeight = m_laidHeight;
    make(from, to);
    const int shift = m_tops.value(anchor) - anchorTop;
    if (shift == 0 && !(atEnd && m_laidHeight != laidHeight))
        return;
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (QLayout *layout = w->layout())
            layout->activate();
    settleLayouts();
    bar->setValue(atEnd ? bar->maximum() : bar->value() + shift);
}

} // namespace kesu
