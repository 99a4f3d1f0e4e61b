#include "capture/materialbackground.h"

#include "capture/capturepanel.h"
#include "platform/x11/x11windows.h"
#include "ui/look.h"

#include <QPainter>
#include <QPainterPath>

namespace kesu {

MaterialBackground::MaterialBackground(bool frosted, QWidget *parent)
    : QWidget(parent)
    , m_frosted(frosted)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MaterialBackground::setFrosted(bool frosted)
{
    if (frosted == m_frosted)
        return;
    m_frosted = frosted;
    update();
}

void MaterialBackground::setCornerRadius(qreal radius)
{
    m_radius = radius;
    update();
}

QColor MaterialBackground::materialColor(bool frosted, bool compositing)
{
    // Without blur, only the frosted look lets the desktop show through, and only where it can.
    if (!frosted)
        return srgb(0.925, 0.925, 0.915);
    return compositing ? srgb(1.0, 1.0, 1.0, 0.72) : srgb(0.95, 0.95, 0.94);
}

void MaterialBackground::paint(QPainter &painter, const QRectF &rect, bool frosted, bool compositing, qreal radius)
{
    const QColor color = materialColor(frosted, compositing);
    painter.save();
    if (compositing && radius > 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        card.addRoundedRect(rect, radius, radius);
        painter.fillPath(card, color);
    } else {
        // Anti-aliased edges over nothing turn dark without a compositor; the
        // window's shape cuts the corners instead.
        painter.fillRect(rect, color);
    }
    painter.restore();
}

bool MaterialBackground::compositing() const
{
    if (const auto *panel = qobject_cast<const CapturePanel *>(window()))
        return panel->compositing();
    return x11::compositingActive(window()->windowHandle());
}

void MaterialBackground::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, rect(), m_frosted, compositing(), m_radius);
}

} // namespace kesu
