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
    // Every separator ends a piece, so two in a row leave an empty piece
    // between them, and it stays a piece.
    QList<QStringView> pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text.at(i).isSpace()) {
            pieces.append(QStringView(text).mid(start, i - start));
            start = i + 1;
        }
    }

    qsizetype flagAt = -1;
    std::optional<Kind> kind;
    int flags = 0;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (const auto found = flagKind(pieces.at(i))) {
            ++flags;
            flagAt = i;
            kind = found;
        }
    }
    if (flags != 1)
        return {text, std::nullopt};

    QString rest;
    bool first = true;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i == flagAt)
            continue;
        if (!first)
            rest.append(u' ');
        rest.append(pieces.at(i));
        first = false;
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
