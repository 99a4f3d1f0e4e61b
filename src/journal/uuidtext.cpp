/*
 * Writes UUIDs as upper-case hyphenated text and reads them back only when the text has exactly
 * that shape, in either case. The character check runs first, and QUuid::fromString then does the
 * conversion.
 */
#include "journal/uuidtext.h"

namespace kesu {

QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString uuidText(const std::optional<QUuid> &id)
{
    return id ? uuidText(*id) : QString();
}

std::optional<QUuid> parseUuid(QStringView text)
{
    // Text with braces or extra characters fails here on its length alone.
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return std::nullopt;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
            return std::nullopt;
        }
    }
    const QUuid id = QUuid::fromString(text);
    if (id.isNull() && text != u"00000000-0000-0000-0000-000000000000")
        return std::nullopt;
    return id;
}

} // namespace kesu
