/*
 * Draws a capture-card menu as a rounded chip: a leading symbol, a one-line title elided on the
 * right, and a trailing chevron or check mark. It sizes the chip from the same constants it paints
 * with. controlLabel stores the content and repaints, asking for a new layout only when the title
 * changes. sizeHint fits the whole title, minimumSizeHint fits the fixed text "Unsor…", and
 * paintEvent elides the title into whatever width lies between the symbol and the trailing mark.
 */
#include "capture/capturemenubutton.h"

#include "ui/look.h"
#include "ui/menubutton.h"
#include "ui/symbols.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kesu {

namespace {

QFont chipTitleFont()
{
    return systemFont(pixelSize(TextStyle::body), QFont::DemiBold);
}

// Sizes of the menu chip, in logical pixels.
constexpr int chipInsetX = 12;
constexpr int chipInsetY = 11;
constexpr int chipSymbol = 16;
constexpr int chipSpacing = 8;
constexpr int chipTrailing = 10;
constexpr int chipMinimumGap = 2;

} // namespace

CaptureMenuButton::CaptureMenuButton(QWidget *parent)
    : QToolButton(parent)
{
    openMenuByActions(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void CaptureMenuButton::controlLabel(const QString &title, const QString &icon, bool active)
{
    if (title == m_title && icon == m_icon && active == m_active)
        return;
    // Only the title changes the size hint; the symbol and the trailing mark have fixed widths.
    const bool wider = title != m_title;
    m_title = title;
    m_icon = icon;
    m_active = active;
    if (wider)
        updateGeometry();
    update();
}

QSize CaptureMenuButton::sizeHint() const
{
    const QFontMetrics metrics(chipTitleFont());
    // The row is as tall as the taller of the text line and the symbol.
    const int content = std::max(metrics.height(), chipSymbol);
    // Example: a title advance of 80 gives 12+16+8+80+8+2+10+12 = 148 pixels.
    const int width = chipInsetX + chipSymbol + chipSpacing + metrics.horizontalAdvance(m_title) + chipSpacing +
                      chipMinimumGap + chipTrailing + chipInsetX;
    return {width, chipInsetY + content + chipInsetY};
}

QSize CaptureMenuButton::minimumSizeHint() const
{
    const QFontMetrics metrics(chipTitleFont());
    const int shortest = metrics.horizontalAdvance(QStringLiteral("Unsor…"));
    const int width =
        chipInsetX + chipSymbol + chipSpacing + shortest + chipSpacing + chipMinimumGap + chipTrailing + chipInsetX;
    return {width, sizeHint().height()};
}

void CaptureMenuButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The box is inset by half the pen width, so the whole stroke stays inside the widget: an
    // active chip's 1.5 pen gives a 0.75 inset on every side.
    const qreal strokeWidth = m_active ? 1.5 : 1.0;
    const QRectF box = QRectF(rect()).adjusted(strokeWidth / 2, strokeWidth / 2, -strokeWidth / 2, -strokeWidth / 2);
    // While disabled, 0.45 scales the alpha of both the fill and the outline.
    const qreal dim = isEnabled() ? 1.0 : 0.45;

    QPainterPath shape;
    shape.addRoundedRect(box, 9, 9);
    painter.fillPath(shape, m_active ? srgb(0.83, 0.91, 0.82, dim) : QColor(255, 255, 255, int(255 * dim)));
    // Translucent black darkens the chip: alpha 20 while pressed, 8 on hover.
    if (isDown() || (underMouse() && isEnabled()))
        painter.fillPath(shape, QColor(0, 0, 0, isDown() ? 20 : 8));
    painter.strokePath(shape,
                       QPen(m_active ? srgb(0.28, 0.46, 0.3, dim) : QColor(0, 0, 0, int(64 * dim)), strokeWidth));

    const QColor ink = withOpacity(m_active ? srgb(0.1, 0.27, 0.16) : Palette::captureInk(), isEnabled() ? 1 : 0.4);
    const qreal dpr = devicePixelRatioF();
    // The icons are centred vertically: at height 40, middle is 20 and the 16-pixel symbol starts
    // at y 12.
    const int middle = height() / 2;
    painter.drawPixmap(QPoint(chipInsetX, middle - chipSymbol / 2), Symbols::pixmap(m_icon, chipSymbol, ink, dpr));
    const QString trailing = m_active ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("chevron.down");
    // The trailing mark ends chipInsetX from the right edge: at width 200 it starts at x 178.
    const int trailingX = width() - chipInsetX - chipTrailing;
    painter.drawPixmap(QPoint(trailingX, middle - chipTrailing / 2), Symbols::pixmap(trailing, chipTrailing, ink, dpr));

    const QFont font = chipTitleFont();
    painter.setFont(font);
    painter.setPen(ink);
    const int textX = chipInsetX + chipSymbol + chipSpacing;
    // At width 200 the text gets 178-2-8-36 = 132 pixels; on a chip too narrow for that, the width
    // is held at 0.
    const int textWidth = std::max(0, trailingX - chipMinimumGap - chipSpacing - textX);
    const QString shown = QFontMetrics(font).elidedText(m_title, Qt::ElideRight, textWidth);
    painter.drawText(QRect(textX, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     shown);
}

} // namespace kesu
