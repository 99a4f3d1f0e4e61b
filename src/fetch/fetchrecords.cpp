/*
 * Reads the JSON a sender posts (FetchPayload::decode) and the stored inbox of fetched ideas
 * (decodeInbox), and writes that inbox back (encodeInbox). Decoding parses with QJsonDocument,
 * then checks each field through small helpers; a field of the wrong type fails the whole payload
 * or inbox, and optional fields accept absent or null alike. Encoding builds the bytes by hand
 * rather than through QJsonDocument, so that lone surrogates and fractional dates read back
 * unchanged. decodeIdea reads exactly the keys encodeInbox writes, and an idea that encodeInbox
 * writes decodes to the same fields.
 */
#include "fetch/fetchrecords.h"

#include "journal/journalcoding.h"
#include "journal/uuidtext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLocale>

#include <cmath>

namespace kesu {

namespace {

// Absent and null both mean none; any other value must be text.
bool optionalText(const QJsonObject &object, const QString &key, std::optional<QString> *out)
{
    // A missing key gives an undefined value, so absence needs no separate lookup.
    const QJsonValue v = object.value(key);
    if (v.isUndefined() || v.isNull()) {
        out->reset();
        return true;
    }
    if (!v.isString())
        return false;
    *out = v.toString();
    return true;
}

// True with none for absent or null; false for a non-string or for text parseUuid does not accept,
// so a bad identifier fails the record rather than being dropped.
bool optionalUuid(const QJsonObject &object, const QString &key, std::optional<QUuid> *out)
{
    std::optional<QString> text;
    if (!optionalText(object, key, &text))
        return false;
    if (!text) {
        out->reset();
        return true;
    }
    *out = parseUuid(*text);
    return out->has_value();
}

// Missing, null and non-string values all fail alike.
bool requiredText(const QJsonObject &object, const QString &key, QString *out)
{
    const QJsonValue v = object.value(key);
    if (!v.isString())
        return false;
    *out = v.toString();
    return true;
}

// The message is written only when the caller passes a place for it; the offset is where the
// parser stopped. The document may hold an object or an array, which each caller checks.
std::optional<QJsonDocument> parse(const QByteArray &json, QString *error)
{
    QJsonParseError parseError;
    QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error) {
            *error = QStringLiteral("The data couldn’t be read because it isn’t in the correct format (%1 at %2).")
                         .arg(parseError.errorString())
                         .arg(parseError.offset);
        }
        return std::nullopt;
    }
    return doc;
}

// Fields the idea does not know are ignored; any listed field missing or of the wrong type makes
// the whole value fail.
std::optional<FetchedIdea> decodeIdea(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    FetchedIdea idea;
    if (!requiredText(o, QStringLiteral("id"), &idea.id) || !requiredText(o, QStringLiteral("source"), &idea.source) ||
        !requiredText(o, QStringLiteral("sourceURL"), &idea.sourceURL) ||
        !requiredText(o, QStringLiteral("title"), &idea.title) ||
        !requiredText(o, QStringLiteral("text"), &idea.text) || !requiredText(o, QStringLiteral("state"), &idea.state))
        return std::nullopt;
    const QJsonValue captured = o.value(QStringLiteral("capturedAt"));
    // JSON numbers are doubles, so whole and fractional seconds both pass here.
    if (!captured.isDouble() || !std::isfinite(captured.toDouble()))
        return std::nullopt;
    idea.capturedAt = captured.toDouble();
    if (!optionalUuid(o, QStringLiteral("projectID"), &idea.projectID) ||
        !optionalText(o, QStringLiteral("role"), &idea.role))
        return std::nullopt;
    return idea;
}

const char hexDigits[] = "0123456789abcdef";

void writeEscape(QByteArray &out, char16_t u)
{
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += hexDigits[(u >> shift) & 0xf];
}

// Text with no lone surrogate, escaped where JSON asks.
void writeRun(QByteArray &out, QStringView text)
{
    // Works on the UTF-8 bytes. Bytes of multi-byte characters are negative as char, match no case
    // and go out unchanged, since only ASCII controls need escaping.
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '/':
            out += "\\/";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (u < 0x20)
                writeEscape(out, u);
            else
                out += c;
        }
    }
}

void writeString(QByteArray &out, QStringView text)
{
    out += '"';
    // A lone surrogate has no UTF-8 form (toUtf8 makes it "?"): it goes out
    // as its \uXXXX escape, which reads back as the same text.
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!c.isSurrogate())
            continue;
        // A valid pair stays inside the run, so toUtf8 turns it into one four-byte character.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        writeRun(out, text.sliced(from, i - from));
        writeEscape(out, c.unicode());
        from = i + 1;
    }
    writeRun(out, text.sliced(from));
    out += '"';
}

