/*
 * Checks and normalises the address a delivery carries, and derives each excerpt's content id.
 * validatedURL picks a rule by source: "claude-code" goes to the folder rule, a chat source to the
 * chat rule with its host from the fixed table, and anything else is refused. Both rules first cut
 * the raw text with split, which refuses any character outside a small ASCII set, then check
 * scheme, authority and path. The folder rule decodes the path, resolves dot segments and encodes
 * each segment again; the chat rule returns the path as written. Nothing here keeps state apart
 * from the static host table.
 */
#include "fetch/fetchrules.h"

#include <QCryptographicHash>
#include <QStringDecoder>

namespace kesu::FetchRules {

namespace {

// Characters a URL may carry as written; anything else (spaces, quotes,
// brackets outside a host, non-ASCII) makes the text no URL at all.
bool allowedInUrl(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
        return true;
    // The count 21 is exactly the length of the punctuation list, so its terminating NUL is never
    // a match. The u < 0x80 test runs first, so char(u) never truncates a wider character into a
    // false match.
    return u < 0x80 && std::char_traits<char>::find("-._~:/?#@!$&'()*+,;=%", 21, char(u)) != nullptr;
}

// The value of one hexadecimal digit in either case, or -1 for any other character.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Every "%XX" decoded; none for a stray "%" or bytes that are not UTF-8.
std::optional<QString> percentDecoded(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'%') {
            // split has already limited the text to ASCII, so narrowing to one byte loses nothing.
            bytes += char(text[i].unicode());
            continue;
        }
        // A '%' needs two characters after it: "a%2" has size 3 and i = 1, so i + 2 = 3 is
        // refused, while "a%2F" passes.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // "%2F" gives 2 * 16 + 15 = 47, a '/', which the folder rule later splits on like a
        // written slash.
        bytes += char(high * 16 + low);
        i += 2;
    }
    // Bytes that are not valid UTF-8, such as a lone "%FF", set hasError and refuse the whole
    // text.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

// Writes a decoded segment back as UTF-8, keeping letters, digits and the listed marks as they
// are, and every other byte as upper-case %XX. A space becomes "%20" and "é" becomes "%C3%A9". '/'
// is not kept, but a segment never holds one.
QByteArray encodedSegment(const QString &segment)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const char c : segment.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                           (u != 0 && std::char_traits<char>::find("-._~!$&'()*+,;=:@", 17, c) != nullptr);
        if (plain) {
            out += c;
        } else {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 0xf];
        }
    }
    return out;
}

struct Parts
{
    QStringView scheme;
    std::optional<QStringView> authority;
    QStringView path;
};

// Generic URL syntax: scheme ":" ["//" authority] path ["?" query] ["#" fragment].
std::optional<Parts> split(QStringView raw)
{
    for (const QChar c : raw) {
        if (!allowedInUrl(c))
            return std::nullopt;
    }
    const qsizetype colon = raw.indexOf(u':');
    // A missing colon (-1) or an empty scheme (0) is refused.
    if (colon <= 0)
        return std::nullopt;
    Parts parts;
    parts.scheme = raw.first(colon);
    for (const QChar c : parts.scheme) {
        if (!c.isLetterOrNumber() && c != u'+' && c != u'-' && c != u'.')
            return std::nullopt;
    }
    QStringView rest = raw.sliced(colon + 1);
    // The hierarchical part ends at the earlier of '?' and '#', so "//h/c/x?a#b" ends at '?' and
    // query and fragment are dropped.
    const qsizetype end = [&] {
        const qsizetype query = rest.indexOf(u'?');
        const qsizetype fragment = rest.indexOf(u'#');
        if (query < 0)
            return fragment < 0 ? rest.size() : fragment;
        return fragment < 0 ? query : std::min(query, fragment);
    }();
    rest = rest.first(end);
    if (rest.startsWith(u"//")) {
        rest = rest.sliced(2);
        const qsizetype slash = rest.indexOf(u'/');
        parts.authority = slash < 0 ? rest : rest.first(slash);
        rest = slash < 0 ? QStringView() : rest.sliced(slash);
    }
    parts.path = rest;
    return parts;
}

