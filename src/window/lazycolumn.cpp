/*
 * The base for columns built in batches. When shown, it finds the nearest enclosing scroll area.
 * On each scroll or range change, it queues a check that builds the next batch while the column's
 * filled bottom lies within the lookahead below the viewport. Subclasses supply the counts and
 * buildNext. followFocus also builds when the focus reaches the last rows.
 */
#include "window/lazycolumn.h"

#include <QApplication>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>

namespace kesu {

LazyColumn::LazyColumn(int lookahead, QWidget *parent)
    : QWidget(parent)
    , m_lookahead(lookahead)
{
}

LazyColumn::~LazyColumn()
{
    // Rows going away move the focus while the counts can no longer be asked.
    disconnect(m_focus);
}

void LazyColumn::followFocus()
{
    m_focus = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // Nothing to do once every row is built, or when the focus leaves the application or lands
        // outside this column.
        if (builtCount() >= totalCount() || !now || !isAncestorOf(now))
            return;
        QWidget *row = now;
        // Climbs from the focused widget to the row that is a direct child of this column.
        while (row && row->parentWidget() != this)
            row = row->parentWidget();
        // Focus on any of the last three rows built triggers the next batch. With 20 rows built,
        // rows 17 to 19 do.
        if (row && layout()->indexOf(row) >= builtCount() - 3)
            buildNext();
    });
}

QScrollArea *LazyColumn::scrollArea() const
{
    return m_scroll;
}

void LazyColumn::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    attach();
}

bool LazyColumn::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange)
        m_scroll.clear();
    return QWidget::event(event);
}

void LazyColumn::attach()
{
    // A column already complete never attaches.
    if (m_scroll || builtCount() >= totalCount())
        return;
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if ((m_scroll = qobject_cast<QScrollArea *>(w)))
            break;
    }
    if (!m_scroll)
        return;
    // Queued: making rows changes the range, which would call back at once.
    QScrollBar *bar = m_scroll->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &LazyColumn::fillViewport, Qt::QueuedConnection);
    connect(bar, &QScrollBar::rangeChanged, this, &LazyColumn::fillViewport, Qt::QueuedConnection);
    // One check is queued right away, since a short column may need more rows before any scroll
    // happens.
    QMetaObject::invokeMethod(this, &LazyColumn::fillViewport, Qt::QueuedConnection);
}

void LazyColumn::fillViewport()
{
    if (!m_scroll || builtCount() >= totalCount() || !isVisible())
        return;
    QWidget *viewport = m_scroll->viewport();
    // For example, with a viewport 700 high and a lookahead of 600, a bottom at 1250 builds and
    // one at 1400 does not. Each batch changes the range, which queues another check, until the
    // bottom passes that line or every row is built.
    const int bottom = mapTo(viewport, QPoint(0, filledHeight())).y();
    if (bottom <= viewport->height() + m_lookahead)
        buildNext();
}

} // namespace kesu
