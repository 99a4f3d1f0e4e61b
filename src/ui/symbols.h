#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace kesu {

// System symbol names stay data: records store them, views pass them around,
// and only this table turns one into an icon the application ships.
class Symbols
{
public:
    // Every symbol name the interface uses, in no particular order.
    static const QStringList &names();
    static bool contains(const QString &name);
    // The shipped icon of a name, or an empty text for a name outside the table
    // (a hand-edited project symbol, for instance).
    static QString resourcePath(const QString &name);

    // The name a symbol is drawn with: itself when the table has it, else the
    // neutral "folder" (a project symbol from an imported or hand-edited
    // journal), and nothing for the empty name.
    static QString drawnName(const QString &name);

    // The symbol drawn in one colour, square, pixelSize logical pixels wide.
    // The empty name gives a transparent pixmap of that size.
    static QPixmap pixmap(const QString &name, int pixelSize, const QColor &color, qreal devicePixelRatio = 1.0);
    // An icon that draws the symbol in color at any size; disabled, it is dimmed.
    static QIcon icon(const QString &name, const QColor &color);
};

} // namespace kesu
