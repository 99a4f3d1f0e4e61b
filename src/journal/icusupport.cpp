/*
 * Turns a Qt locale into an ICU locale id through its BCP 47 tag, falling back to en_US for the C
 * locale or any tag ICU rejects.
 */
#include "journal/icusupport.h"

#include <unicode/uloc.h>

namespace kesu {

QByteArray icuLocaleId(const QLocale &locale)
{
    if (locale.language() == QLocale::C)
        return QByteArrayLiteral("en_US");
    char buffer[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode error = U_ZERO_ERROR;
    const QByteArray tag = locale.bcp47Name().toLatin1();
    uloc_forLanguageTag(tag.constData(), buffer, sizeof buffer, nullptr, &error);
    // A call that reports no error can still leave the buffer empty, which falls back too.
    if (U_FAILURE(error) || !buffer[0])
        return QByteArrayLiteral("en_US");
    return QByteArray(buffer);
}

} // namespace kesu
