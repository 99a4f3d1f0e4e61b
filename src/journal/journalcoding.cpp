#include "journal/journalcoding.h"

#include "journal/uuidtext.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kesu {

namespace {

// Writes the journal's compact JSON straight into bytes: building QJsonObjects
// first costs several times more than the whole file write. Fields go out in
// the records' own order; absent optionals are left out.
class JsonWriter
{
public:
    using Out = std::function<bool(QByteArrayView)>;

    JsonWriter(QByteArray buffer, qsizetype expected)
        : m_buffer(std::move(buffer))
    {
        // Whatever the buffer held is overwritten; its memory is what counts.
        // A buffer that held the last journal knows its size better than any
        // estimate: one save rarely adds more than a few kilobytes.
        if (!m_buffer.isEmpty())
            expected = m_buffer.size() + 65536;
        grow(std::max(expected, m_buffer.capacity()));
    }
    // Writing out as it goes: what gathers leaves through `out` between
    // records once there is `chunk` of it, and the rest with finish().
    JsonWriter(qsizetype chunk, Out out)
        : m_out(std::move(out))
        , m_chunk(chunk)
    {
        grow(chunk + 65536);
    }

    // The first number JSON cannot hold; writing goes on so there is one answer.
    QString problem;

    QByteArray take()
    {
        m_buffer.resize(m_length);
        return std::move(m_buffer);
    }

    // Room for n more bytes at the end, as a pointer to write them to; the
    // caller then commits what it wrote. The buffer doubles when it has to
    // grow, so a journal larger than foreseen still costs few copies.
    char *room(qsizetype n)
    {
        if (m_length + n > m_buffer.size())
            grow(std::max(m_length + n, m_buffer.size() * 2));
        return m_data + m_length;
    }
    void commit(const char *end) { m_length = end - m_data; }
    // Bytes written so far, those already handed out included.
    qsizetype length() const { return m_passed + m_length; }

    // Between records: hands out what has gathered once there is enough.
    void pass()
    {
        if (m_out && m_length >= m_chunk)
            handOut();
    }
    // Hands out the rest; false once `out` has refused a piece.
    bool finish()
    {
        handOut();
        return m_outOpen;
    }
    void put(char c) { *room(1) = c, ++m_length; }
    void put(const char *bytes, qsizetype n)
    {
        std::memcpy(room(n), bytes, std::size_t(n));
        m_length += n;
    }
    void put(QByteArrayView bytes) { put(bytes.data(), bytes.size()); }

