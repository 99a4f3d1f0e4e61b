#include "journal/projectmatcher.h"

#include "journal/icusupport.h"
#include "journal/uuidtext.h"

#include <QHash>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QVarLengthArray>

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <map>
#include <memory>

namespace kesu {

namespace {

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Runs one ICU string function into dest, growing dest once when ICU asks
// for more room. Answers false when ICU fails.
template <typename Call> bool icuInto(QString &dest, qsizetype guess, Call call)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        dest.resize(std::max<qsizetype>(guess, 1));
        UErrorCode error = U_ZERO_ERROR;
        const int32_t length = call(reinterpret_cast<UChar *>(dest.data()), int32_t(dest.size()), &error);
        if (error == U_BUFFER_OVERFLOW_ERROR) {
            guess = length;
            continue;
        }
        if (U_FAILURE(error))
            return false;
        dest.resize(length);
        return true;
    }
    return false;
}

// The accents of general use: combining marks shared by the Latin, Greek
// and Cyrillic scripts. Marks of a script of their own (a virama, Hebrew
// points, Arabic vowels, the kana voicing mark) are part of the spelling
// there and stay.
bool isAccent(UChar32 c)
{
    if (u_charType(c) != U_NON_SPACING_MARK)
        return false;
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

bool hasBoundaryBefore(const UNormalizer2 *normalizer, QStringView text)
{
    if (text.isEmpty())
        return true;
    const auto *units = reinterpret_cast<const UChar *>(text.utf16());
    int32_t i = 0;
    UChar32 c;
    U16_NEXT(units, i, int32_t(text.size()), c);
    return unorm2_hasBoundaryBefore(normalizer, c);
}

// Full case folding, then the accents stripped from the canonical
// decomposition, recomposed. The result does not depend on the user's
// language. With *independent given, also tells whether the text's folded
// form can neither reorder nor combine with what comes before it, so that a
// text of such characters folds character by character.
void foldWithIcu(QStringView text, QString &out, bool *independent = nullptr)
{
    if (independent)
        *independent = false;
    QString folded;
    const bool ok = icuInto(folded, text.size() * 2 + 8, [&](UChar *dest, int32_t capacity, UErrorCode *error) {
        return u_strFoldCase(dest, capacity, reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()),
                             U_FOLD_CASE_DEFAULT, error);
    });
    UErrorCode error = U_ZERO_ERROR;
    const UNormalizer2 *nfd = unorm2_getNFDInstance(&error);
    const UNormalizer2 *nfc = U_SUCCESS(error) ? unorm2_getNFCInstance(&error) : nullptr;
    if (!ok || !nfd || !nfc || U_FAILURE(error)) {
        // Without ICU data the best left is Qt's own folding.
        out = text.toString().toCaseFolded();
        return;
    }
    QString decomposed;
    if (!icuInto(decomposed, folded.size() * 3 + 8, [&](UChar *dest, int32_t capacity, UErrorCode *e) {
            return unorm2_normalize(nfd, reinterpret_cast<const UChar *>(folded.utf16()), int32_t(folded.size()), dest,
                                    capacity, e);
        })) {
        out = folded;
        return;
    }
    QString stripped;
    stripped.reserve(decomposed.size());
    const auto *units = reinterpret_cast<const UChar *>(decomposed.utf16());
    const int32_t length = int32_t(decomposed.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        U16_NEXT(units, i, length, c);
        if (isAccent(c))
            continue;
        stripped.append(QStringView(decomposed).mid(start, i - start));
    }
    if (independent)
        *independent = hasBoundaryBefore(nfd, decomposed) && hasBoundaryBefore(nfc, stripped);
    if (!icuInto(out, stripped.size() + 8, [&](UChar *dest, int32_t capacity, UErrorCode *e) {
            return unorm2_normalize(nfc, reinterpret_cast<const UChar *>(stripped.utf16()), int32_t(stripped.size()),
                                    dest, capacity, e);
        })) {
        out = stripped;
    }
}

