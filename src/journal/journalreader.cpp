#include "journal/helperthreads.h"
#include "journal/journalcoding.h"
#include "journal/uuidtext.h"

#include <QLatin1StringView>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The journal read straight from its bytes into the records. A general JSON
// document for a file of 30 MB takes three times the file's size in memory
// and most of a launch; here every value goes where it belongs as it is read.
namespace kesu {

namespace {

// Thrown inside this file only; the public functions turn it into an error text.
struct SyntaxFailure
{
    const char *what;
    qsizetype offset;
};
struct FormatFailure
{
    QString where;
    QString what;
};

// Where a record sits, for the message: "entries[3]", "boards[0].columns[2]".
// Made into text only when something fails.
struct Place
{
    const Place *parent = nullptr;
    const char *name = "";
    qsizetype index = -1;

    QString text() const
    {
        QString t = parent ? parent->text() + QLatin1Char('.') : QString();
        t += QLatin1StringView(name);
        if (index >= 0)
            t += QStringLiteral("[%1]").arg(index);
        return t;
    }
};

[[noreturn]] void fail(const Place &place, const QString &what)
{
    throw FormatFailure{place.text(), what};
}

enum class Type : quint8 { absent, null, boolean, number, string, array, object };

// A string as it stands between its quotes in the file. `plain` when it holds
// no escape, so its bytes are its UTF-8 text.
struct RawString
{
    const char *begin = nullptr;
    const char *end = nullptr;
    bool plain = true;

