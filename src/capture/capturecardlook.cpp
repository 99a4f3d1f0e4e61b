#include "capture/capturecardlook.h"

#include "capture/materialbackground.h"
#include "ui/look.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace kesu {

namespace {

// The edge's outer ring, a mid grey on the card that shows on white and on black.
const QColor outerEdge = QColor::fromRgbF(0, 0, 0, 0.42f);
// Composited, a lighter hairline: the desktop around the card shows through its corners.
const QColor compositedEdge = QColor::fromRgbF(0, 0, 0, 0.26f);

QRegion eroded(const QRegion &region)
{
    return region & region.translated(1, 0) & region.translated(-1, 0) & region.translated(0, 1) &
           region.translated(0, -1);
}

void fillRegion(QPainter &painter, const QRegion &region, const QColor &color)
{
    for (const QRect &part : region)
        painter.fillRect(part, color);
}

} // namespace

CaptureCardLook CaptureCardLook::forSettings(bool glass, bool reduceTransparency)
{
    const bool frosted = glass && !reduceTransparency;
    // The border follows the setting alone, also where transparency is reduced.
    return CaptureCardLook{frosted, srgb(0.98, 0.975, 0.95, frosted ? 0.45 : 0.97), frosted,
                           QColor::fromRgbF(1, 1, 1, glass ? 0.65f : 0.1f)};
}

QRegion regionOutline(const QRegion &region)
{
    return region - eroded(region);
}

void paintCaptureCard(QPainter &painter, const QRect &rect, const CaptureCardLook &look, bool compositing, qreal radius,
                      const QRegion &shape)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    MaterialBackground::paint(painter, rect, look.frosted, compositing, radius);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(card, look.fill);
    if (look.gradient) {
        QLinearGradient sheen(rect.topLeft(), rect.bottomRight());
        sheen.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.24f));
        sheen.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0.04f));
        painter.fillPath(card, sheen);
    }

    if (compositing || shape.isEmpty()) {
        painter.strokePath(card, QPen(compositedEdge, 1));
        QPainterPath inner;
        inner.addRoundedRect(QRectF(rect).adjusted(1.5, 1.5, -1.5, -1.5), radius - 1, radius - 1);
        painter.strokePath(inner, QPen(look.stroke, 1));
    } else {
        // Anti-aliased lines would fall half outside the shape: rings of whole pixels instead.
        painter.setRenderHint(QPainter::Antialiasing, false);
        const QRegion within = shape & rect;
        const QRegion outer = regionOutline(within);
        const QRegion inner = regionOutline(within - outer);
        fillRegion(painter, outer, outerEdge);
        // Nearly opaque whatever the look, or the edge would vanish on dark windows.
        QColor light = look.stroke;
        light.setAlphaF(std::max(light.alphaF(), 0.85f));
        fillRegion(painter, inner, light);
    }
    painter.restore();
}

} // namespace kesu
