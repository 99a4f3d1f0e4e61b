/*
 * Parses one HTTP request from the bytes a connection has received so far and builds the JSON
 * reply sent back. parse checks the total size first, then looks for the blank line that ends the
 * head. It decodes the head as strict UTF-8, splits it into the request line and unique
 * lower-cased headers, and needs a Content-Length within limits before waiting for the whole body;
 * any Transfer-Encoding is refused. Reader appends each receive to its buffer, parses the whole
 * buffer again each time, and keeps the first outcome other than needMore, dropping the buffer
 * then.
 */
#include "fetch/fetchhttp.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <limits>

namespace kesu::FetchHTTP {

namespace {

// The four bytes CR LF CR LF; the search is given length 4 so the array's closing NUL is not part
// of the pattern.
constexpr char blankLine[] = "\r\n\r\n";

// An answer outcome carries only status and message; its request stays default.
Outcome refuse(int status, const QString &message)
{
    Outcome outcome;
    outcome.kind = Outcome::answer;
    outcome.status = status;
    outcome.message = message;
    return outcome;
}

// A default Outcome has kind needMore, status 0 and no request.
Outcome needMore()
{
    return Outcome{};
}

} // namespace

QStringView trimHeaderValue(QStringView text)
{
    const auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// Examples: "+0500" gives 500, "-7" gives -7, and "", "+" or "1e3" give none.
std::optional<qint64> parseLength(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    // Accumulated as a negative number, which reaches the lowest 64-bit value.
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // Before value*10-digit, this refuses anything that would pass the lowest 64-bit value;
        // "-9223372036854775808" still fits.
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The lowest value has no positive counterpart, so "9223372036854775808" without a minus
        // sign is refused here.
        if (value == std::numeric_limits<qint64>::min())
            return std::nullopt;
        value = -value;
    }
    return value;
}

Outcome parse(QByteArrayView buffer)
{
    // A buffer over maxBuffered is refused with 413 before any search, even when its head is still
    // incomplete.
    if (buffer.size() > maxBuffered)
        return refuse(413, QStringLiteral("Too large"));
    const qsizetype p = buffer.indexOf(QByteArrayView(blankLine, 4));
    if (p < 0) {
        // Past the limit without a blank line the head can only be refused,
        // even when the buffer ends in the first bytes of one: waiting for
        // the rest would only end in a time-out.
        if (buffer.size() > maxHead)
            return refuse(431, QStringLiteral("Headers too large"));
        return needMore();
    }
    // A blank line found only after maxHead bytes means an oversized head, refused as a bad
    // request.
    if (p > maxHead)
        return refuse(400, QStringLiteral("Bad request"));

    // Stateless decoding sets hasError on any invalid UTF-8 in the head.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString head = decoder.decode(buffer.first(p));
    if (decoder.hasError())
        return refuse(400, QStringLiteral("Bad request"));

    const QList<QStringView> lines = QStringView(head).split(u"\r\n");
    // The request line needs exactly three pieces (method, path, version); runs of spaces count as
    // one, and the version is not checked.
    const QList<QStringView> pieces = lines.first().split(u' ', Qt::SkipEmptyParts);
    if (pieces.size() != 3)
        return refuse(400, QStringLiteral("Bad request"));

    QHash<QString, QString> headers;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringView line = lines.at(i);
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            return refuse(400, QStringLiteral("Bad headers"));
        // Names are lower-cased first, so "Content-Length" and "content-length" together count as
        // a duplicate.
        const QString name = line.first(colon).toString().toLower();
        if (headers.contains(name))
            return refuse(400, QStringLiteral("Duplicate header"));
        headers.insert(name, trimHeaderValue(line.sliced(colon + 1)).toString());
    }

    if (headers.contains(QStringLiteral("transfer-encoding")))
        return refuse(400, QStringLiteral("Length required"));
    // A missing Content-Length reads as an empty string and is refused, so even a request without
    // a body must send "Content-Length: 0".
    const auto length = parseLength(headers.value(QStringLiteral("content-length")));
    if (!length || *length < 0 || *length > maxContentLength)
        return refuse(400, QStringLiteral("Length required"));
    // For example a blank line at p=100 and length 20 give end 124; until 124 bytes are buffered
    // more are needed, and bytes past end are ignored.
    const qsizetype end = p + 4 + qsizetype(*length);
    if (buffer.size() < end)
        return needMore();

    Outcome outcome;
    outcome.kind = Outcome::complete;
    FetchHTTPRequest &request = outcome.request;
    request.method = pieces.at(0).toString();
    request.path = pieces.at(1).toString();
    // Keeps an absent header apart from one sent with an empty value.
    const auto header = [&](const QString &name) -> std::optional<QString> {
        const auto it = headers.constFind(name);
        if (it == headers.cend())
            return std::nullopt;
        return *it;
    };
    request.authorization = header(QStringLiteral("authorization"));
    request.origin = header(QStringLiteral("origin"));
    request.body = buffer.sliced(p + 4, end - p - 4).toByteArray();
    return outcome;
}

// Once finished, receive answers ignore with status 0. A needMore with the peer done or the
// receive failed becomes a 400 "Incomplete request".
Outcome Reader::receive(QByteArrayView bytes, bool peerDone, bool failed)
{
    if (m_finished)
        return Outcome{Outcome::ignore, 0, {}, {}};
    m_buffer.append(bytes);
    Outcome outcome = parse(m_buffer);
    if (outcome.kind == Outcome::needMore && (peerDone || failed))
        outcome = refuse(400, QStringLiteral("Incomplete request"));
    if (outcome.kind != Outcome::needMore) {
        m_finished = true;
        m_buffer = QByteArray();
    }
    return outcome;
}

QByteArray response(int status, const QString &message)
{
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("message"), message}}).toJson(QJsonDocument::Compact);
    // Status 200 gets "OK" and every other status "Error"; the Content-Length counts the bytes of
    // the compact JSON body.
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error") +
                     "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
                     "\r\nConnection: close\r\nCache-Control: no-store\r\n\r\n";
    out += body;
    return out;
}

} // namespace kesu::FetchHTTP
