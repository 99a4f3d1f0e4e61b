#include "journal/projectmatcher.h"

#include "journal/icusupport.h"
#include "journal/uuidtext.h"

#include <QHash>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <unicode/ucol.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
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
template <typename Call>
bool icuInto(QString &dest, qsizetype guess, Call call)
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

// Full case folding, then the accents stripped from the canonical
// decomposition, recomposed. The result does not depend on the user's
// language.
void foldWithIcu(QStringView text, QString &out)
{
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
            return unorm2_normalize(nfd, reinterpret_cast<const UChar *>(folded.utf16()), int32_t(folded.size()),
                                    dest, capacity, e);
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
    if (!icuInto(out, stripped.size() + 8, [&](UChar *dest, int32_t capacity, UErrorCode *e) {
            return unorm2_normalize(nfc, reinterpret_cast<const UChar *>(stripped.utf16()), int32_t(stripped.size()),
                                    dest, capacity, e);
        })) {
        out = stripped;
    }
}

bool isWordCharacter(UChar32 c)
{
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

// Calls word(QStringView) for each word of the text, in order. The views
// point into scratch, which the caller keeps for reuse so that matching many
// keywords allocates nothing once it has warmed up.
template <typename Word>
void forEachWord(QStringView text, QString &scratch, Word word)
{
    if (isAscii(text)) {
        // Folding ASCII is lower-casing, and its only word characters are
        // letters and digits.
        scratch.resize(text.size());
        QChar *out = scratch.data();
        for (QChar c : text) {
            const char16_t u = c.unicode();
            *out++ = QChar(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u);
        }
        const char16_t *units = reinterpret_cast<const char16_t *>(scratch.constData());
        qsizetype start = -1;
        const qsizetype length = scratch.size();
        for (qsizetype i = 0; i <= length; ++i) {
            const bool inWord = i < length && ((units[i] >= u'a' && units[i] <= u'z') ||
                                               (units[i] >= u'0' && units[i] <= u'9'));
            if (inWord && start < 0)
                start = i;
            else if (!inWord && start >= 0) {
                word(QStringView(units + start, i - start));
                start = -1;
            }
        }
        return;
    }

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
            word(QStringView(scratch).mid(start, here - start));
            start = -1;
        }
    }
    if (start >= 0)
        word(QStringView(scratch).mid(start));
}

// The normalised form into out (reused between calls).
void normalizeInto(QStringView text, QString &scratch, QString &out)
{
    out.resize(0);
    forEachWord(text, scratch, [&](QStringView word) {
        if (!out.isEmpty())
            out.append(u' ');
        out.append(word);
    });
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
    explicit WordIndex(QStringView text)
        : m_words(ProjectMatcher::words(text))
    {
        m_next.resize(m_words.size(), -1);
        m_first.reserve(m_words.size());
        for (qsizetype i = m_words.size() - 1; i >= 0; --i) {
            const QStringView word(m_words.at(i));
            const auto it = m_first.constFind(word);
            m_next[i] = it == m_first.constEnd() ? -1 : *it;
            m_first.insert(word, i);
        }
    }

    // Whether the normalised keyword occurs as whole consecutive words.
    bool contains(QStringView keyword) const
    {
        if (keyword.isEmpty())
            return false;
        const qsizetype firstSpace = keyword.indexOf(u' ');
        const QStringView head = firstSpace < 0 ? keyword : keyword.left(firstSpace);
        const auto it = m_first.constFind(head);
        if (it == m_first.constEnd())
            return false;
        for (qsizetype at = *it; at >= 0; at = m_next.at(at)) {
            if (followsFrom(at, keyword))
                return true;
        }
        return false;
    }

private:
    bool followsFrom(qsizetype at, QStringView keyword) const
    {
        qsizetype pos = 0;
        for (qsizetype w = at; w < m_words.size(); ++w) {
            const qsizetype space = keyword.indexOf(u' ', pos);
            const QStringView part = space < 0 ? keyword.mid(pos) : keyword.mid(pos, space - pos);
            if (part != QStringView(m_words.at(w)))
                return false;
            if (space < 0)
                return true;
            pos = space + 1;
        }
        return false;
    }

    QStringList m_words;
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
    explicit KeywordFinder(QStringView text)
        : m_index(text)
    {
    }

    std::optional<ProjectMatch> find(const Project &project)
    {
        normalizeInto(project.name, m_scratch, m_nameKey);
        if (m_index.contains(m_nameKey))
            return ProjectMatch{project, project.name, true};
        if (!project.aliases)
            return std::nullopt;
        for (const QString &alias : *project.aliases) {
            normalizeInto(alias, m_scratch, m_aliasKey);
            if (m_index.contains(m_aliasKey))
                return ProjectMatch{project, m_aliasKey, false};
            if (!m_aliasKey.contains(u' ') || m_nameKey.isEmpty())
                continue;
            const auto parts = QStringView(m_aliasKey).split(u' ');
            if (std::find(parts.begin(), parts.end(), QStringView(m_nameKey)) == parts.end())
                continue;
            for (QStringView part : parts) {
                if (m_index.contains(part))
                    return ProjectMatch{project, part.toString(), false};
            }
        }
        return std::nullopt;
    }

private:
    WordIndex m_index;
    QString m_scratch;
    QString m_nameKey;
    QString m_aliasKey;
};

QList<ProjectMatch> unsortedMatches(QStringView text, const QList<Project> &projects)
{
    KeywordFinder finder(text);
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
    QStringList result;
    QString scratch;
    forEachWord(text, scratch, [&](QStringView word) { result.append(word.toString()); });
    return result;
}

QString ProjectMatcher::normalized(QStringView text)
{
    QString scratch;
    QString out;
    normalizeInto(text, scratch, out);
    return out;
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
