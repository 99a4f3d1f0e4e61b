/*
 * Turns colour components into QColor values and text styles into fonts, and installLook applies
 * them to the whole application: Fusion style, a light palette built from Palette's colours, and a
 * default font at the body size.
 */
#include "ui/look.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace kesu {

QColor toColor(RgbColor color, qreal opacity)
{
    return srgb(color.red, color.green, color.blue, opacity);
}

QColor srgb(qreal red, qreal green, qreal blue, qreal opacity)
{
    return QColor::fromRgbF(float(red), float(green), float(blue), float(opacity));
}

QColor withOpacity(QColor color, qreal opacity)
{
    // Multiplies the alpha the colour already has rather than replacing it, so halving an opaque
    // colour twice leaves alpha 0.25.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

int pixelSize(TextStyle style)
{
    switch (style) {
    case TextStyle::caption:
    case TextStyle::caption2:
    case TextStyle::footnote:
        return 10;
    case TextStyle::callout:
        return 12;
    case TextStyle::body:
    case TextStyle::headline:
        return 13;
    case TextStyle::title3:
        return 15;
    case TextStyle::title2:
        return 17;
    case TextStyle::title:
        return 22;
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer; it falls
    // back to the body size.
    return 13;
}

QFont textFont(TextStyle style)
{
    // Headline and body share 13 px and differ only in weight, DemiBold against Normal.
    return systemFont(pixelSize(style), style == TextStyle::headline ? QFont::DemiBold : QFont::Normal);
}

QFont systemFont(int pixelSize, QFont::Weight weight)
{
    // Starting from the application font keeps its family; after installLook its size is already
    // 13 px, but the pixel size set here replaces it.
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QFont serifFont(int pixelSize, QFont::Weight weight)
{
    QFont font;
    // DejaVu Serif ships with the application's dependencies; the hint finds
    // another serif face where it is missing.
    font.setFamilies({QStringLiteral("DejaVu Serif"), QStringLiteral("serif")});
    font.setStyleHint(QFont::Serif);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

void installLook(QApplication &app)
{
    // Fusion draws from the palette alone, so the look does not change with
    // the desktop's theme or dark mode.
    if (QStyle *style = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(style);

    const QColor ink = Palette::ink();
    QPalette palette;
    palette.setColor(QPalette::Window, Palette::page());
    palette.setColor(QPalette::WindowText, ink);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, Palette::sidebar());
    palette.setColor(QPalette::Text, ink);
    palette.setColor(QPalette::PlaceholderText, Palette::secondary());
    palette.setColor(QPalette::Button, Qt::white);
    palette.setColor(QPalette::ButtonText, ink);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, Palette::accent());
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, Palette::accent());
    palette.setColor(QPalette::LinkVisited, Palette::accent());
    palette.setColor(QPalette::ToolTipBase, Qt::white);
    palette.setColor(QPalette::ToolTipText, ink);
    palette.setColor(QPalette::Light, Qt::white);
    palette.setColor(QPalette::Midlight, srgb(0.94, 0.94, 0.92));
    palette.setColor(QPalette::Mid, srgb(0.78, 0.79, 0.75));
    palette.setColor(QPalette::Dark, srgb(0.62, 0.64, 0.60));
    palette.setColor(QPalette::Shadow, srgb(0.30, 0.32, 0.30));
    // Disabled text in all three text roles is ink at 40% of its alpha, so it fades without
    // changing hue.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, withOpacity(ink, 0.4));
    app.setPalette(palette);

    // Only the pixel size changes; the family and other attributes of the application's current
    // font stay.
    QFont font = app.font();
    font.setPixelSize(pixelSize(TextStyle::body));
    app.setFont(font);
}

} // namespace kesu
