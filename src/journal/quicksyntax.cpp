#include "journal/quicksyntax.h"

#include "journal/projectmatcher.h"

#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace kesu {

namespace {

std::optional<Kind> flagKind(QStringView piece)
{
    // Every flag is two characters, and lower-casing never shortens a text.
    if (piece.size() != 2)
        return std::nullopt;
    const QString lower = piece.toString().toLower();
    static const struct
    {
        const char16_t *flag;
        Kind kind;
    } flags[] = {
        {u"-p", Kind::task}, {u"-t", Kind::note},   {u"-i", Kind::idea},   {u"-e", Kind::experiment},
        {u"-d", Kind::done}, {u"-c", Kind::resume}, {u"-n", Kind::resume},
    };
    for (const auto &row : flags) {
        if (lower == QStringView(row.flag))
            return row.kind;
    }
    return std::nullopt;
}

// Where each user-perceived character (grapheme cluster) of the text ends.
QList<qsizetype> graphemeEnds(const QString &text)
{
    QList<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        ends.append(at);
    return ends;
}

// Characters compare as the user sees them: a precomposed "é" equals "e"
// followed by a combining accent.
bool sameCharacter(QStringView a, QStringView b)
{
    if (a == b)
        return true;
    return a.toString().normalized(QString::NormalizationForm_C) ==
           b.toString().normalized(QString::NormalizationForm_C);
}

QStringView character(const QString &text, const QList<qsizetype> &ends, qsizetype index)
{
    const qsizetype start = index == 0 ? 0 : ends.at(index - 1);
    return QStringView(text).mid(start, ends.at(index) - start);
}

} // namespace

QuickSyntax QuickSyntax::parse(const QString &text)
{
    // The text is split into pieces at every separator, so two in a row
    // leave an empty piece between them, and it stays a piece. A flag is a
    // piece of two characters starting with '-': only a '-' is looked at, so
    // a long text is read at the speed of a search.
    const QStringView all(text);
    const qsizetype size = all.size();
    qsizetype flagAt = -1;
    std::optional<Kind> kind;
    int flags = 0;
    for (qsizetype at = all.indexOf(u'-'); at >= 0; at = all.indexOf(u'-', at + 1)) {
        const bool starts = at == 0 || all.at(at - 1).isSpace();
        const bool ends = at + 2 == size || (at + 2 < size && all.at(at + 2).isSpace());
        if (!starts || !ends)
            continue;
        if (const auto found = flagKind(all.sliced(at, 2))) {
            ++flags;
            flagAt = at;
            kind = found;
        }
    }
    if (flags != 1)
        return {text, std::nullopt};

    // The other pieces joined by single spaces: the flag goes with the
    // separator before it (after it, when it comes first), and every other
    // separator becomes a space.
    const qsizetype cutFrom = flagAt > 0 ? flagAt - 1 : 0;
    const qsizetype cutTo = flagAt > 0 ? flagAt + 2 : std::min<qsizetype>(3, size);
    QString rest;
    rest.reserve(size - (cutTo - cutFrom));
    rest.append(all.first(cutFrom));
    rest.append(all.sliced(cutTo));
    for (QChar &c : rest) {
        if (c.isSpace())
            c = u' ';
    }
    return {rest.trimmed(), kind};
}

QString QuickSyntax::removingProjectPrefix(const QString &text, const std::optional<Project> &project)
{
    if (!project)
        return text;
    const QString trimmed = text.trimmed();

    struct Keyword
    {
        QString text;
        qsizetype length; // in characters
    };
    QList<Keyword> keywords;
    QStringList candidates{project->name};
    candidates += ProjectMatcher::aliases(*project);
    for (const QString &candidate : candidates)
        keywords.append({candidate, graphemeEnds(candidate).size()});
    std::stable_sort(keywords.begin(), keywords.end(),
                     [](const Keyword &a, const Keyword &b) { return a.length > b.length; });

    const QString lowered = trimmed.toLower();
    const QList<qsizetype> loweredEnds = graphemeEnds(lowered);
    for (const Keyword &keyword : keywords) {
        const QString key = keyword.text.toLower();
        const QList<qsizetype> keyEnds = graphemeEnds(key);
        const qsizetype count = keyEnds.size();
        if (loweredEnds.size() <= count || character(lowered, loweredEnds, count) != u" ")
            continue;
        bool same = true;
        for (qsizetype i = 0; i < count && same; ++i)
            same = sameCharacter(character(lowered, loweredEnds, i), character(key, keyEnds, i));
        if (!same)
            continue;
        const QList<qsizetype> ends = graphemeEnds(trimmed);
        const qsizetype drop = std::min(keyword.length, ends.size());
        return trimmed.mid(drop == 0 ? 0 : ends.at(drop - 1)).trimmed();
    }
    return text;
}

} // namespace kesu