    // Copies the run of plain ASCII (no quote, backslash or control
    // character) at p, the bulk of any journal; it is most of the time a save
    // takes, so eight units go at once where the processor allows.
    static void copyPlain(const char16_t *&p, const char16_t *end, char *&cursor)
    {
#if defined(__SSE2__)
        const __m128i highBits = _mm_set1_epi16(short(0xff80));
        const __m128i space = _mm_set1_epi16(0x20);
        const __m128i quote = _mm_set1_epi16('"');
        const __m128i backslash = _mm_set1_epi16('\\');
        while (end - p >= 8) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(units, highBits), _mm_setzero_si128());
            const __m128i special =
                _mm_or_si128(_mm_cmplt_epi16(units, space),
                             _mm_or_si128(_mm_cmpeq_epi16(units, quote), _mm_cmpeq_epi16(units, backslash)));
            const auto plain = unsigned(_mm_movemask_epi8(_mm_andnot_si128(special, ascii)));
            // All eight are stored; the caller reserved six bytes for every
            // unit, so bytes past a shorter run only land where later ones go.
            _mm_storel_epi64(reinterpret_cast<__m128i *>(cursor), _mm_packus_epi16(units, units));
            // A whole block moves on by a constant, so the next load does
            // not wait for this block's comparison.
            if (plain == 0xffff) {
                p += 8;
                cursor += 8;
                continue;
            }
            const int run = std::countr_one(plain) / 2;
            p += run;
            cursor += run;
            return;
        }
#endif
        while (p < end && *p >= 0x20 && *p < 0x80 && *p != u'"' && *p != u'\\')
            *cursor++ = char(*p++);
    }

    // UTF-8 written straight from UTF-16, without a converted copy. A lone
    // surrogate has no UTF-8 form: it goes out as its \uXXXX escape, which
    // reads back as the same text (toUtf8 would make it "?").
    void string(QStringView text)
    {
        static const char hex[] = "0123456789abcdef";
        // Six bytes per unit at most (an escape), and the quotes.
        char *cursor = room(text.size() * 6 + 2);
        const auto escape = [&cursor](char16_t u) {
            *cursor++ = '\\';
            *cursor++ = 'u';
            *cursor++ = hex[(u >> 12) & 0xf];
            *cursor++ = hex[(u >> 8) & 0xf];
            *cursor++ = hex[(u >> 4) & 0xf];
            *cursor++ = hex[u & 0xf];
        };
        *cursor++ = '"';
        const char16_t *p = text.utf16();
        const char16_t *const end = p + text.size();
        while (p < end) {
            // Most of a journal is plain ASCII that needs no escape.
            copyPlain(p, end, cursor);
            if (p == end)
                break;
            const char16_t u = *p++;
            if (u < 0x80) {
                switch (u) {
                case u'"':
                    *cursor++ = '\\';
                    *cursor++ = '"';
                    break;
                case u'\\':
                    *cursor++ = '\\';
                    *cursor++ = '\\';
                    break;
                case u'\n':
                    *cursor++ = '\\';
                    *cursor++ = 'n';
                    break;
                case u'\r':
                    *cursor++ = '\\';
                    *cursor++ = 'r';
                    break;
                case u'\t':
                    *cursor++ = '\\';
                    *cursor++ = 't';
                    break;
                case u'\b':
                    *cursor++ = '\\';
                    *cursor++ = 'b';
                    break;
                case u'\f':
                    *cursor++ = '\\';
                    *cursor++ = 'f';
                    break;
                default:
                    if (u < 0x20)
                        escape(u);
                    else
                        *cursor++ = char(u);
                }
            } else if (u < 0x800) {
                *cursor++ = char(0xc0 | (u >> 6));
                *cursor++ = char(0x80 | (u & 0x3f));
            } else if (QChar::isHighSurrogate(u) && p < end && QChar::isLowSurrogate(*p)) {
                const char32_t c = QChar::surrogateToUcs4(u, *p++);
                *cursor++ = char(0xf0 | (c >> 18));
                *cursor++ = char(0x80 | ((c >> 12) & 0x3f));
                *cursor++ = char(0x80 | ((c >> 6) & 0x3f));
                *cursor++ = char(0x80 | (c & 0x3f));
            } else if (QChar::isSurrogate(u)) {
                escape(u);
            } else {
                *cursor++ = char(0xe0 | (u >> 12));
                *cursor++ = char(0x80 | ((u >> 6) & 0x3f));
                *cursor++ = char(0x80 | (u & 0x3f));
            }
        }
        *cursor++ = '"';
        commit(cursor);
    }

    // Upper-case hexadecimal with hyphens at 8, 13, 18 and 23, written in place.
    void uuid(const QUuid &id)
    {
        static const char hex[] = "0123456789ABCDEF";
        char *cursor = room(38);
        const auto bytes = [&cursor](quint64 value, int count) {
            for (int shift = (count - 1) * 4; shift >= 0; shift -= 4)
                *cursor++ = hex[(value >> shift) & 0xf];
        };
        *cursor++ = '"';
        bytes(id.data1, 8);
        *cursor++ = '-';
        bytes(id.data2, 4);
        *cursor++ = '-';
        bytes(id.data3, 4);
        *cursor++ = '-';
        bytes((quint64(id.data4[0]) << 8) | id.data4[1], 4);
        *cursor++ = '-';
        quint64 node = 0;
        for (int i = 2; i < 8; ++i)
            node = (node << 8) | id.data4[i];
        bytes(node, 12);
        *cursor++ = '"';
        commit(cursor);
    }

    void integer(qint64 value)
    {
        char *cursor = room(24);
        commit(std::to_chars(cursor, cursor + 24, value).ptr);
    }
    void flag(bool value) { value ? put("true", 4) : put("false", 5); }

    // `record` and `id` name the holder in the message, built only on failure.
    void date(double value, const char *record, const QUuid &id)
    {
        if (!std::isfinite(value)) {
            if (problem.isEmpty()) {
                problem = QStringLiteral("%1 %2 holds a date that is not a finite number")
                              .arg(QLatin1String(record), uuidText(id));
            }
            put('0');
            return;
        }
        // Whole seconds read best as integers; everything else in the
        // shortest form that reads back to the same double.
        if (value == std::trunc(value) && std::fabs(value) < 9007199254740992.0)
            integer(static_cast<qint64>(value));
        else {
            // The shortest text that reads back to the same double, written in
            // place: a save formats one date per entry.
            char *cursor = room(32);
            commit(std::to_chars(cursor, cursor + 32, value).ptr);
        }
    }

    // One JSON object: braces on construction and destruction, commas between keys.
    class Object
    {
    public:
        explicit Object(JsonWriter &writer)
            : m_w(writer)
        {
            m_w.put('{');
        }
        ~Object() { m_w.put('}'); }
        Object(const Object &) = delete;
        Object &operator=(const Object &) = delete;

        JsonWriter &operator[](const char *key)
        {
            if (!m_first)
                m_w.put(',');
            m_first = false;
            m_w.put('"');
            m_w.put(key, qsizetype(std::strlen(key)));
            m_w.put("\":", 2);
            return m_w;
        }

    private:
        JsonWriter &m_w;
        bool m_first = true;
    };

    void entry(const Entry &e)
    {
        Object o(*this);
        o["id"].uuid(e.id);
        o["text"].string(e.text);
        o["kind"].string(kindText(e.kind));
        o["date"].date(e.date, "Entry", e.id);
        o["completed"].flag(e.completed);
        o["archived"].flag(e.archived);
        if (e.projectID)
            o["projectID"].uuid(*e.projectID);
        if (e.parentID)
            o["parentID"].uuid(*e.parentID);
        if (e.link)
            o["link"].string(*e.link);
        if (e.imageName)
            o["imageName"].string(*e.imageName);
        if (e.fetchID)
            o["fetchID"].string(*e.fetchID);
    }

    // Made once: a save writes one kind per entry.
    static const QString &kindText(Kind kind)
    {
        static const auto texts = [] {
            std::array<QString, 8> t;
            for (std::size_t i = 0; i < t.size(); ++i)
                t[i] = rawValue(Kind(i));
            return t;
        }();
        return texts[std::size_t(kind)];
    }

    void project(const Project &p)
    {
        Object o(*this);
        o["id"].uuid(p.id);
        o["name"].string(p.name);
        o["color"].integer(p.color);
        o["symbol"].string(p.symbol);
        if (p.aliases) {
            o["aliases"].list(*p.aliases, [this](const QString &alias) { string(alias); });
        }
    }

    void board(const TaskBoard &b)
    {
        Object o(*this);
        o["id"].uuid(b.id);
        o["projectID"].uuid(b.projectID);
        o["columns"].list(b.columns, [this](const TaskColumn &c) {
            Object o(*this);
            o["id"].uuid(c.id);
            o["title"].string(c.title);
            o["marksDone"].flag(c.marksDone);
        });
        o["cards"].list(b.cards, [this](const TaskCard &c) { card(c); });
    }

    void card(const TaskCard &c)
    {
        Object o(*this);
        o["id"].uuid(c.id);
        o["title"].string(c.title);
        o["details"].string(c.details);
        if (c.sourceEntryID)
            o["sourceEntryID"].uuid(*c.sourceEntryID);
        o["columnID"].uuid(c.columnID);
        o["order"].integer(c.order);
        o["createdAt"].date(c.createdAt, "Card", c.id);
        o["updatedAt"].date(c.updatedAt, "Card", c.id);
        if (c.completedAt)
            o["completedAt"].date(*c.completedAt, "Card", c.id);
        o["archived"].flag(c.archived);
    }

    template <typename List, typename Write> void list(const List &items, Write write)
    {
        put('[');
        bool first = true;
        for (const auto &item : items) {
            if (!first)
                put(',');
            first = false;
            write(item);
            pass();
        }
        put(']');
    }

