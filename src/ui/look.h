#pragma once

#include "journal/records.h"

#include <QColor>
#include <QFont>

class QApplication;

namespace kesu {

// An sRGB colour from the records' component form.
QColor toColor(RgbColor color, qreal opacity = 1.0);
QColor srgb(qreal red, qreal green, qreal blue, qreal opacity = 1.0);
QColor withOpacity(QColor color, qreal opacity);

// The one light palette of every window.
struct Palette
{
    // Default foreground of the main window's content.
    static QColor ink() { return srgb(0.23, 0.27, 0.23); }
    // Text of the quick-capture card, a little darker than the window's.
    static QColor captureInk() { return srgb(0.12, 0.17, 0.13); }
    // Behind the main window's pages.
    static QColor page() { return srgb(0.97, 0.96, 0.93); }
    // Behind the sidebar and the task board's lists.
    static QColor sidebar() { return srgb(0.91, 0.92, 0.87); }
    // Type icons, links and prominent buttons.
    static QColor accent() { return toColor(projectColors[0]); }
    // A project's colour; any stored index, negative ones included, names an entry.
    static QColor project(qint64 color) { return toColor(projectColor(color)); }
    // Hints, captions and secondary lines.
    static QColor secondary() { return withOpacity(ink(), 0.62); }
    static QColor error() { return srgb(0.86, 0.15, 0.12); }
    static QColor warning() { return srgb(0.93, 0.50, 0.05); }
    // The ring around the control that has the keyboard focus.
    static QColor focusRing() { return withOpacity(accent(), 0.7); }
    // The ring on a control filled with the accent, where an accent ring would vanish.
    static QColor focusRingOnAccent() { return withOpacity(ink(), 0.8); }
};

// Text styles, sized in logical pixels.
enum class TextStyle { caption, caption2, footnote, callout, body, headline, title3, title2, title };

int pixelSize(TextStyle style);
QFont textFont(TextStyle style);
// The system font at a size the views name directly.
QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal);
// A serif face for titles: DejaVu Serif, else whatever serif face the
// system's font configuration picks.
QFont serifFont(int pixelSize, QFont::Weight weight = QFont::Normal);

// Style, palette and default font for the whole application.
void installLook(QApplication &app);

} // namespace kesu