    qsizetype size() const { return end - begin; }
};

struct Number
{
    double value = 0;
    // Set when the text is an integer that qint64 holds exactly.
    std::optional<qint64> integer;
};

// One key's value, kept until the whole object is read: a later duplicate of
// a key replaces it, and the checks then go in the record's own field order.
struct Slot
{
    Type type = Type::absent;
    bool flag = false;
    Number number;
    RawString text;
};

// The value of a hexadecimal digit, or -1: a table, since a launch reads
// millions of them.
constexpr std::array<signed char, 256> hexDigits = [] {
    std::array<signed char, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[std::size_t(c)] = -1;
    for (int c = '0'; c <= '9'; ++c)
        table[std::size_t(c)] = static_cast<signed char>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) {
        table[std::size_t(c)] = static_cast<signed char>(c - 'a' + 10);
        table[std::size_t(c - 'a' + 'A')] = static_cast<signed char>(c - 'a' + 10);
    }
    return table;
}();

int hexValue(char c)
{
    return hexDigits[uchar(c)];
}

// QString::fromUtf8 takes a byte order mark at the start for a marker and
// drops it; in a text it is a character like any other, and stays.
QString utf8Text(const char *p, qsizetype n)
{
    qsizetype marks = 0;
    while (n - 3 * marks >= 3 && std::memcmp(p + 3 * marks, "\xef\xbb\xbf", 3) == 0)
        ++marks;
    if (marks == 0)
        return QString::fromUtf8(p, n);
    return QString(marks, QChar(0xfeff)) + QString::fromUtf8(p + 3 * marks, n - 3 * marks);
}

QString textOf(const RawString &raw)
{
    if (raw.plain)
        return utf8Text(raw.begin, raw.size());
    // The reader has checked every escape and every UTF-8 sequence.
    QString out;
    out.reserve(raw.size());
    const char *p = raw.begin;
    while (p < raw.end) {
        const char *run = p;
        while (p < raw.end && *p != '\\')
            ++p;
        if (p > run)
            out += utf8Text(run, p - run);
        if (p == raw.end)
            break;
        const char e = p[1];
        p += 2;
        switch (e) {
        case 'b':
            out += QLatin1Char('\b');
            break;
        case 'f':
            out += QLatin1Char('\f');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'u': {
            // A lone surrogate stays as it is, so a load and a save change nothing.
            const char16_t unit =
                char16_t(hexValue(p[0]) << 12 | hexValue(p[1]) << 8 | hexValue(p[2]) << 4 | hexValue(p[3]));
            out += QChar(unit);
            p += 4;
            break;
        }
        default: // " \ / and any other byte, which stands for itself
            out += QLatin1Char(e);
        }
    }
    return out;
}

// Strict: 36 characters, hyphens at 8, 13, 18 and 23, hexadecimal of either
// case elsewhere. A UUID written with escapes is the text they spell.
std::optional<QUuid> uuidOf(const RawString &raw)
{
    if (!raw.plain)
        return parseUuid(textOf(raw));
    if (raw.size() != 36)
        return std::nullopt;
    const char *t = raw.begin;
    if (t[8] != '-' || t[13] != '-' || t[18] != '-' || t[23] != '-')
        return std::nullopt;
    // Sixteen bytes from thirty-two digits; any digit that is not one makes
    // the sum negative.
    std::array<uchar, 16> bytes{};
    int bad = 0;
    int n = 0;
    for (int i = 0; i < 36; i += 2) {
        if (i == 8 || i == 13 || i == 18 || i == 23)
            ++i;
        const int high = hexValue(t[i]);
        const int low = hexValue(t[i + 1]);
        bad |= high | low;
        bytes[std::size_t(n++)] = uchar(high << 4 | low);
    }
    if (bad < 0)
        return std::nullopt;
    return QUuid::fromRfc4122(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

// A text for a message, with what cannot be seen (a byte order mark, a
// control character) spelled as its escape, so the message shows why the
// text is not what it looks like.
QString shown(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.isPrint() || c.isSurrogate())
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return out;
}

// Deeper than any journal goes, and shallow enough for the stack.
constexpr int nestingLimit = 512;

class Reader
{
public:
    explicit Reader(QByteArrayView bytes)
        : m_begin(bytes.data())
        , m_at(bytes.data())
        , m_end(bytes.data() + bytes.size())
    {
        // A byte order mark, as some editors save one, is no part of the document.
        if (bytes.startsWith("\xef\xbb\xbf"))
            m_at += 3;
    }

    [[noreturn]] void syntax(const char *what) const { throw SyntaxFailure{what, m_at - m_begin}; }

    // The next byte that is not white space, or 0 at the end.
    char next()
    {
        while (m_at < m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
            ++m_at;
        return m_at < m_end ? *m_at : '\0';
    }

    void finish()
    {
        // next() answers 0 for a NUL byte too, which ends nothing.
        next();
        if (m_at < m_end)
            syntax("garbage at the end of the document");
    }

    Type peekType()
    {
        switch (next()) {
        case '"':
            return Type::string;
        case '{':
            return Type::object;
        case '[':
            return Type::array;
        case 't':
        case 'f':
            return Type::boolean;
        case 'n':
            return Type::null;
        case '-':
        case '.':
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
            return Type::number;
        default:
            syntax("illegal value");
        }
    }

    // Where a run of a list's elements read elsewhere stopped: at the start
    // of the next element, or at the list's closing bracket when the last
    // element read was the list's last. A bracket just after a comma is no
    // end but a missing element, for the list to find as it would itself.
    struct RunEnd
    {
        const char *at = nullptr;
        bool listEnded = false;
    };
    // Elements read elsewhere: how many, and where they stopped.
    struct Taken
    {
        qsizetype count = 0;
        RunEnd end;
    };

    // Calls item() at each element, which reads it whole.
    template <typename Item> void array(Item item)
    {
        array(item, [](const char *) { return std::optional<Taken>(); });
    }

    // As array(), but before each element ahead(at) may answer that the
    // elements from `at` on were read elsewhere.
    template <typename Item, typename Ahead> void array(Item item, Ahead ahead)
    {
        enter();
        ++m_at; // [
        if (next() == ']') {
            ++m_at;
            --m_depth;
            return;
        }
        for (qsizetype index = 0;;) {
            next();
            while (const auto taken = ahead(m_at)) {
                m_at = taken->end.at;
                index += taken->count;
                if (taken->end.listEnded) {
                    ++m_at;
                    --m_depth;
                    return;
                }
            }
            item(index++);
            const char c = next();
            if (c == ']') {
                ++m_at;
                --m_depth;
                return;
            }
            if (c != ',')
                syntax(c ? "missing value separator" : "unterminated array");
            ++m_at;
        }
    }

    // Reads elements of the list it is inside of from an element's start
    // until the first element that starts at or past `until`, or the list's
    // end.
    template <typename Item> RunEnd run(const char *from, int depth, const char *until, Item item)
    {
        m_at = from;
        m_depth = depth;
        for (;;) {
            item();
            const char c = next();
            if (c == ']')
                return {m_at, true};
            if (c != ',')
                syntax(c ? "missing value separator" : "unterminated array");
            ++m_at;
            next();
            if (m_at >= until)
                return {m_at, false};
        }
    }

    int depth() const { return m_depth; }

    // Calls member(key) at each member, which reads its value whole.
    template <typename Member> void object(Member member)
    {
        enter();
        ++m_at; // {
        if (next() == '}') {
            ++m_at;
            --m_depth;
            return;
        }
        for (;;) {
            if (next() != '"')
                syntax(m_at < m_end ? "illegal value" : "unterminated object");
            const RawString key = string();
            if (next() != ':')
                syntax("missing name separator");
            ++m_at;
            member(key);
            const char c = next();
            if (c == '}') {
                ++m_at;
                --m_depth;
                return;
            }
            if (c != ',')
                syntax(c ? "missing value separator" : "unterminated object");
            ++m_at;
        }
    }

    RawString string()
    {
        ++m_at; // "
        RawString raw{m_at, nullptr, true};
        for (;;) {
            skipPlain();
            if (m_at >= m_end)
                syntax("unterminated string");
            const auto c = uchar(*m_at);
            if (c == '"') {
                raw.end = m_at++;
                return raw;
            }
            if (c == '\\') {
                raw.plain = false;
                escape();
            } else if (c < 0x20) {
                // Not valid JSON, but files read before took a raw tab or
                // line break in a text; such a journal keeps opening.
                ++m_at;
            } else {
                utf8Sequence();
            }
        }
    }

    // As files were read before, a number may leave out the digits on one
    // side of its point ("1.", ".5"); everything else is JSON's own form.
    Number number()
    {
        const char *start = m_at;
        const auto digits = [this] {
            while (m_at < m_end && *m_at >= '0' && *m_at <= '9')
                ++m_at;
        };
        if (*m_at == '-')
            ++m_at;
        if (m_at < m_end && *m_at == '0')
            ++m_at;
        else
            digits();
        bool integral = true;
        if (m_at < m_end && *m_at == '.') {
            ++m_at;
            const char *fraction = m_at;
            digits();
            integral = m_at == fraction;
        }
        if (m_at < m_end && (*m_at == 'e' || *m_at == 'E')) {
            integral = false;
            ++m_at;
            if (m_at < m_end && (*m_at == '+' || *m_at == '-'))
                ++m_at;
            digits();
        }
        // from_chars also refuses what is out of a double's range.
        Number n;
        const auto read = std::from_chars(start, m_at, n.value);
        if (read.ec != std::errc() || read.ptr != m_at)
            syntax("illegal number");
        qint64 whole = 0;
        const auto readWhole = std::from_chars(start, m_at, whole);
        if (integral && readWhole.ec == std::errc() && readWhole.ptr == m_at)
            n.integer = whole;
        return n;
    }

    bool literal()
    {
        const auto matches = [this](const char *word, qsizetype n) {
            if (m_end - m_at < n || std::memcmp(m_at, word, std::size_t(n)) != 0)
                syntax("illegal value");
            m_at += n;
        };
        if (*m_at == 't') {
            matches("true", 4);
            return true;
        }
        if (*m_at == 'f')
            matches("false", 5);
        else
            matches("null", 4);
        return false;
    }

    // Any value into a slot; objects and lists are only checked and passed over.
    Slot scalar()
    {
        Slot s;
        s.type = peekType();
        switch (s.type) {
        case Type::string:
            s.text = string();
            break;
        case Type::number:
            s.number = number();
            break;
        case Type::boolean:
        case Type::null:
            s.flag = literal();
            break;
        default:
            skip();
        }
        return s;
    }

    // Passes over one value of any kind, checking it.
    void skip()
    {
        switch (peekType()) {
        case Type::object:
            object([&](const RawString &) { skip(); });
            break;
        case Type::array:
            array([&](qsizetype) { skip(); });
            break;
        default:
            scalar();
        }
    }

private:
    // Counted from the document's top, wherever the value is read from.
    void enter()
    {
        if (++m_depth > nestingLimit)
            syntax("too deeply nested document");
    }

    // Passes over the bytes that need no look: ASCII other than a quote, a
    // backslash or a control character. Sixteen at a time where possible.
    void skipPlain()
    {
#if defined(__SSE2__)
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i space = _mm_set1_epi8(0x20);
        while (m_end - m_at >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(m_at));
            // Signed: bytes of 0x80 and above are negative, so "less than 0x20" takes them too.
            const __m128i stop =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                             _mm_cmplt_epi8(bytes, space));
            const auto mask = unsigned(_mm_movemask_epi8(stop));
            if (mask == 0) {
                m_at += 16;
                continue;
            }
            m_at += std::countr_zero(mask);
            return;
        }
#endif
        while (m_at < m_end) {
            const auto c = uchar(*m_at);
            if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80)
                return;
            ++m_at;
        }
    }