private:
    void grow(qsizetype size)
    {
        m_buffer.resize(size);
        m_data = m_buffer.data();
    }

    void handOut()
    {
        if (!m_out)
            return;
        // Once refused, the rest is encoded to answer the same, but goes nowhere.
        if (m_outOpen && m_length > 0)
            m_outOpen = m_out(QByteArrayView(m_data, m_length));
        m_passed += m_length;
        m_length = 0;
    }

    QByteArray m_buffer;
    char *m_data = nullptr;
    qsizetype m_length = 0;
    Out m_out;
    qsizetype m_chunk = 0;
    qsizetype m_passed = 0;
    bool m_outOpen = true;
};

// The whole journal into the writer, noting where the entries go.
void encodeInto(JsonWriter &w, const Journal &journal, EntrySpans *spans)
{
    JsonWriter::Object root(w);
    root["version"].integer(journal.version);
    if (spans) {
        spans->starts.clear();
        spans->starts.reserve(journal.entries.size());
    }
    root["entries"].list(journal.entries, [&w, spans](const Entry &e) {
        if (spans)
            spans->starts.append(w.length());
        w.entry(e);
    });
    if (spans)
        spans->end = w.length() - 1;
    root["projects"].list(journal.projects, [&w](const Project &p) { w.project(p); });
    if (journal.boards)
        root["boards"].list(*journal.boards, [&w](const TaskBoard &b) { w.board(b); });
}

