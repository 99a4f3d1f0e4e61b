#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextOption>

namespace kesu {

// Lines of a text laid out in a given width. Words wrap at their boundaries;
// a word wider than the whole line (a link, a path, a run of one letter)
// breaks wherever it must, so no text is ever wider than its box.
struct TextLines
{
    QStringList lines;       // each line's text, without its line break
    QList<qsizetype> starts; // where each line starts in the text
    qreal widest = 0;        // the widest line's natural width
    bool cut = false;        // the text goes on past the last line

    // Line breaks in the text stay line breaks. With maxLines > 0 the text
    // stops after that many lines and the last one ends in "…"; only as much
    // of the text is laid out as those lines need.
    static TextLines layout(const QString &text, const QFont &font, int width, int maxLines = 0);
    // The natural width: the widest of the text's own lines, unwrapped.
    static int naturalWidth(const QString &text, const QFont &font);
    // How the text wraps, for every view of it that lays it out whole (a
    // label's or an editor's document): at word boundaries, or, for a text
    // holding a run too long to have any (a minified script, an encoded
    // picture), anywhere. Qt looks for a word's end from every line of it,
    // which for such a run costs the square of its length.
    static QTextOption::WrapMode wrapMode(const QString &text);
    // The text on one line of the width, cut with "…" when it is wider;
    // measures only the start of a long text, which is all a line can show.
    static QString elided(const QString &text, const QFont &font, int width);
};

} // namespace kesu