    void escape()
    {
        ++m_at; // backslash
        if (m_at >= m_end)
            syntax("unterminated string");
        switch (*m_at) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            ++m_at;
            return;
        case 'u':
            if (m_end - m_at < 5)
                syntax("unterminated string");
            for (int i = 1; i <= 4; ++i) {
                if (hexValue(m_at[i]) < 0)
                    syntax("illegal escape sequence");
            }
            m_at += 5;
            return;
        default:
            // As files were read before: any other byte escapes to itself
            // ("\\x" is "x", a backslash and a raw tab a tab), and a byte
            // above 0x7f to the character of that number.
            ++m_at;
        }
    }

    // One well-formed UTF-8 sequence of two to four bytes: no overlong form,
    // no surrogate, nothing past U+10FFFF.
    void utf8Sequence()
    {
        const auto lead = uchar(*m_at);
        int more = 0;
        uchar low = 0x80, high = 0xbf; // the allowed range of the second byte
        if (lead >= 0xc2 && lead <= 0xdf) {
            more = 1;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            more = 2;
            if (lead == 0xe0)
                low = 0xa0;
            else if (lead == 0xed)
                high = 0x9f;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            more = 3;
            if (lead == 0xf0)
                low = 0x90;
            else if (lead == 0xf4)
                high = 0x8f;
        } else {
            syntax("invalid UTF8 string");
        }
        if (m_end - m_at <= more)
            syntax("invalid UTF8 string");
        for (int i = 1; i <= more; ++i) {
            const auto c = uchar(m_at[i]);
            if (i == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xbf))
                syntax("invalid UTF8 string");
        }
        m_at += more + 1;
    }

    const char *m_begin;
    const char *m_at;
    const char *m_end;
    int m_depth = 0;
};

