#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace kesu {

// Lines of a text laid out in a given width. Words wrap at their boundaries;
// a word wider than the whole line (a link, a path, a run of one letter)
// breaks wherever it must, so no text is ever wider than its box.
struct TextLines
{
    QStringList lines; // each line's text, without its line break
    qreal widest = 0;  // the widest line's natural width

    // Line breaks in the text stay line breaks. With maxLines > 0 the text
    // stops after that many lines and the last one ends in "…".
    static TextLines layout(const QString &text, const QFont &font, int width, int maxLines = 0);
    // The natural width: the widest of the text's own lines, unwrapped.
    static int naturalWidth(const QString &text, const QFont &font);
};

} // namespace kesu