bool isWordCharacter(UChar32 c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

// How one character folds, remembered: quick capture matches every
// keystroke against every project, and ICU's whole pipeline for each name
// would cost the most of it. A character is independent when its folded form
// can neither reorder with nor combine into the one before it (an accent
// alone, or a Hangul vowel jamo, can); a text of such characters folds as
// the concatenation of their folds.
struct CharacterFold
{
    static constexpr int capacity = 4;
    char16_t units[capacity] = {};
    quint8 length = 0;
    bool independent = false;
};

// Characters are remembered a block of 256 at a time, so that a lookup is
// two array steps; a block is folded the first time one of its characters
// is met (well under a millisecond).
const CharacterFold &characterFold(char32_t c)
{
    using Block = std::array<CharacterFold, 256>;
    thread_local std::array<std::unique_ptr<Block>, 0x110000 / 256> blocks;
    std::unique_ptr<Block> &block = blocks[std::min<char32_t>(c, 0x10FFFF) / 256];
    if (!block) {
        block = std::make_unique<Block>();
        const char32_t first = std::min<char32_t>(c, 0x10FFFF) / 256 * 256;
        QString folded;
        for (char32_t i = 0; i < 256; ++i) {
            const char32_t character = first + i;
            CharacterFold &fold = (*block)[i];
            foldWithIcu(QString::fromUcs4(&character, 1), folded, &fold.independent);
            // The rare longer fold takes the whole-text road.
            if (folded.size() > CharacterFold::capacity) {
                fold.independent = false;
                continue;
            }
            std::copy(folded.utf16(), folded.utf16() + folded.size(), fold.units);
            fold.length = quint8(folded.size());
        }
    }
    return (*block)[std::min<char32_t>(c, 0x10FFFF) % 256];
}

// Folds the text into scratch, then appends its words to out as views into
// scratch. The caller keeps scratch (and out) for reuse, so that matching many
// keywords allocates nothing once it has warmed up.
using WordViews = QVarLengthArray<QStringView, 8>;

void wordsInto(QStringView text, QString &scratch, WordViews &out)
{
    out.clear();
    if (isAscii(text)) {
        // Folding ASCII is lower-casing, and its only word characters are
        // letters and digits: one pass does both.
        scratch.resize(text.size());
        char16_t *to = reinterpret_cast<char16_t *>(scratch.data());
        const char16_t *from = text.utf16();
        const qsizetype length = text.size();
        qsizetype start = -1;
        for (qsizetype i = 0; i < length; ++i) {
            char16_t u = from[i];
            if (u >= u'A' && u <= u'Z')
                u = char16_t(u + 32);
            to[i] = u;
            const bool inWord = (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
            if (inWord) {
                if (start < 0)
                    start = i;
            } else if (start >= 0) {
                out.append(QStringView(to + start, i - start));
                start = -1;
            }
        }
        if (start >= 0)
            out.append(QStringView(to + start, length - start));
        return;
    }
    bool independent = true;
    scratch.resize(text.size() * CharacterFold::capacity);
    char16_t *to = reinterpret_cast<char16_t *>(scratch.data());
    const auto *from = reinterpret_cast<const UChar *>(text.utf16());
    for (int32_t i = 0, length = int32_t(text.size()); i < length && independent;) {
        UChar32 c;
        U16_NEXT(from, i, length, c);
        if (c < 0x80) {
            *to++ = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : char16_t(c);
            continue;
        }
        const CharacterFold &fold = characterFold(char32_t(c));
        independent = fold.independent;
        to = std::copy(fold.units, fold.units + fold.length, to);
    }
    if (independent)
        scratch.resize(to - reinterpret_cast<char16_t *>(scratch.data()));
    else
        foldWithIcu(text, scratch);

    const auto *units = reinterpret_cast<const UChar *>(scratch.utf16());
    const int32_t length = int32_t(scratch.size());
    int32_t start = -1;
    for (int32_t i = 0; i < length;) {
        const int32_t here = i;
        UChar32 c;
        U16_NEXT(units, i, length, c);
        if (isWordCharacter(c)) {
            if (start < 0)
                start = here;
        } else if (start >= 0) {
            out.append(QStringView(scratch).mid(start, here - start));
            start = -1;
        }
    }
    if (start >= 0)
        out.append(QStringView(scratch).mid(start));
}

QString joined(const WordViews &words)
{
    QString result;
    for (QStringView word : words) {
        if (!result.isEmpty())
            result.append(u' ');
        result.append(word);
    }
    return result;
}

bool isSpace(QChar c)
{
    // The white-space-and-newline set: Unicode separators, tab to carriage
    // return and U+0085.
    return c.isSpace();
}

// The text's words, and where each word occurs, so that a keyword is found
// by its first word instead of a scan of the whole text.
class WordIndex
{
public:
    using Sketches = std::bitset<1 << 14>;

    // With wanted, only the words whose sketch it holds are indexed: in a
    // long text most words are no keyword's, and they then cost a glance
    // instead of a hash.
    explicit WordIndex(QStringView text, const Sketches *wanted = nullptr)
    {
        wordsInto(text, m_folded, m_words);
        m_next.resize(m_words.size(), -1);
        if (!wanted)
            m_first.reserve(m_words.size());
        for (qsizetype i = m_words.size() - 1; i >= 0; --i) {
            const std::size_t mark = sketch(m_words.at(i));
            if (wanted && !wanted->test(mark))
                continue;
            m_seen.set(mark);
            const auto it = m_first.constFind(m_words.at(i));
            m_next[i] = it == m_first.constEnd() ? -1 : *it;
            m_first.insert(m_words.at(i), i);
        }
    }

    // Whether the keyword's words occur in the text as whole consecutive words.
    bool contains(const QStringView *keyword, qsizetype count) const
    {
        if (count == 0 || !m_seen.test(sketch(keyword[0])))
            return false;
        const auto it = m_first.constFind(keyword[0]);
        if (it == m_first.constEnd())
            return false;
        for (qsizetype at = *it; at >= 0; at = m_next.at(at)) {
            if (at + count > m_words.size())
                return false;
            if (std::equal(keyword + 1, keyword + count, m_words.begin() + at + 1))
                return true;
        }
        return false;
    }
    bool contains(const WordViews &keyword) const { return contains(keyword.data(), keyword.size()); }

    // A cheap fingerprint of a word (length, first and last character): most
    // keywords are not in the text, and this rules them out before hashing.
    static std::size_t sketch(QStringView word)
    {
        return (std::size_t(word.size()) & 0xF) | ((std::size_t(word.front().unicode()) & 0x3F) << 4) |
               ((std::size_t(word.back().unicode()) & 0xF) << 10);
    }

private:
    QString m_folded;
    Sketches m_seen;
    WordViews m_words;
    QHash<QStringView, qsizetype> m_first;
    QList<qsizetype> m_next;
};

// Looks for a project's name, then its aliases, in the text. The same rule as
// aliases(for:) followed by a search, without building the alias list: the
// first keyword found in that list wins either way, and the list's cleaning
// only drops empties (never found) and repeats (found already).
class KeywordFinder
{
public:
    KeywordFinder(QStringView text, const QList<Project> &projects)
        : m_index(text, text.size() > longText ? &keywordSketches(projects) : nullptr)
    {
    }

    std::optional<ProjectMatch> find(const Project &project)
    {
        wordsInto(project.name, m_nameScratch, m_name);
        if (m_index.contains(m_name))
            return ProjectMatch{project, project.name, true};
        if (!project.aliases)
            return std::nullopt;
        for (const QString &alias : *project.aliases) {
            wordsInto(alias, m_aliasScratch, m_alias);
            if (m_index.contains(m_alias))
                return ProjectMatch{project, joined(m_alias), false};
            // A one-word name key can equal one word of a longer alias, and
            // then each of the alias's words counts on its own.
            if (m_alias.size() < 2 || m_name.size() != 1 ||
                std::find(m_alias.begin(), m_alias.end(), m_name.first()) == m_alias.end())
                continue;
            for (const QStringView &word : m_alias) {
                if (m_index.contains(&word, 1))
                    return ProjectMatch{project, word.toString(), false};
            }
        }
        return std::nullopt;
    }

private:
    // From this length on, folding every keyword first to index only the
    // text's words that may be one costs less than hashing every word.
    static constexpr qsizetype longText = 10'000;

    const WordIndex::Sketches &keywordSketches(const QList<Project> &projects)
    {
        for (const Project &project : projects) {
            wordsInto(project.name, m_nameScratch, m_name);
            for (QStringView word : std::as_const(m_name))
                m_wanted.set(WordIndex::sketch(word));
            if (!project.aliases)
                continue;
            for (const QString &alias : *project.aliases) {
                wordsInto(alias, m_aliasScratch, m_alias);
                for (QStringView word : std::as_const(m_alias))
                    m_wanted.set(WordIndex::sketch(word));
            }
        }
        return m_wanted;
    }

    // Declared before the index, which is made with them.
    WordIndex::Sketches m_wanted;
    QString m_nameScratch;
    QString m_aliasScratch;
    WordViews m_name;
    WordViews m_alias;
    WordIndex m_index;
};

QList<ProjectMatch> unsortedMatches(QStringView text, const QList<Project> &projects)
{
    KeywordFinder finder(text, projects);
    QList<ProjectMatch> found;
    for (const Project &project : projects) {
        if (auto match = finder.find(project))
            found.append(std::move(*match));
    }
    return found;
}

struct CollatorDeleter
{
    void operator()(UCollator *collator) const { ucol_close(collator); }
};
using CollatorPointer = std::unique_ptr<UCollator, CollatorDeleter>;

// The order a file browser uses: case and width ignored and digits compared
// by value, and then case and width deciding between names equal apart from
// them.
struct NameCollators
{
    CollatorPointer loose;
    CollatorPointer strict;
};

CollatorPointer openCollator(const QByteArray &localeId, UCollationStrength strength)
{
    UErrorCode error = U_ZERO_ERROR;
    CollatorPointer collator(ucol_open(localeId.constData(), &error));
    if (U_FAILURE(error))
        return nullptr;
    ucol_setAttribute(collator.get(), UCOL_NUMERIC_COLLATION, UCOL_ON, &error);
    ucol_setStrength(collator.get(), strength);
    if (U_FAILURE(error))
        return nullptr;
    return collator;
}

const NameCollators &collatorsFor(const QLocale &locale)
{
    const QByteArray localeId = icuLocaleId(locale);
    // Opening a collator costs far more than a whole match; keep them.
    thread_local std::map<QByteArray, NameCollators> cache;
    auto it = cache.find(localeId);
    if (it == cache.end()) {
        NameCollators collators{openCollator(localeId, UCOL_SECONDARY), openCollator(localeId, UCOL_TERTIARY)};
        it = cache.emplace(localeId, std::move(collators)).first;
    }
    return it->second;
}

int collate(UCollator *collator, QStringView a, QStringView b)
{
    return ucol_strcoll(collator, reinterpret_cast<const UChar *>(a.utf16()), int32_t(a.size()),
                        reinterpret_cast<const UChar *>(b.utf16()), int32_t(b.size()));
}

int compareNames(const NameCollators &collators, QStringView a, QStringView b)
{
    if (collators.loose && collators.strict) {
        if (const int loose = collate(collators.loose.get(), a, b))
            return loose;
        return collate(collators.strict.get(), a, b);
    }
    if (const int loose = a.compare(b, Qt::CaseInsensitive))
        return loose;
    return a.compare(b, Qt::CaseSensitive);
}

} // namespace

QStringList ProjectMatcher::words(QStringView text)
{
    QString scratch;
    WordViews views;
    wordsInto(text, scratch, views);
    QStringList result;
    result.reserve(views.size());
    for (QStringView word : views)
        result.append(word.toString());
    return result;
}

QString ProjectMatcher::normalized(QStringView text)
{
    QString scratch;
    WordViews views;
    wordsInto(text, scratch, views);
    return joined(views);
}

QStringList ProjectMatcher::cleanAliases(const QStringList &aliases)
{
    QStringList kept;
    for (const QString &alias : aliases) {
        const QString form = normalized(alias);
        if (!form.isEmpty() && !kept.contains(form))
            kept.append(form);
    }
    return kept;
}

QStringList ProjectMatcher::parseAliasInput(QStringView input)
{
    QStringList pieces;
    if (input.contains(u',')) {
        for (QStringView piece : input.split(u','))
            pieces.append(piece.toString());
    } else {
        qsizetype start = 0;
        for (qsizetype i = 0; i <= input.size(); ++i) {
            if (i == input.size() || isSpace(input.at(i))) {
                pieces.append(input.mid(start, i - start).toString());
                start = i + 1;
            }
        }
    }
    return cleanAliases(pieces);
}

QStringList ProjectMatcher::aliases(const Project &project)
{
    if (!project.aliases)
        return {};
    const QString nameKey = normalized(project.name);
    QStringList taken;
    for (const QString &alias : *project.aliases) {
        taken.append(alias);
        const QStringList parts = words(alias);
        if (parts.size() >= 2 && parts.contains(nameKey))
            taken.append(parts);
    }
    return cleanAliases(taken);
}

QString ProjectMatcher::suggestedAlias(QStringView name)
{
    static const QRegularExpression camelHump(QStringLiteral("([a-z])([A-Z])"));
    const QStringList parts = words(name.toString().replace(camelHump, QStringLiteral("\\1 \\2")));
    if (parts.size() < 2)
        return {};
    QString initials;
    for (const QString &part : parts) {
        // A character is what the user sees as one: a letter with its marks.
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, part);
        const qsizetype end = graphemes.toNextBoundary();
        initials.append(QStringView(part).left(end < 0 ? part.size() : end));
    }
    return initials;
}