bool reportProblem(const JsonWriter &w, QString *error)
{
    if (w.problem.isEmpty())
        return true;
    if (error)
        *error = w.problem + QLatin1Char('.');
    return false;
}

bool encodeJournal(const Journal &journal, QByteArray &buffer, EntrySpans *spans, QString *error)
{
    // What the entries will take, near enough that the buffer rarely grows:
    // their fixed keys and ids, and their texts as mostly ASCII.
    qsizetype expected = 0;
    if (buffer.isEmpty()) {
        expected = 4096 + journal.projects.size() * 256;
        for (const Entry &e : journal.entries) {
            expected += 160 + e.text.size() * 11 / 10 + (e.link ? e.link->size() : 0) +
                        (e.imageName ? e.imageName->size() : 0) + (e.fetchID ? e.fetchID->size() : 0);
        }
    }
    JsonWriter w(std::move(buffer), expected);
    encodeInto(w, journal, spans);
    buffer = w.take();
    return reportProblem(w, error);
}

} // namespace

bool encodeJournal(const Journal &journal, QByteArray &buffer, QString *error)
{
    return encodeJournal(journal, buffer, nullptr, error);
}

bool encodeJournal(const Journal &journal, QByteArray &buffer, EntrySpans &spans, QString *error)
{
    if (encodeJournal(journal, buffer, &spans, error))
        return true;
    spans = {};
    return false;
}

bool encodeJournal(const Journal &journal, const std::function<bool(QByteArrayView)> &out, EntrySpans &spans,
                   QString *error)
{
    // Pieces of a megabyte: few enough calls, and little memory at any size.
    JsonWriter w(qsizetype(1) << 20, out);
    encodeInto(w, journal, &spans);
    const bool handedOut = w.finish();
    if (!reportProblem(w, error) || !handedOut) {
        spans = {};
        return false;
    }
    return true;
}

std::optional<EntryPatch> encodeEntryPatch(const EntrySpans &spans, qsizetype at, const Entry &entry, QString *error)
{
    const qsizetype count = spans.starts.size();
    Q_ASSERT(at >= 0 && at <= count && spans.end >= 0);
    const bool added = at == count;
    JsonWriter w(QByteArray(), 512);
    if (added && count > 0)
        w.put(',');
    w.entry(entry);
    if (!reportProblem(w, error))
        return std::nullopt;
    // An added entry goes before the bracket; a changed one replaces its
    // object, whose end is the next one's comma or the bracket.
    EntryPatch patch;
    patch.from = added ? spans.end : spans.starts.at(at);
    patch.to = spans.end;
    if (!added && at + 1 < count)
        patch.to = spans.starts.at(at + 1) - 1;
    patch.bytes = w.take();
    return patch;
}

void applyEntryPatch(EntrySpans &spans, qsizetype at, const EntryPatch &patch)
{
    const qsizetype shift = patch.bytes.size() - (patch.to - patch.from);
    if (at == spans.starts.size())
        spans.starts.append(patch.from + (at > 0 ? 1 : 0));
    for (qsizetype i = at + 1; i < spans.starts.size(); ++i)
        spans.starts[i] += shift;
    spans.end += shift;
}

std::optional<QByteArray> encodeJournal(const Journal &journal, QString *error)
{
    QByteArray bytes;
    if (!encodeJournal(journal, bytes, error))
        return std::nullopt;
    return bytes;
}

} // namespace kesu
