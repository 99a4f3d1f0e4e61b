#include "window/entrylisting.h"

#include "ui/widgets.h"
#include "window/contentview.h"
#include "window/entryfilters.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kesu {

namespace {

// How far below the visible area cards are made ahead of the scroll.
constexpr int lookahead = 800;

} // namespace

EntryListing::EntryListing(ContentView &window, const QList<Entry> &entries, const QString &empty, QWidget *parent)
    : QWidget(parent)
    , m_window(window)
    , m_entries(EntryFilters::latestFirst(entries))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("entryListing"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(14);
    if (m_entries.isEmpty()) {
        auto *text = new PlainLabel(empty, serifFont(22), Palette::ink(), this);
        text->setObjectName(QStringLiteral("emptyText"));
        text->setWordWrap(true);
        text->setContentsMargins(30, 30, 30, 30);
        m_layout->addWidget(text);
        return;
    }
    buildNext();
    // A keyboard user tabbing into the last cards made gets the next ones.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (m_built >= totalCount() || !now || !isAncestorOf(now))
            return;
        QWidget *card = now;
        while (card && card->parentWidget() != this)
            card = card->parentWidget();
        if (card && m_layout->indexOf(card) >= m_built - 3)
            buildNext();
    });
}

void EntryListing::buildNext()
{
    const int end = std::min(totalCount(), m_built + batch);
    for (; m_built < end; ++m_built)
        m_layout->addWidget(m_window.entryCard(m_entries.at(m_built), true, this));
    if (m_scroll)
        m_window.orderFocus();
}

void EntryListing::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    attach();
}

bool EntryListing::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange)
        m_scroll.clear();
    return QWidget::event(event);
}

void EntryListing::attach()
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
    connect(bar, &QScrollBar::valueChanged, this, &EntryListing::fillViewport, Qt::QueuedConnection);
    connect(bar, &QScrollBar::rangeChanged, this, &EntryListing::fillViewport, Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, &EntryListing::fillViewport, Qt::QueuedConnection);
}

void EntryListing::fillViewport()
{
    if (!m_scroll || m_built >= totalCount() || !isVisible())
        return;
    QWidget *viewport = m_scroll->viewport();
    const int bottom = mapTo(viewport, QPoint(0, height())).y();
    if (bottom <= viewport->height() + lookahead)
        buildNext();
}

} // namespace kesu