template <std::size_t N> int keyIndex(const RawString &key, const std::array<const char *, N> &names)
{
    if (key.plain) {
        for (std::size_t i = 0; i < N; ++i) {
            // Most names differ from the key in their first byte. (An empty
            // key's first byte is its closing quote, which no name starts with.)
            if (names[i][0] == key.begin[0] && std::strlen(names[i]) == std::size_t(key.size()) &&
                std::memcmp(names[i], key.begin, std::size_t(key.size())) == 0)
                return int(i);
        }
        return -1;
    }
    // A key may be written with escapes; it means what it spells.
    const QString text = textOf(key);
    for (std::size_t i = 0; i < N; ++i) {
        if (text == QLatin1StringView(names[i]))
            return int(i);
    }
    return -1;
}

// Whether two keys spell the same text, escapes read.
bool sameKey(const RawString &a, const RawString &b)
{
    if (a.plain && b.plain)
        return a.size() == b.size() && std::memcmp(a.begin, b.begin, std::size_t(a.size())) == 0;
    return textOf(a) == textOf(b);
}

// The checks of one record's values, named as the record names them.
class Fields
{
public:
    explicit Fields(const Place &place)
        : m_place(place)
    {
    }

    const Slot &required(const Slot &s, const char *key) const
    {
        if (s.type == Type::absent || s.type == Type::null)
            fail(m_place, QStringLiteral("the key “%1” is missing").arg(QLatin1StringView(key)));
        return s;
    }
    static bool present(const Slot &s) { return s.type != Type::absent && s.type != Type::null; }

    QString text(const Slot &s, const char *key) const
    {
        if (required(s, key).type != Type::string)
            wrongType(key, "text");
        return textOf(s.text);
    }
    bool flag(const Slot &s, const char *key) const
    {
        if (required(s, key).type != Type::boolean)
            wrongType(key, "true or false");
        return s.flag;
    }
    qint64 integer(const Slot &s, const char *key) const
    {
        if (required(s, key).type != Type::number)
            wrongType(key, "a whole number");
        if (s.number.integer)
            return *s.number.integer;
        // A number written as 1.0 or 1e2 is still whole; 2^63 and beyond are not a qint64.
        const double v = s.number.value;
        if (v != std::trunc(v) || v < -9223372036854775808.0 || v >= 9223372036854775808.0)
            wrongType(key, "a whole number");
        return qint64(v);
    }
    DateStamp date(const Slot &s, const char *key) const
    {
        if (required(s, key).type != Type::number || !std::isfinite(s.number.value))
            wrongType(key, "a date as a number of seconds");
        return s.number.value;
    }
    QUuid uuid(const Slot &s, const char *key) const
    {
        if (required(s, key).type != Type::string)
            wrongType(key, "a UUID");
        const auto id = uuidOf(s.text);
        if (!id) {
            fail(m_place, QStringLiteral("the key “%1” holds a malformed UUID “%2”")
                              .arg(QLatin1StringView(key), shown(textOf(s.text))));
        }
        return *id;
    }
    Kind kind(const Slot &s, const char *key) const
    {
        if (required(s, key).type != Type::string)
            wrongType(key, "text");
        // Every kind's text is short and plain: compared where it stands,
        // without a string made for each of a launch's entries.
        std::array<char16_t, 32> units;
        const RawString &raw = s.text;
        if (raw.plain && raw.size() <= qsizetype(units.size())) {
            std::copy(raw.begin, raw.end, units.begin());
            if (const auto kind = kindFromRawValue(QStringView(units.data(), raw.size())))
                return *kind;
        } else if (const auto kind = kindFromRawValue(textOf(raw))) {
            return *kind;
        }
        fail(m_place, QStringLiteral("unknown kind “%1”").arg(shown(textOf(raw))));
    }
    // A list read as it came, or none where the key holds something else.
    void list(const Slot &s, const char *key) const
    {
        if (required(s, key).type != Type::array)
            wrongType(key, "a list");
    }

