#include "ui/textlines.h"

#include <QCache>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <memory>

namespace kesu {

namespace {

// A label asks for its lines at a few widths in turn (its preferred size,
// its least, its height at the width it gets), and cards of the same
// entries come back after a search is erased: laying out is most of the
// cost of a card, and shaping most of that. What was laid out is kept, and
// the shaped text of the last few texts is laid out again at other widths.
struct Key
{
    QString text;
    QFont font;
    int width;
    int maxLines;

    bool operator==(const Key &other) const
    {
        return width == other.width && maxLines == other.maxLines && text == other.text && font == other.font;
    }
};

size_t qHash(const Key &key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, key.font, key.width, key.maxLines);
}

struct Shaped
{
    QString text;
    QFont font;
    std::unique_ptr<QTextLayout> layout;
};

struct Memo
{
    QCache<Key, TextLines> lines{4096};
    QCache<Key, int> natural{1024};
    // Whether each long text holds a run too long to break at words.
    QCache<QString, bool> longRuns{256};
    // The most recently used last.
    std::vector<Shaped> shaped;
};

Memo *memoInstance = nullptr;

// Only in the application's own thread, and only while it runs: fonts do
// not outlive it.
Memo *memo()
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return nullptr;
    if (!memoInstance) {
        memoInstance = new Memo;
        qAddPostRoutine([] {
            delete memoInstance;
            memoInstance = nullptr;
        });
    }
    return memoInstance;
}

constexpr std::size_t shapedKept = 48;
// Longer texts are shaped anew at each width: kept, the shaped text of one
// would hold tens of bytes per character, and laying it out again costs
// about as much as shaping it.
constexpr qsizetype shapedLongest = 20'000;
// The longest run without a break a text may hold and still wrap at word
// boundaries (see wrapMode). Far beyond any word or ordinary link, and short
// enough that looking for a run's end from each of its lines stays cheap.
constexpr qsizetype longestRun = 1'000;
// A text longer than this is laid out only as far as a line limit needs.
constexpr qsizetype cutFrom = 4'000;

// The text made ready for a layout, which breaks lines only at its own separator.
QString flattened(const QString &text)
{
    QString flat = text;
    flat.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    flat.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return flat;
}

// The lines' starts in the text laid out as the flattened text, where each
// "\r\n" was one character.
void startsInText(QList<qsizetype> &starts, const QString &text)
{
    if (!text.contains(QLatin1Char('\r')))
        return;
    qsizetype at = 0;
    qsizetype joined = 0;
    for (qsizetype &start : starts) {
        while (at < text.size() && at - joined < start) {
            if (text.at(at) == QLatin1Char('\r') && at + 1 < text.size() && text.at(at + 1) == QLatin1Char('\n')) {
                at += 2;
                ++joined;
            } else {
                ++at;
            }
        }
        start = at;
    }
}

// Whether the text holds a run of more than longestRun characters with no
// place to break a line. Read a piece at a time, as far as the first such run.
bool holdsLongRun(const QString &text)
{
    if (text.size() <= longestRun)
        return false;
    constexpr qsizetype piece = 16'384;
    qsizetype lastBreak = 0;
    for (qsizetype from = 0; from < text.size(); from += piece) {
        const qsizetype size = std::min(piece, text.size() - from);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text.constData() + from, size);
        for (qsizetype at = finder.toNextBoundary(); at > 0 && at < size; at = finder.toNextBoundary()) {
            if (from + at - lastBreak > longestRun)
                return true;
            lastBreak = from + at;
        }
        if (from + size - lastBreak > longestRun)
            return true;
    }
    return false;
}

std::unique_ptr<QTextLayout> newLayout(const QString &text, const QFont &font, QTextOption::WrapMode mode)
{
    auto layout = std::make_unique<QTextLayout>(flattened(text), font);
    QTextOption option;
    option.setWrapMode(mode);
    layout->setTextOption(option);
    return layout;
}

// A layout of the text in the font, shaped already when it was laid out lately.
QTextLayout &shapedLayout(Memo *kept, const QString &text, const QFont &font, QTextOption::WrapMode mode,
                          std::unique_ptr<QTextLayout> &own)
{
    if (!kept || text.size() > shapedLongest) {
        own = newLayout(text, font, mode);
        return *own;
    }
    auto &shaped = kept->shaped;
    for (auto it = shaped.begin(); it != shaped.end(); ++it) {
        if (it->text == text && it->font == font) {
            std::rotate(it, it + 1, shaped.end());
            return *shaped.back().layout;
        }
    }
    if (shaped.size() >= shapedKept)
        shaped.erase(shaped.begin());
    shaped.push_back(Shaped{text, font, newLayout(text, font, mode)});
    return *shaped.back().layout;
}

