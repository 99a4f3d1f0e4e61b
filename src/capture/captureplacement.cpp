/*
 * Finds where the capture panel goes, in a space with y growing upwards from the primary screen's
 * bottom-left corner, and converts between that space and Qt's y-down desktop.
 * CapturePlacement::origin takes the saved or default origin, scores each screen against the
 * panel's frame, picks the best and clamps the origin into it. PlacementSpace does the conversions
 * from the primary screen's left and bottom edges.
 */
#include "capture/captureplacement.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace kesu {

namespace {

qreal minX(const QRectF &r)
{
    return r.x();
}
qreal maxX(const QRectF &r)
{
    return r.x() + r.width();
}
qreal minY(const QRectF &r)
{
    return r.y();
}
qreal maxY(const QRectF &r)
{
    return r.y() + r.height();
}

// Overlapping screens score their shared area; the others score below zero,
// the nearer the higher.
qreal score(const QRectF &screen, const QRectF &panel)
{
    // The overlap's extent on each axis; zero or negative when the two are apart.
    const qreal width = std::min(maxX(screen), maxX(panel)) - std::max(minX(screen), minX(panel));
    const qreal height = std::min(maxY(screen), maxY(panel)) - std::max(minY(screen), minY(panel));
    if (width > 0 && height > 0)
        return width * height;
    // The gap on each axis, zero where the ranges overlap; the -1 keeps every score of a screen
    // the panel does not overlap below any real overlap. Gaps of 3 and 4 score -26.
    const qreal dx = std::max({qreal(0), minX(screen) - maxX(panel), minX(panel) - maxX(screen)});
    const qreal dy = std::max({qreal(0), minY(screen) - maxY(panel), minY(panel) - maxY(screen)});
    return -1 - (dx * dx + dy * dy);
}

} // namespace

QPointF CapturePlacement::origin(std::optional<QPointF> saved, QSizeF size, const QList<QRectF> &screens,
                                 const QRectF &fallback)
{
    const qreal w = size.width();
    const qreal h = size.height();
    const QPointF o = saved.value_or(QPointF(fallback.center().x() - w / 2, fallback.center().y() - h / 2 + 70));
    const QRectF panel(o.x(), o.y(), w, h);

    QRectF s = fallback;
    if (!screens.isEmpty()) {
        s = screens.first();
        qreal best = score(s, panel);
        for (qsizetype i = 1; i < screens.size(); ++i) {
            const qreal candidate = score(screens[i], panel);
            // Strict: on a tie the earlier screen stays.
            if (best < candidate) {
                s = screens[i];
                best = candidate;
            }
        }
    }

    // A panel wider than the screen keeps its left edge on it. Screen 0 to 1000, width 600, x 700:
    // min(400, 700) gives 400.
    const qreal x = std::min(std::max(minX(s), maxX(s) - w), std::max(minX(s), o.x()));
    const qreal y = std::min(std::max(minY(s), maxY(s) - h), std::max(minY(s), o.y()));
    return {x, y};
}

PlacementSpace::PlacementSpace(const QRect &primaryGeometry)
    : m_left(primaryGeometry.x())
    , m_bottom(qreal(primaryGeometry.y()) + primaryGeometry.height())
{
}

PlacementSpace PlacementSpace::current()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    return PlacementSpace(primary ? primary->geometry() : QRect());
}

QRectF PlacementSpace::frame(const QRect &qtRect) const
{
    // Qt's bottom edge, y + height, becomes the height above m_bottom.
    return {qtRect.x() - m_left, m_bottom - (qreal(qtRect.y()) + qtRect.height()), qreal(qtRect.width()),
            qreal(qtRect.height())};
}

QPointF PlacementSpace::origin(const QRect &qtGeometry) const
{
    const QRectF f = frame(qtGeometry);
    return {f.x(), f.y()};
}

QPoint PlacementSpace::topLeft(QPointF origin, QSize size) const
{
    return {qRound(origin.x() + m_left), qRound(m_bottom - origin.y() - size.height())};
}

} // namespace kesu