    std::optional<QString> optionalText(const Slot &s, const char *key) const
    {
        return present(s) ? std::optional(text(s, key)) : std::nullopt;
    }
    std::optional<QUuid> optionalUuid(const Slot &s, const char *key) const
    {
        return present(s) ? std::optional(uuid(s, key)) : std::nullopt;
    }
    std::optional<DateStamp> optionalDate(const Slot &s, const char *key) const
    {
        return present(s) ? std::optional(date(s, key)) : std::nullopt;
    }

private:
    [[noreturn]] void wrongType(const char *key, const char *expected) const
    {
        fail(m_place,
             QStringLiteral("the key “%1” must hold %2").arg(QLatin1StringView(key), QLatin1StringView(expected)));
    }

    const Place &m_place;
};

class EntryPieces;

class JournalReader
{
public:
    explicit JournalReader(QByteArrayView bytes, EntryPieces *pieces = nullptr)
        : m_in(bytes)
        , m_pieces(pieces)
    {
    }

    Journal journal()
    {
        static const Place place{nullptr, "journal"};
        static constexpr std::array<const char *, 4> names = {"version", "entries", "projects", "boards"};
        enum { version, entries, projects, boards };
        Journal j;
        std::array<Slot, 4> values;
        std::optional<QList<TaskBoard>> boardList;
        record(place, names, values, [&](int key) {
            static const Place entriesPlace{nullptr, "entries"};
            static const Place projectsPlace{nullptr, "projects"};
            static const Place boardsPlace{nullptr, "boards"};
            switch (key) {
            case entries:
                j.entries = m_pieces ? entriesInPieces(entriesPlace) : list<Entry>(entriesPlace, &JournalReader::entry);
                return true;
            case projects:
                j.projects = list<Project>(projectsPlace, &JournalReader::project);
                return true;
            case boards:
                boardList = list<TaskBoard>(boardsPlace, &JournalReader::board);
                return true;
            default:
                return false;
            }
        });
        const Fields f(place);
        j.version = f.integer(values[version], "version");
        f.list(values[entries], "entries");
        f.list(values[projects], "projects");
        if (Fields::present(values[boards])) {
            if (values[boards].type != Type::array)
                fail(place, QStringLiteral("the key “boards” must hold a list"));
            j.boards = std::move(boardList);
        }
        m_in.finish();
        return j;
    }

    QList<Entry> entryList()
    {
        static const Place place{nullptr, "entries"};
        if (m_in.peekType() != Type::array) {
            m_in.skip();
            m_in.finish();
            fail(Place{nullptr, "journal"}, QStringLiteral("expected a journal object or a list of entries"));
        }
        QList<Entry> entries = list<Entry>(place, &JournalReader::entry);
        m_in.finish();
        return entries;
    }

    // The entries of the list being read from `from` (an entry's start)
    // until the first entry that starts at or past `until`, or the list's
    // end. Throws as the list's own reading would.
    Reader::RunEnd entryRun(const char *from, const char *until, QList<Entry> &out, const std::atomic<bool> &stop)
    {
        static const Place place{nullptr, "entries"};
        return m_in.run(from, entryListDepth, until, [&] {
            if (stop.load(std::memory_order_relaxed))
                throw FormatFailure{};
            out.append(entry(place));
        });
    }

    // An entry of the journal's own list sits in the list, in the journal.
    static constexpr int entryListDepth = 2;

private:
    QList<Entry> entriesInPieces(const Place &place);

    // For a record without lists, which has every value in a slot.
    struct NoLists
    {
        bool operator()(int) const { return false; }
    };

