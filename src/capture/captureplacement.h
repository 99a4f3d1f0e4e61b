#pragma once

#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace kesu {

// Where the capture panel goes. Frames here count y upwards from the bottom
// edge of the main screen, and a frame's origin is its bottom-left corner:
// a QRectF's x() and y() are minX and minY, never Qt's top.
struct CapturePlacement
{
    // The origin for a panel of the given size: the remembered one, or centred
    // horizontally on the fallback frame 70 above its middle; then kept inside
    // the screen it overlaps most (the nearest one when it overlaps none).
    static QPointF origin(std::optional<QPointF> saved, QSizeF size, const QList<QRectF> &screens,
                          const QRectF &fallback);
};

// The boundary with Qt's desktop, whose y grows downwards from the primary
// screen's top-left corner.
class PlacementSpace
{
public:
    // primaryGeometry: the full geometry of the primary screen in Qt's coordinates.
    explicit PlacementSpace(const QRect &primaryGeometry);
    // The space of the running application's primary screen.
    static PlacementSpace current();

    QRectF frame(const QRect &qtRect) const;
    // The origin of a window with this Qt geometry.
    QPointF origin(const QRect &qtGeometry) const;
    // The Qt top-left corner of a window of this size at this origin.
    QPoint topLeft(QPointF origin, QSize size) const;

private:
    qreal m_left;
    qreal m_bottom;
};

} // namespace kesu
