#include "window/model/entryfilters.h"

#include "journal/uuidtext.h"

#include <QDate>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>

namespace kesu::EntryFilters {

namespace {

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Full case folding (ß is ss) between two canonical compositions, so that
// a letter and its decomposed spelling fold alike.
QString fold(const QString &text, bool turkic)
{
    const QString composed = text.normalized(QString::NormalizationForm_C);
    const auto *source = reinterpret_cast<const UChar *>(composed.utf16());
    const uint32_t options = turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT;
    QString folded(composed.size() + 8, Qt::Uninitialized);
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = u_strFoldCase(reinterpret_cast<UChar *>(folded.data()), int32_t(folded.size()), source,
                                             int32_t(composed.size()), options, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            folded.resize(length);
            continue;
        }
        if (U_FAILURE(status))
            return composed.toCaseFolded();
        folded.resize(length);
        return folded.normalized(QString::NormalizationForm_C);
    }
    return composed.toCaseFolded();
}

DateStamp stampAt(const QDate &day, const QTimeZone &zone)
{
    return dateStampFrom(day.startOfDay(zone));
}

} // namespace

Search::Search(const QString &query, const QLocale &locale)
    : m_empty(query.isEmpty())
    , m_turkic(locale.language() == QLocale::Turkish || locale.language() == QLocale::Azerbaijani)
{
    m_folded = fold(query, m_turkic);
    m_foldedIsAscii = isAscii(m_folded);
}

bool Search::matches(const QString &text) const
{
    if (m_empty)
        return true;
    // Most journal text is plain ASCII, which folds to ASCII: the cheap
    // comparison gives the same answer there, except under Turkic rules.
    if (!m_turkic && isAscii(text))
        return m_foldedIsAscii && text.contains(m_folded, Qt::CaseInsensitive);
    return fold(text, m_turkic).contains(m_folded);
}

Filter::Filter(const ProjectFilter &project, const QString &query, const QLocale &locale)
    : m_search(query, locale)
    , m_all(project.isAll())
    , m_unsorted(project.isUnsorted())
{
    // The filter names a project only in its exact canonical text; read it
    // once rather than writing every entry's id out as text.
    const auto parsed = project.projectID();
    if (parsed && uuidText(*parsed) == project.text())
        m_named = parsed;
}

bool Filter::passes(const Entry &entry) const
{
    const bool inProject = m_all || (m_unsorted ? !entry.projectID : m_named && entry.projectID == m_named);
    return inProject && m_search.matches(entry.text);
}

QList<Entry> filtered(const QList<Entry> &entries, const ProjectFilter &project, const QString &query,
                      const QLocale &locale)
{
    const Filter filter(project, query, locale);
    QList<Entry> kept;
    // Growing a list of entries one by one costs more than the search.
    kept.reserve(entries.size());
    for (const Entry &entry : entries) {
        if (filter.passes(entry))
            kept.append(entry);
    }
    return kept;
}

Interval dayInterval(DateStamp date, const QTimeZone &zone)
{
    const QDate day = dateTimeFrom(date, zone).date();
    return {stampAt(day, zone), stampAt(day.addDays(1), zone)};
}

std::optional<Interval> weekInterval(DateStamp date, Qt::DayOfWeek firstDay, const QTimeZone &zone)
{
    const QDate day = dateTimeFrom(date, zone).date();
    if (!day.isValid())
        return std::nullopt;
    const int back = (day.dayOfWeek() - int(firstDay) + 7) % 7;
    const QDate first = day.addDays(-back);
    const QDateTime start = first.startOfDay(zone);
    const QDateTime end = first.addDays(7).startOfDay(zone);
    if (!start.isValid() || !end.isValid())
        return std::nullopt;
    return Interval{dateStampFrom(start), dateStampFrom(end)};
}

QList<Entry> daily(const QList<Entry> &filtered, DateStamp date, const QTimeZone &zone)
{
    const Interval day = dayInterval(date, zone);
    QList<Entry> kept;
    kept.reserve(filtered.size() / 8 + 1);
    for (const Entry &entry : filtered) {
        if (!entry.archived && day.contains(entry.date))
            kept.append(entry);
    }
    return kept;
}

QList<Entry> week(const QList<Entry> &filtered, DateStamp date, Qt::DayOfWeek firstDay, const QTimeZone &zone)
{
    const auto span = weekInterval(date, firstDay, zone);
    QList<Entry> kept;
    if (!span)
        return kept;
    for (const Entry &entry : filtered) {
        if (!entry.archived && span->contains(entry.date))
            kept.append(entry);
    }
    return kept;
}

QList<Entry> archived(const QList<Entry> &filtered)
{
    QList<Entry> kept;
    for (const Entry &entry : filtered) {
        if (entry.archived)
            kept.append(entry);
    }
    return kept;
}

QList<Entry> latestFirst(QList<Entry> entries)
{
    const auto later = [](const Entry &a, const Entry &b) { return a.date > b.date; };
    // Lists mostly come in the journal's order, oldest first: such a list
    // is turned round, which is what the stable sort makes of it when no two
    // dates are equal, without copying every entry about.
    if (std::is_sorted(entries.cbegin(), entries.cend(), later))
        return entries;
    const auto notEarlier = [](const Entry &a, const Entry &b) { return a.date >= b.date; };
    if (std::adjacent_find(entries.cbegin(), entries.cend(), notEarlier) == entries.cend()) {
        std::reverse(entries.begin(), entries.end());
        return entries;
    }
    std::stable_sort(entries.begin(), entries.end(), later);
    return entries;
}

} // namespace kesu::EntryFilters