    // Reads one object's members into values; keyed() takes the value of a
    // key it reads itself (a list) and answers whether it did.
    template <std::size_t N, typename Keyed = NoLists>
    void record(const Place &place, const std::array<const char *, N> &names, std::array<Slot, N> &values,
                Keyed keyed = {})
    {
        constexpr bool readsLists = !std::is_same_v<Keyed, NoLists>;
        static_assert(N <= 32);
        if (m_in.peekType() != Type::object) {
            m_in.skip();
            fail(place, QStringLiteral("expected an object"));
        }
        // A key named twice is damage, whichever value a reader would keep:
        // one that kept the last "entries" would open an empty journal, and
        // its next save would write the first list's entries over.
        const auto repeated = [&place](const QString &key) {
            fail(place, QStringLiteral("the key “%1” appears more than once").arg(shown(key)));
        };
        quint32 seen = 0;
        // Keys the record does not know are rare: kept only when there are any.
        std::vector<RawString> others;
        m_in.object([&](const RawString &key) {
            const int i = keyIndex(key, names);
            if (i < 0) {
                for (const RawString &other : others) {
                    if (sameKey(other, key))
                        repeated(textOf(key));
                }
                others.push_back(key);
                m_in.skip();
                return;
            }
            if (seen & (quint32(1) << i))
                repeated(QLatin1StringView(names[std::size_t(i)]));
            seen |= quint32(1) << i;
            if constexpr (readsLists) {
                if (m_in.peekType() == Type::array) {
                    values[std::size_t(i)] = Slot();
                    values[std::size_t(i)].type = Type::array;
                    if (keyed(i))
                        return;
                }
            }
            values[std::size_t(i)] = m_in.scalar();
        });
    }

    template <typename T> QList<T> list(const Place &place, T (JournalReader::*read)(const Place &))
    {
        QList<T> out;
        m_in.array([&](qsizetype index) {
            const Place item{place.parent, place.name, index};
            out.append((this->*read)(item));
        });
        return out;
    }

    Entry entry(const Place &place)
    {
        static constexpr std::array<const char *, 11> names = {"id",        "text",      "kind",      "date",
                                                               "completed", "archived",  "projectID", "parentID",
                                                               "link",      "imageName", "fetchID"};
        std::array<Slot, 11> s;
        record(place, names, s);
        const Fields f(place);
        Entry e;
        e.id = f.uuid(s[0], names[0]);
        e.text = f.text(s[1], names[1]);
        e.kind = f.kind(s[2], names[2]);
        e.date = f.date(s[3], names[3]);
        e.completed = f.flag(s[4], names[4]);
        e.archived = f.flag(s[5], names[5]);
        e.projectID = f.optionalUuid(s[6], names[6]);
        e.parentID = f.optionalUuid(s[7], names[7]);
        e.link = f.optionalText(s[8], names[8]);
        e.imageName = f.optionalText(s[9], names[9]);
        e.fetchID = f.optionalText(s[10], names[10]);
        return e;
    }

    Project project(const Place &place)
    {
        static constexpr std::array<const char *, 5> names = {"id", "name", "color", "symbol", "aliases"};
        std::array<Slot, 5> s;
        std::optional<QStringList> aliases;
        const auto notTexts = [&place] { fail(place, QStringLiteral("the key “aliases” must hold a list of texts")); };
        record(place, names, s, [&](int key) {
            if (key != 4)
                return false;
            QStringList list;
            m_in.array([&](qsizetype) {
                if (m_in.peekType() != Type::string)
                    notTexts();
                list.append(textOf(m_in.string()));
            });
            aliases = std::move(list);
            return true;
        });
        const Fields f(place);
        Project p;
        p.id = f.uuid(s[0], names[0]);
        p.name = f.text(s[1], names[1]);
        p.color = f.integer(s[2], names[2]);
        p.symbol = f.text(s[3], names[3]);
        if (Fields::present(s[4])) {
            if (s[4].type != Type::array)
                notTexts();
            p.aliases = std::move(aliases);
        }
        return p;
    }

    TaskColumn column(const Place &place)
    {
        static constexpr std::array<const char *, 3> names = {"id", "title", "marksDone"};
        std::array<Slot, 3> s;
        record(place, names, s);
        const Fields f(place);
        TaskColumn c;
        c.id = f.uuid(s[0], names[0]);
        c.title = f.text(s[1], names[1]);
        c.marksDone = f.flag(s[2], names[2]);
        return c;
    }

    TaskCard card(const Place &place)
    {
        static constexpr std::array<const char *, 10> names = {"id",          "title",   "details",   "sourceEntryID",
                                                               "columnID",    "order",   "createdAt", "updatedAt",
                                                               "completedAt", "archived"};
        std::array<Slot, 10> s;
        record(place, names, s);
        const Fields f(place);
        TaskCard c;
        c.id = f.uuid(s[0], names[0]);
        c.title = f.text(s[1], names[1]);
        c.details = f.text(s[2], names[2]);
        c.sourceEntryID = f.optionalUuid(s[3], names[3]);
        c.columnID = f.uuid(s[4], names[4]);
        c.order = f.integer(s[5], names[5]);
        c.createdAt = f.date(s[6], names[6]);
        c.updatedAt = f.date(s[7], names[7]);
        c.completedAt = f.optionalDate(s[8], names[8]);
        c.archived = f.flag(s[9], names[9]);
        return c;
    }

