#pragma once

#include <QColor>
#include <QRect>
#include <QRegion>

class QPainter;

namespace kesu {

// The quick-capture card's colours, from the glass setting and the desktop's
// wish for less transparency.
struct CaptureCardLook
{
    bool frosted;
    QColor fill;
    bool gradient;
    QColor stroke;

    static CaptureCardLook forSettings(bool glass, bool reduceTransparency);
};

// Paints the whole card into rect: the material, the fill, the sheen and the
// edge.
//
// Composited, the card is a rounded shape on a transparent window; a dark
// hairline under the stroke stands for the shadow the panel casts. Without a
// compositor nothing shows through, the window's shape (shape, in the
// painter's coordinates) cuts the corners, and the edge follows that shape
// pixel for pixel: a dark ring outside a light one, so that the card stands
// apart from light and dark windows alike.
void paintCaptureCard(QPainter &painter, const QRect &rect, const CaptureCardLook &look, bool compositing, qreal radius,
                      const QRegion &shape);

// The pixels of region that touch its outside (4-connected).
QRegion regionOutline(const QRegion &region);

} // namespace kesu