std::optional<QString> validatedFolderURL(QStringView raw)
{
    const auto parts = split(raw);
    // "file" matches in any case, unlike the chat rule's "https".
    if (!parts || parts->scheme.compare(u"file", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // Accepts an empty authority or exactly "localhost", compared case-sensitively.
    if (parts->authority && !parts->authority->isEmpty() && *parts->authority != u"localhost")
        return std::nullopt;
    // A relative file URL would be resolved against whatever folder this
    // process runs in; the hook always sends absolute ones.
    if (!parts->path.startsWith(u'/'))
        return std::nullopt;
    auto path = percentDecoded(parts->path);
    // A decoded "%00" would put a NUL into the folder path, so it is refused.
    if (!path || path->contains(QChar(0)))
        return std::nullopt;
    // Trailing slashes go first, so "/" and "//" both end up empty and are refused as the root.
    while (path->endsWith(u'/'))
        path->chop(1);
    if (path->size() <= 1)
        return std::nullopt;

    // Empty and "." segments are dropped, and ".." removes the previous segment but never climbs
    // above the root: "/a/./b/../c" gives [a, c].
    QStringList segments;
    for (const QString &segment : path->split(u'/')) {
        if (segment.isEmpty() || segment == u".")
            continue;
        if (segment == u"..") {
            if (!segments.isEmpty())
                segments.removeLast();
            continue;
        }
        segments.append(segment);
    }
    // Dot segments can climb back to the root, which is no project folder.
    if (segments.isEmpty())
        return std::nullopt;
    QByteArray out = "file://";
    for (const QString &segment : segments) {
        out += '/';
        out += encodedSegment(segment);
    }
    out += '/';
    return QString::fromLatin1(out);
}

std::optional<QString> validatedChatURL(QStringView raw, const QString &expectedHost)
{
    const auto parts = split(raw);
    if (!parts || parts->scheme != u"https" || !parts->authority)
        return std::nullopt;
    // A user, a password or a port all show as '@' or ':' in the authority.
    const QStringView authority = *parts->authority;
    // The host must equal the expected one character for character, so "Claude.ai" is refused.
    if (authority.contains(u'@') || authority.contains(u':') || authority != expectedHost)
        return std::nullopt;
    // The prefix is checked on the decoded path ("/%63/x" counts as "/c/x"), but the path is
    // returned undecoded.
    const auto path = percentDecoded(parts->path);
    if (!path || !(path->startsWith(u"/c/") || path->startsWith(u"/chat/")))
        return std::nullopt;
    return QStringLiteral("https://") + authority.toString() + parts->path.toString();
}

} // namespace

const QList<std::pair<QString, QString>> &hosts()
{
    // A function-local static, built once on first call; C++ makes that first initialisation
    // thread-safe.
    static const QList<std::pair<QString, QString>> table = {
        {QStringLiteral("chatgpt"), QStringLiteral("chatgpt.com")},
        {QStringLiteral("claude"), QStringLiteral("claude.ai")},
        {QStringLiteral("grok"), QStringLiteral("grok.com")},
    };
    return table;
}

QString host(const QString &source)
{
    // A linear search over the table; "claude-code" and unknown ids fall through to the empty
    // text.
    for (const auto &[id, name] : hosts()) {
        if (id == source)
            return name;
    }
    return {};
}

std::optional<QString> validatedURL(const QString &raw, const QString &source)
{
    // "claude-code" is checked before the table, since it has no host there.
    if (source == u"claude-code")
        return validatedFolderURL(raw);
    const QString expected = host(source);
    if (expected.isEmpty())
        return std::nullopt;
    return validatedChatURL(raw, expected);
}

QString id(const QString &source, const QString &url, const QString &text, const QString &role)
{
    // Only the text is trimmed, so excerpts that differ only in surrounding whitespace share an
    // id, while a url or role differing by one character does not.
    const QString joined = source + u'\n' + url + u'\n' + role + u'\n' + text.trimmed();
    return QString::fromLatin1(QCryptographicHash::hash(joined.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace kesu::FetchRules
