/*
 * Maps each entry kind to the name the journal file stores, the name shown, and an icon symbol,
 * all from one table, and reads a stored name back to its kind.
 */
#include "journal/records.h"

namespace kesu {

namespace {

struct KindInfo
{
    Kind kind;
    const char16_t *raw;
    const char16_t *display;
    const char16_t *icon;
};

// Rows follow the enum's declaration order, because info indexes this table by the enum's integer
// value; insight and reflection are shown as "Thought".
constexpr KindInfo kindTable[] = {
    {Kind::note, u"Thought", u"Thought", u"pencil.tip"},
    {Kind::task, u"Plan", u"Plan", u"circle"},
    {Kind::idea, u"Idea", u"Idea", u"lightbulb"},
    {Kind::experiment, u"Experiment", u"Experiment", u"hammer"},
    {Kind::insight, u"Insight", u"Thought", u"sparkles"},
    {Kind::done, u"Created", u"Done", u"checkmark.seal"},
    {Kind::resume, u"Continue from here", u"Continue from here", u"arrow.turn.down.right"},
    {Kind::reflection, u"Reflection", u"Thought", u"sun.horizon"},
};

const KindInfo &info(Kind kind)
{
    return kindTable[static_cast<int>(kind)];
}

} // namespace

QString rawValue(Kind kind)
{
    return QString::fromUtf16(info(kind).raw);
}

QString displayName(Kind kind)
{
    return QString::fromUtf16(info(kind).display);
}

QString icon(Kind kind)
{
    return QString::fromUtf16(info(kind).icon);
}

QString captureLabel(Kind kind)
{
    switch (kind) {
    case Kind::resume:
        return QStringLiteral("Continue");
    case Kind::done:
        return QStringLiteral("Done");
    default:
        return displayName(kind);
    }
}

// Compares against stored names only, so the display name "Done" yields no kind while the stored
// "Created" yields done.
std::optional<Kind> kindFromRawValue(QStringView text)
{
    for (const KindInfo &k : kindTable) {
        if (text == QStringView(k.raw))
            return k.kind;
    }
    return std::nullopt;
}

} // namespace kesu
