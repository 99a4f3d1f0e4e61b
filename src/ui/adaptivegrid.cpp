/*
 * Places its items in equal columns, as many as fit at the minimum width, filled row by row. The
 * private arrange both measures and places: heightForWidth and sizeHint call it only to measure,
 * while setGeometry also sets each item's rectangle. The layout deletes its items when destroyed.
 */
#include "ui/adaptivegrid.h"

#include <QWidget>

#include <algorithm>

namespace kesu {

AdaptiveGridLayout::AdaptiveGridLayout(int minimumColumnWidth, int spacing, QWidget *parent)
    : QLayout(parent)
    , m_minimumColumnWidth(minimumColumnWidth)
    , m_gap(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

AdaptiveGridLayout::~AdaptiveGridLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

int AdaptiveGridLayout::columnsFor(int width) const
{
    // Adding one gap counts the n−1 gaps between n columns: width 500, minimum 150, gap 10 gives
    // 510 / 160 = 3 columns, and never fewer than one.
    return std::max(1, (width + m_gap) / (m_minimumColumnWidth + m_gap));
}

void AdaptiveGridLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem *AdaptiveGridLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    invalidate();
    return m_items.takeAt(index);
}

int AdaptiveGridLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize AdaptiveGridLayout::minimumSize() const
{
    int height = 0;
    for (const QLayoutItem *item : m_items)
        height = std::max(height, item->minimumSize().height());
    const QMargins m = contentsMargins();
    return QSize(m_minimumColumnWidth + m.left() + m.right(), height + m.top() + m.bottom());
}

QSize AdaptiveGridLayout::sizeHint() const
{
    const int columns = std::max<qsizetype>(1, m_items.size());
    // The hint asks for every item on one row, each at the minimum width.
    const int width = int(columns) * m_minimumColumnWidth + int(columns - 1) * m_gap;
    return QSize(width, heightForWidth(width));
}

void AdaptiveGridLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int AdaptiveGridLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int columns = columnsFor(area.width());
    // With 500 wide and 3 columns, 500 − 20 = 480 gives 160 each; pixels left over by the division
    // stay at the right edge.
    const int columnWidth = std::max(1, (area.width() - (columns - 1) * m_gap) / columns);
    int y = area.y();
    for (qsizetype start = 0; start < m_items.size(); start += columns) {
        int rowHeight = 0;
        for (qsizetype i = start; i < std::min(m_items.size(), start + columns); ++i) {
            QLayoutItem *item = m_items.at(i);
            const int height =
                item->hasHeightForWidth() ? item->heightForWidth(columnWidth) : item->sizeHint().height();
            // An item never gets less than its minimum height, even if it reports less for that
            // width.
            const int itemHeight = std::max(height, item->minimumSize().height());
            rowHeight = std::max(rowHeight, itemHeight);
            if (apply) {
                const int column = int(i - start);
                item->setGeometry(QRect(area.x() + column * (columnWidth + m_gap), y, columnWidth, itemHeight));
            }
        }
        y += rowHeight + m_gap;
    }
    // Takes off the gap added after the last row; no items means no height.
    const int used = m_items.isEmpty() ? 0 : y - m_gap - area.y();
    const QMargins m = contentsMargins();
    return used + m.top() + m.bottom();
}

} // namespace kesu
