#include "ui/textlines.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <cmath>

namespace kesu {

TextLines TextLines::layout(const QString &text, const QFont &font, int width, int maxLines)
{
    TextLines result;
    if (text.isEmpty())
        return result;
    // The layout breaks lines only at its own separator.
    QString flat = text;
    flat.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    flat.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(flat, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    const qreal lineWidth = qMax(1, width);
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        QString part = flat.mid(line.textStart(), line.textLength());
        part.remove(QChar::LineSeparator);
        part.remove(QLatin1Char('\r'));
        result.lines.append(part);
        result.widest = qMax(result.widest, line.naturalTextWidth());
    }
    layout.endLayout();

    if (maxLines > 0 && result.lines.size() > maxLines) {
        result.lines.resize(maxLines);
        const QFontMetricsF metrics(font);
        QString &last = result.lines.last();
        // Trailing spaces would push the mark away from the last word.
        while (!last.isEmpty() && last.back().isSpace())
            last.chop(1);
        last = metrics.elidedText(last + QStringLiteral("…"), Qt::ElideRight, lineWidth);
        result.widest = 0;
        for (const QString &l : std::as_const(result.lines))
            result.widest = qMax(result.widest, metrics.horizontalAdvance(l));
    }
    return result;
}

int TextLines::naturalWidth(const QString &text, const QFont &font)
{
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, metrics.horizontalAdvance(line));
    // Round up: a width rounded down elides the last glyph.
    return int(std::ceil(widest));
}

} // namespace kesu
