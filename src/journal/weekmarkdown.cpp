#include "journal/weekmarkdown.h"

#include "journal/icusupport.h"

#include <unicode/udat.h>
#include <unicode/udatpg.h>

#include <algorithm>
#include <memory>

namespace kesu {

namespace {

struct DateFormatDeleter
{
    void operator()(UDateFormat *format) const { udat_close(format); }
};
using DateFormatPointer = std::unique_ptr<UDateFormat, DateFormatDeleter>;

// The abbreviated month, the day and the year, then hours and minutes, in
// the locale's own order and clock ("Jan 5, 2024, 3:30 PM", "5. tammik. 2024
// klo 15.30"). ICU's medium date style is all digits in many locales, so the
// pattern comes from a skeleton. The moment is handed over as its wall-clock
// time in UTC, so Qt's reading of the zone decides the hour even for a zone
// ICU's data names differently.
DateFormatPointer openFormat(const QLocale &locale)
{
    UErrorCode error = U_ZERO_ERROR;
    const QByteArray localeId = icuLocaleId(locale);
    UDateTimePatternGenerator *generator = udatpg_open(localeId.constData(), &error);
    if (U_FAILURE(error))
        return nullptr;
    static const UChar skeleton[] = u"yMMMdjmm";
    UChar pattern[128];
    const int32_t length = udatpg_getBestPattern(generator, skeleton, -1, pattern, 128, &error);
    udatpg_close(generator);
    if (U_FAILURE(error) || length >= 128)
        return nullptr;
    DateFormatPointer format(
        udat_open(UDAT_PATTERN, UDAT_PATTERN, localeId.constData(), u"UTC", -1, pattern, length, &error));
    if (U_FAILURE(error))
        return nullptr;
    return format;
}

QString formatDate(UDateFormat *format, DateStamp date, const QLocale &locale, const QTimeZone &zone)
{
    const QDateTime local = dateTimeFrom(date, zone);
    if (format) {
        const QDateTime wall(local.date(), local.time(), QTimeZone::utc());
        UChar buffer[128];
        UErrorCode error = U_ZERO_ERROR;
        const int32_t length = udat_format(format, UDate(wall.toMSecsSinceEpoch()), buffer, 128, nullptr, &error);
        if (U_SUCCESS(error) && length <= 128)
            return QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer), length);
    }
    // Without ICU's data: still the month by name, never digits alone.
    return locale.toString(local.date(), QStringLiteral("d MMM yyyy")) + QLatin1Char(' ') +
           locale.toString(local.time(), QLocale::ShortFormat);
}

} // namespace

QString markdownDate(DateStamp date, const QLocale &locale, const QTimeZone &zone)
{
    const DateFormatPointer format = openFormat(locale);
    return formatDate(format.get(), date, locale, zone);
}

QString weekMarkdown(const QList<Entry> &entries, const ProjectLookup &projectOf, const QLocale &locale,
                     const QTimeZone &zone)
{
    QList<Entry> sorted = entries;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Entry &a, const Entry &b) { return a.date < b.date; });

    const DateFormatPointer format = openFormat(locale);
    QStringList items;
    items.reserve(sorted.size());
    for (const Entry &entry : sorted) {
        const std::optional<Project> project = projectOf(entry.projectID);
        QString item = QStringLiteral("- **") + rawValue(entry.kind) + QStringLiteral("** · ") +
                       (project ? project->name : QStringLiteral("Unsorted")) + QStringLiteral(" · ") +
                       formatDate(format.get(), entry.date, locale, zone) + QStringLiteral("\n  ") + entry.text;
        if (entry.link)
            item += QStringLiteral("\n  ") + *entry.link;
        items.append(item);
    }
    return items.join(QStringLiteral("\n\n"));
}

} // namespace kesu