QList<ProjectMatch> ProjectMatcher::matches(QStringView text, const QList<Project> &projects, const QLocale &locale)
{
    QList<ProjectMatch> found = unsortedMatches(text, projects);
    if (found.size() < 2)
        return found;
    const NameCollators &collators = collatorsFor(locale);
    std::stable_sort(found.begin(), found.end(), [&](const ProjectMatch &a, const ProjectMatch &b) {
        if (a.isName != b.isName)
            return a.isName;
        if (const int byName = compareNames(collators, a.project.name, b.project.name))
            return byName < 0;
        return uuidText(a.project.id) < uuidText(b.project.id);
    });
    return found;
}

std::optional<ProjectMatch> ProjectMatcher::automaticMatch(const QList<ProjectMatch> &matches)
{
    const ProjectMatch *byName = nullptr;
    int names = 0;
    for (const ProjectMatch &match : matches) {
        if (match.isName) {
            byName = &match;
            ++names;
        }
    }
    if (names == 1)
        return *byName;
    if (matches.size() == 1)
        return matches.first();
    return std::nullopt;
}

std::optional<Project> ProjectMatcher::captureProject(QStringView text, const QList<Project> &projects,
                                                      const QString &manualID, bool manuallySelected)
{
    if (manuallySelected) {
        for (const Project &project : projects) {
            if (uuidText(project.id) == manualID)
                return project;
        }
        return std::nullopt;
    }
    // The automatic choice does not depend on the order, so no sorting.
    if (const auto match = automaticMatch(unsortedMatches(text, projects)))
        return match->project;
    return std::nullopt;
}

} // namespace kesu