// 9007199254740992 is 2^53, below which every whole double converts to qint64 exactly:
// 1700000000.0 gives "1700000000", 1.5 gives "1.5".
void writeDate(QByteArray &out, double value)
{
    // Whole seconds as integers; anything else in the shortest form that
    // reads back to the same double, so fractions survive.
    if (value == std::trunc(value) && std::fabs(value) < 9007199254740992.0)
        out += QByteArray::number(static_cast<qint64>(value));
    else
        out += QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

// A payload needs source, url, title and a messages array whose items each carry role and text;
// one bad message rejects the payload, while projectID and projectName may be absent.
std::optional<FetchPayload> FetchPayload::decode(const QByteArray &json)
{
    const auto doc = parse(json, nullptr);
    if (!doc || !doc->isObject())
        return std::nullopt;
    const QJsonObject o = doc->object();
    FetchPayload payload;
    if (!requiredText(o, QStringLiteral("source"), &payload.source) ||
        !requiredText(o, QStringLiteral("url"), &payload.url) ||
        !requiredText(o, QStringLiteral("title"), &payload.title))
        return std::nullopt;
    const QJsonValue messages = o.value(QStringLiteral("messages"));
    if (!messages.isArray())
        return std::nullopt;
    const QJsonArray list = messages.toArray();
    payload.messages.reserve(list.size());
    for (const QJsonValue &item : list) {
        if (!item.isObject())
            return std::nullopt;
        const QJsonObject m = item.toObject();
        Message message;
        if (!requiredText(m, QStringLiteral("role"), &message.role) ||
            !requiredText(m, QStringLiteral("text"), &message.text))
            return std::nullopt;
        payload.messages.append(std::move(message));
    }
    if (!optionalUuid(o, QStringLiteral("projectID"), &payload.projectID) ||
        !optionalText(o, QStringLiteral("projectName"), &payload.projectName))
        return std::nullopt;
    return payload;
}

// The error is set only on failure, from the first check that fails: unreadable JSON, not a list,
// a repeated key, then the first bad record by its zero-based index.
std::optional<QList<FetchedIdea>> decodeInbox(const QByteArray &json, QString *error)
{
    const auto doc = parse(json, error);
    if (!doc)
        return std::nullopt;
    if (!doc->isArray()) {
        if (error)
            *error =
                QStringLiteral("The data couldn’t be read because it isn’t in the correct format (expected a list).");
        return std::nullopt;
    }
    // QJsonDocument keeps one value of a repeated key and drops the other
    // unseen: such a record is damaged, not one of the two.
    if (repeatsAKey(json)) {
        if (error)
            *error = QStringLiteral(
                "The data couldn’t be read because it isn’t in the correct format (a key appears more than once).");
        return std::nullopt;
    }
    const QJsonArray array = doc->array();
    QList<FetchedIdea> ideas;
    ideas.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        auto idea = decodeIdea(array.at(i));
        if (!idea) {
            if (error) {
                *error = QStringLiteral("The data couldn’t be read because it isn’t in the correct format (record %1).")
                             .arg(i);
            }
            return std::nullopt;
        }
        ideas.append(std::move(*idea));
    }
    return ideas;
}

std::optional<QByteArray> encodeInbox(const QList<FetchedIdea> &ideas, QString *error)
{
    QByteArray out;
    // A capacity guess of 512 bytes per idea plus the brackets; longer ideas only make the array
    // grow.
    out.reserve(ideas.size() * 512 + 2);
    out += '[';
    for (qsizetype i = 0; i < ideas.size(); ++i) {
        const FetchedIdea &idea = ideas.at(i);
        // Checked before any of this record is written; on failure the partial output is
        // discarded, as JSON has no form for NaN or infinity.
        if (!std::isfinite(idea.capturedAt)) {
            if (error)
                *error = QStringLiteral("The fetched idea %1 holds a date that is not a finite number.").arg(idea.id);
            return std::nullopt;
        }
        if (i > 0)
            out += ',';
        // Keys go out in a fixed order; decoding looks them up by name, so the order is not relied
        // on when reading.
        out += "{\"id\":";
        writeString(out, idea.id);
        out += ",\"source\":";
        writeString(out, idea.source);
        out += ",\"sourceURL\":";
        writeString(out, idea.sourceURL);
        out += ",\"title\":";
        writeString(out, idea.title);
        out += ",\"text\":";
        writeString(out, idea.text);
        out += ",\"capturedAt\":";
        writeDate(out, idea.capturedAt);
        out += ",\"state\":";
        writeString(out, idea.state);
        // An absent optional is left out rather than written as null; decoding reads both as none.
        // The identifier goes out upper-case without braces.
        if (idea.projectID) {
            out += ",\"projectID\":\"";
            out += idea.projectID->toByteArray(QUuid::WithoutBraces).toUpper();
            out += '"';
        }
        if (idea.role) {
            out += ",\"role\":";
            writeString(out, *idea.role);
        }
        out += '}';
    }
    out += ']';
    return out;
}

} // namespace kesu
