#include "window/cards/lazycolumn.h"

#include "window/cards/entrycard.h"
#include "window/shell/pagehost.h"

#include <QApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kesu {

namespace {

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

QWidget *controlBefore(QWidget *widget)
{
    for (QWidget *w = widget->previousInFocusChain(); w && w != widget && !w->isWindow(); w = w->previousInFocusChain()) {
        if (!widget->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))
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
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(14);
    // A keyboard user tabbing into the last cards made gets the next ones.
    m_focus = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (builtCount() >= totalCount() || !now || !isAncestorOf(now))
            return;
        QWidget *row = now;
        while (row && row->parentWidget() != this)
            row = row->parentWidget();
        if (row && m_cards.indexOf(row) >= builtCount() - 3)
            build(m_batch);
    });
}

LazyColumn::~LazyColumn()
{
    // Cards going away move the focus while the counts can no longer be asked.
    disconnect(m_focus);
}

EntryCard *LazyColumn::makeCard(const Entry &entry)
{
    return m_host.entryCard(entry, m_showDate, this);
}

void LazyColumn::build(int count)
{
    const int from = builtCount();
    const int end = std::min(totalCount(), from + count);
    for (int i = from; i < end; ++i) {
        EntryCard *card = makeCard(m_entries.at(i));
        m_layout->insertWidget(i, card);
        m_cards.append(card);
        m_byId.insert(card->entry().id, card);
        // Shown now rather than on the next turn, so the layout counts it at once.
        card->show();
    }
    if (end > from) {
        orderCards(from);
        if (m_scroll)
            m_host.orderFocus();
    }
}

void LazyColumn::place(const QList<Entry> &entries, int firstBatch)
{
    m_entries = entries;
    const int keep = std::min(totalCount(), std::max(builtCount(), firstBatch));
    QHash<QUuid, EntryCard *> gone = std::exchange(m_byId, {});
    QList<EntryCard *> cards;
    cards.reserve(keep);
    // From here on the Tab order needs mending: a card is new, moved or may have new rows.
    int unordered = keep;
    for (int i = 0; i < keep; ++i) {
        const Entry &entry = m_entries.at(i);
        EntryCard *card = gone.take(entry.id);
        if (!card) {
            card = makeCard(entry);
            unordered = std::min(unordered, i);
        } else if (!(card->entry() == entry)) {
            card->setEntry(entry);
            unordered = std::min(unordered, i);
        }
        if (i >= builtCount() || m_cards.at(i) != card)
            unordered = std::min(unordered, i);
        cards.append(card);
        m_byId.insert(entry.id, card);
    }
    for (EntryCard *card : std::as_const(gone)) {
        m_layout->removeWidget(card);
        card->hide();
        card->deleteLater();
    }
    for (int i = 0; i < cards.size(); ++i) {
        QLayoutItem *item = m_layout->itemAt(i);
        if (!item || item->widget() != cards.at(i)) {
            m_layout->removeWidget(cards.at(i));
            m_layout->insertWidget(i, cards.at(i));
        }
        cards.at(i)->show();
    }
    const bool changed = unordered < keep || !gone.isEmpty() || keep != builtCount();
    m_cards = cards;
    if (unordered < keep) {
        orderCards(unordered);
        // Assistive tools read the children in their order: the cards' order.
        for (int i = unordered; i < keep; ++i)
            m_cards.at(i)->raise();
    }
    if (changed && m_scroll)
        QMetaObject::invokeMethod(this, &LazyColumn::fillViewport, Qt::QueuedConnection);
    else if (isVisible())
        attach();
}

EntryCard *LazyColumn::cardFor(const QUuid &id)
{
    if (EntryCard *card = m_byId.value(id))
        return card;
    for (int i = builtCount(); i < totalCount(); ++i) {
        if (m_entries.at(i).id == id) {
            build(i + 1 - builtCount());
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
    orderCards(0);
}

void LazyColumn::orderCards(int from)
{
    QWidget *after = nullptr;
    if (from > 0) {
        const QList<QWidget *> controls = controlsOf(m_cards.at(from - 1));
        after = controls.isEmpty() ? nullptr : controls.last();
    } else {
        after = m_before ? m_before() : controlBefore(this);
    }
    for (int i = from; i < builtCount(); ++i) {
        for (QWidget *control : controlsOf(m_cards.at(i))) {
            if (after)
                QWidget::setTabOrder(after, control);
            after = control;
        }
    }
}

bool LazyColumn::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange)
        m_scroll.clear();
    // Cards just made are laid out: look again whether more are in view.
    if (event->type() == QEvent::Resize && m_scroll && builtCount() < totalCount())
        QMetaObject::invokeMethod(this, &LazyColumn::fillViewport, Qt::QueuedConnection);
    return QWidget::event(event);
}

void LazyColumn::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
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
    connect(bar, &QScrollBar::valueChanged, this, &LazyColumn::fillViewport, Qt::QueuedConnection);
    connect(bar, &QScrollBar::rangeChanged, this, &LazyColumn::fillViewport, Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, &LazyColumn::fillViewport, Qt::QueuedConnection);
}

void LazyColumn::fillViewport()
{
    if (!m_scroll || builtCount() >= totalCount() || !isVisible())
        return;
    QWidget *viewport = m_scroll->viewport();
    const int bottom = mapTo(viewport, QPoint(0, filledHeight())).y();
    // Squeezed by a layout still under way, the end only seems near: the
    // scroll area calls back once it grows the content.
    if (bottom <= viewport->height() + m_lookahead && laidOutIn(this, m_scroll))
        build(m_batch);
}

} // namespace kesu
