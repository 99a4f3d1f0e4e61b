#include "window/cardstack.h"

#include "window/contentview.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kesu {

namespace {

// How far below the visible area cards are made ahead of the scroll.
constexpr int lookahead = 600;

} // namespace

CardStack::CardStack(ContentView &window, const QList<Entry> &entries, bool showDate, QWidget *parent)
    : QWidget(parent)
    , m_window(window)
    , m_entries(entries)
    , m_showDate(showDate)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("cardStack"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(14);
    build(firstBatch);
    if (m_built >= totalCount())
        return;
    // A keyboard user tabbing into the last cards made gets the next ones.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (m_built >= totalCount() || !now || !isAncestorOf(now))
            return;
        QWidget *card = now;
        while (card && card->parentWidget() != this)
            card = card->parentWidget();
        if (card && m_layout->indexOf(card) >= m_built - 3)
            build(batch);
    });
}

void CardStack::build(int count)
{
    const int end = std::min(totalCount(), m_built + count);
    for (; m_built < end; ++m_built) {
        QWidget *card = m_window.entryCard(m_entries.at(m_built), m_showDate, this);
        m_layout->addWidget(card);
        // Shown now rather than on the next turn, so the layout counts it at once.
        card->show();
    }
}

void CardStack::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    attach();
}

bool CardStack::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange)
        m_scroll.clear();
    // Cards just made are laid out: look again whether more are in view.
    if (event->type() == QEvent::Resize && m_scroll && m_built < totalCount())
        QMetaObject::invokeMethod(this, &CardStack::fillViewport, Qt::QueuedConnection);
    return QWidget::event(event);
}

void CardStack::attach()
{
    if (m_scroll || m_built >= totalCount())
        return;
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if ((m_scroll = qobject_cast<QScrollArea *>(w)))
            break;
    }
    if (!m_scroll)
        return;
    // Queued: making cards changes the range, which would call back at once.
    QScrollBar *bar = m_scroll->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &CardStack::fillViewport, Qt::QueuedConnection);
    connect(bar, &QScrollBar::rangeChanged, this, &CardStack::fillViewport, Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, &CardStack::fillViewport, Qt::QueuedConnection);
}

void CardStack::fillViewport()
{
    if (!m_scroll || m_built >= totalCount() || !isVisible())
        return;
    QWidget *viewport = m_scroll->viewport();
    // The layout's wish, not the height: cards just made may not be laid out yet.
    const int bottom = mapTo(viewport, QPoint(0, std::max(height(), sizeHint().height()))).y();
    if (bottom <= viewport->height() + lookahead)
        build(batch);
}

} // namespace kesu
