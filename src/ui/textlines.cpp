#include "ui/textlines.h"

#include <QCache>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHash>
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

// The text made ready for a layout, which breaks lines only at its own separator.
QString flattened(const QString &text)
{
    QString flat = text;
    flat.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    flat.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return flat;
}

std::unique_ptr<QTextLayout> newLayout(const QString &text, const QFont &font)
{
    auto layout = std::make_unique<QTextLayout>(flattened(text), font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    return layout;
}

// A layout of the text in the font, shaped already when it was laid out lately.
QTextLayout &shapedLayout(Memo *kept, const QString &text, const QFont &font, std::unique_ptr<QTextLayout> &own)
{
    if (!kept) {
        own = newLayout(text, font);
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
    shaped.push_back(Shaped{text, font, newLayout(text, font)});
    return *shaped.back().layout;
}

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
    std::unique_ptr<QTextLayout> own;
    TextLines result = laidOut(shapedLayout(kept, text, font, own), font, width, maxLines);
    if (kept)
        kept->lines.insert(std::move(key), new TextLines(result));
    return result;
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