    TaskBoard board(const Place &place)
    {
        static constexpr std::array<const char *, 4> names = {"id", "projectID", "columns", "cards"};
        std::array<Slot, 4> s;
        TaskBoard b;
        const Place columns{&place, "columns"};
        const Place cards{&place, "cards"};
        record(place, names, s, [&](int key) {
            if (key == 2)
                b.columns = list<TaskColumn>(columns, &JournalReader::column);
            else if (key == 3)
                b.cards = list<TaskCard>(cards, &JournalReader::card);
            return key == 2 || key == 3;
        });
        const Fields f(place);
        b.id = f.uuid(s[0], names[0]);
        b.projectID = f.uuid(s[1], names[1]);
        f.list(s[2], names[2]);
        f.list(s[3], names[3]);
        return b;
    }

    Reader m_in;
    EntryPieces *m_pieces;
};

// A large journal's entry list read in pieces at once: helper threads each
// take the next piece nobody has taken, while the reader reads on from the
// start. A piece starts where an entry appears to start ("{"id":" after a
// comma: inside a text every quote is escaped, so only a record can start
// so). The reader takes a piece only when it arrives at exactly that start
// inside the entry list, so the piece holds what it would have read itself;
// a piece nobody took yet, or one that failed, it reads itself, and so fails
// with the same message.
class EntryPieces
{
public:
    EntryPieces(QByteArrayView bytes, qsizetype pieceBytes, std::function<void(QByteArrayView)> passed)
        : m_passed(std::move(passed))
    {
        const qsizetype size = bytes.size();
        if (pieceBytes <= 0 || size < 2 * pieceBytes)
            return;
        const qsizetype count = std::min(size / pieceBytes, qsizetype(256));
        static constexpr char opening[] = "{\"id\":\"";
        const char *const begin = bytes.data();
        const char *const end = begin + size;
        const char *at = begin;
        for (qsizetype k = 1; k < count; ++k) {
            at = std::max(at, begin + size * k / count);
            for (;;) {
                at = std::search(at, end, opening, opening + sizeof opening - 1);
                if (at == end)
                    break;
                const char *before = at;
                while (before > begin && (before[-1] == ' ' || before[-1] == '\n' || before[-1] == '\r' ||
                                          before[-1] == '\t'))
                    --before;
                if (before > begin && before[-1] == ',')
                    break;
                ++at;
            }
            if (at == end)
                break;
            m_pieces.push_back(std::make_unique<Piece>());
            m_pieces.back()->start = at++;
        }
        for (std::size_t k = 0; k < m_pieces.size(); ++k)
            m_pieces[k]->until = k + 1 < m_pieces.size() ? m_pieces[k + 1]->start : end;
        m_helpers.start(qsizetype(m_pieces.size()), [this, bytes] { help(bytes); });
    }

    ~EntryPieces()
    {
        m_stop = true;
        m_helpers.join();
    }

    EntryPieces(const EntryPieces &) = delete;
    EntryPieces &operator=(const EntryPieces &) = delete;

    bool empty() const { return m_pieces.empty(); }

    // At an entry's start in the list: the piece read from there, with where
    // the reader goes on; none when no piece starts there, when nobody took
    // it (the reader now has it) or when it failed.
    std::optional<std::pair<QList<Entry>, Reader::RunEnd>> take(const char *at)
    {
        while (m_next < m_pieces.size() && m_pieces[m_next]->start < at)
            ++m_next;
        if (m_next == m_pieces.size() || m_pieces[m_next]->start != at)
            return std::nullopt;
        Piece &piece = *m_pieces[m_next++];
        if (!piece.taken.exchange(true))
            return std::nullopt;
        piece.done.get_future().wait();
        if (!piece.read)
            return std::nullopt;
        // The reader goes on after the piece and never comes back to it.
        if (m_passed)
            m_passed(QByteArrayView(piece.start, piece.stop.at));
        return std::pair(std::move(piece.entries), piece.stop);
    }

private:
    struct Piece
    {
        const char *start = nullptr;
        const char *until = nullptr;
        std::atomic<bool> taken = false;
        std::promise<void> done;
        QList<Entry> entries;
        Reader::RunEnd stop;
        bool read = false;
    };

    void help(QByteArrayView bytes)
    {
        for (;;) {
            const std::size_t k = m_handedOut.fetch_add(1);
            if (k >= m_pieces.size() || m_stop)
                return;
            Piece &piece = *m_pieces[k];
            if (piece.taken.exchange(true))
                continue;
            try {
                JournalReader reader(bytes);
                piece.stop = reader.entryRun(piece.start, piece.until, piece.entries, m_stop);
                piece.read = true;
            } catch (...) {
                piece.entries.clear();
            }
            piece.done.set_value();
        }
    }