// The lines of the layout; with a limit, no more than one past it, which
// tells whether the text goes on.
TextLines laidOut(QTextLayout &layout, const QFont &font, int width, int maxLines)
{
    TextLines result;
    const QString &flat = layout.text();
    layout.beginLayout();
    const qreal lineWidth = qMax(1, width);
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        QString part = flat.mid(line.textStart(), line.textLength());
        part.remove(QChar::LineSeparator);
        part.remove(QLatin1Char('\r'));
        result.lines.append(part);
        result.starts.append(line.textStart());
        result.widest = qMax(result.widest, line.naturalTextWidth());
        if (maxLines > 0 && result.lines.size() > maxLines)
            break;
    }
    layout.endLayout();

    if (maxLines > 0 && result.lines.size() > maxLines) {
        result.cut = true;
        result.lines.resize(maxLines);
        result.starts.resize(maxLines);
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

// The first lines of a long text under a limit, from a layout of its start
// alone: once the start yields a line past the limit, the lines before it
// are those of the whole text, since a line ends by what comes before the
// next line's start. The start taken grows until it does.
TextLines firstLinesOf(const QString &text, const QFont &font, int width, int maxLines, QTextOption::WrapMode mode)
{
    // A line seldom holds more characters than half its width in pixels.
    qsizetype take = std::max<qsizetype>(1'024, qsizetype(maxLines + 1) * std::max(width, 2) / 2);
    while (take < text.size()) {
        // A line break or a character is taken whole, never half of "\r\n"
        // or of a surrogate pair.
        if (text.at(take - 1) == QLatin1Char('\r') || text.at(take - 1).isHighSurrogate())
            ++take;
        const auto layout = newLayout(text.left(take), font, mode);
        TextLines lines = laidOut(*layout, font, width, maxLines);
        if (lines.cut)
            return lines;
        take *= 4;
    }
    const auto layout = newLayout(text, font, mode);
    return laidOut(*layout, font, width, maxLines);
}

} // namespace

TextLines TextLines::layout(const QString &text, const QFont &font, int width, int maxLines)
{
    if (text.isEmpty())
        return {};
    Memo *kept = memo();
    Key key{text, font, width, maxLines};
    if (kept) {
        if (const TextLines *known = kept->lines.object(key))
            return *known;
    }
    const QTextOption::WrapMode mode = wrapMode(text);
    TextLines result;
    if (maxLines > 0 && text.size() > cutFrom) {
        result = firstLinesOf(text, font, width, maxLines, mode);
    } else {
        std::unique_ptr<QTextLayout> own;
        result = laidOut(shapedLayout(kept, text, font, mode, own), font, width, maxLines);
    }
    startsInText(result.starts, text);
    if (kept) {
        // Weighed by its characters, so that a few very long texts do not
        // keep the lines of thousands of others out.
        qsizetype chars = 0;
        for (const QString &line : std::as_const(result.lines))
            chars += line.size();
        kept->lines.insert(std::move(key), new TextLines(result), 1 + int(std::min<qsizetype>(chars / 4'096, 1'024)));
    }
    return result;
}

QTextOption::WrapMode TextLines::wrapMode(const QString &text)
{
    if (text.size() <= longestRun)
        return QTextOption::WrapAtWordBoundaryOrAnywhere;
    Memo *kept = memo();
    if (kept) {
        if (const bool *known = kept->longRuns.object(text))
            return *known ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
    }
    const bool longRun = holdsLongRun(text);
    if (kept)
        kept->longRuns.insert(text, new bool(longRun));
    return longRun ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
}

QString TextLines::elided(const QString &text, const QFont &font, int width)
{
    const QFontMetrics metrics(font);
    // Once a start of the text is wider than the line, the cut falls inside
    // it, where it falls in the whole text.
    for (qsizetype take = 256; take < text.size(); take *= 4) {
        // A character is taken whole, never half of a surrogate pair.
        const QString start = text.left(text.at(take - 1).isHighSurrogate() ? take + 1 : take);
        if (QFontMetricsF(font).horizontalAdvance(start) > width)
            return metrics.elidedText(start, Qt::ElideRight, width);
    }
    return metrics.elidedText(text, Qt::ElideRight, width);
}

int TextLines::naturalWidth(const QString &text, const QFont &font)
{
    Memo *kept = memo();
    Key key{text, font, -1, 0};
    if (kept) {
        if (const int *known = kept->natural.object(key))
            return *known;
    }
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, metrics.horizontalAdvance(line));
    // Round up: a width rounded down elides the last glyph.
    const int natural = int(std::ceil(widest));
    if (kept)
        kept->natural.insert(std::move(key), new int(natural));
    return natural;
}

} // namespace kesu