    std::function<void(QByteArrayView)> m_passed;
    std::vector<std::unique_ptr<Piece>> m_pieces;
    HelperThreads m_helpers;
    std::atomic<std::size_t> m_handedOut = 0;
    std::size_t m_next = 0;
    std::atomic<bool> m_stop = false;
};

QList<Entry> JournalReader::entriesInPieces(const Place &place)
{
    std::vector<QList<Entry>> runs(1);
    m_in.array([&](qsizetype index) { runs.back().append(entry(Place{place.parent, place.name, index})); },
               [&](const char *at) -> std::optional<Reader::Taken> {
                   if (m_in.depth() != entryListDepth)
                       return std::nullopt;
                   auto piece = m_pieces->take(at);
                   if (!piece)
                       return std::nullopt;
                   const qsizetype count = piece->first.size();
                   runs.push_back(std::move(piece->first));
                   runs.emplace_back();
                   return Reader::Taken{count, piece->second};
               });
    if (runs.size() == 1)
        return std::move(runs.front());
    qsizetype total = 0;
    for (const QList<Entry> &run : runs)
        total += run.size();
    QList<Entry> entries;
    entries.reserve(total);
    // Each run goes as soon as it is moved, so the list and the runs never
    // both hold the whole journal's records.
    for (QList<Entry> &run : runs) {
        entries.append(std::move(run));
        run = QList<Entry>();
    }
    return entries;
}

template <typename T, typename Read>
std::optional<T> decoded(QByteArrayView bytes, QString *error, Read read, qsizetype pieceBytes = 0,
                         const std::function<void(QByteArrayView)> &passed = {})
{
    QString description;
    try {
        EntryPieces pieces(bytes, pieceBytes, passed);
        JournalReader reader(bytes, pieces.empty() ? nullptr : &pieces);
        return read(reader);
    } catch (const SyntaxFailure &failure) {
        description = QStringLiteral("The data couldn’t be read because it isn’t valid JSON (%1 at byte %2).")
                          .arg(QLatin1StringView(failure.what))
                          .arg(failure.offset);
    } catch (const FormatFailure &failure) {
        // A file that is not JSON at all says so first, wherever the damage lies.
        try {
            Reader whole(bytes);
            whole.skip();
            whole.finish();
            description = QStringLiteral("The data couldn’t be read because it isn’t in the correct format (%1: %2).")
                              .arg(failure.where, failure.what);
        } catch (const SyntaxFailure &syntax) {
            description = QStringLiteral("The data couldn’t be read because it isn’t valid JSON (%1 at byte %2).")
                              .arg(QLatin1StringView(syntax.what))
                              .arg(syntax.offset);
        }
    }
    if (error)
        *error = description;
    return std::nullopt;
}

} // namespace

std::optional<Journal> decodeJournal(QByteArrayView bytes, QString *error, qsizetype pieceBytes,
                                     const std::function<void(QByteArrayView)> &passed)
{
    return decoded<Journal>(bytes, error, [](JournalReader &r) { return r.journal(); }, pieceBytes, passed);
}

std::optional<QList<Entry>> decodeEntryList(QByteArrayView bytes, QString *error)
{
    return decoded<QList<Entry>>(bytes, error, [](JournalReader &r) { return r.entryList(); });
}

namespace {

struct RepeatedKey
{
};

// Passes over one value as Reader::skip() does, and stops at the first
// object that names a key twice.
void checkKeys(Reader &in)
{
    switch (in.peekType()) {
    case Type::object: {
        std::vector<RawString> keys;
        in.object([&](const RawString &key) {
            for (const RawString &other : keys) {
                if (sameKey(other, key))
                    throw RepeatedKey{};
            }
            keys.push_back(key);
            checkKeys(in);
        });
        break;
    }
    case Type::array:
        in.array([&](qsizetype) { checkKeys(in); });
        break;
    default:
        in.scalar();
    }
}

} // namespace

bool repeatsAKey(QByteArrayView json)
{
    try {
        Reader in(json);
        checkKeys(in);
        return false;
    } catch (const RepeatedKey &) {
        return true;
    } catch (const SyntaxFailure &) {
        return false;
    }
}

bool holdsObject(QByteArrayView bytes)
{
    if (bytes.startsWith("\xef\xbb\xbf"))
        bytes = bytes.sliced(3);
    for (const char c : bytes) {
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
            return c == '{';
    }
    return false;
}

} // namespace kesu
