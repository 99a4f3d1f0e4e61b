// The journal reader against a reference built on QJsonDocument, the decoder
// journals were read with before: both must take or refuse the same bytes
// and, where they take them, hold the same records. A journal that decodes
// is written and read back unchanged, and written again to the same bytes.
// Built with libFuzzer by scripts/fuzz-journal.sh; the corpus is replayed by
// ctest.
//
// The reference is QJsonDocument plus the journal's own rules where they go
// beyond it: every character of a text is kept (QJsonDocument drops a byte
// order mark at the start of a string without escapes), nesting deeper
// than the reader's limit is refused, and so is a key named twice in the
// journal's object or in one of its records (QJsonDocument keeps one of the
// values unseen), keys compared as the texts they spell.
#include "journal/journalcoding.h"
#include "testsupport/samerecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

using namespace kesu;
using testsupport::sameEntries;

namespace {

[[noreturn]] void broken(const char *what)
{
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

constexpr int nestingLimit = 512;

// A record the reference refuses.
struct Refused
{
};

// A byte order mark inside a string, written as its escape so that
// QJsonDocument keeps it; the one at the very start of the file stays for
// QJsonDocument to skip.
QByteArray keepingMarks(QByteArrayView in)
{
    static const QByteArrayView mark("\xef\xbb\xbf");
    QByteArray out;
    out.reserve(in.size() + 16);
    qsizetype i = 0;
    if (in.startsWith(mark)) {
        out += mark;
        i = 3;
    }
    bool inString = false;
    while (i < in.size()) {
        const char c = in[i];
        if (inString && c == '\\') {
            out += in.sliced(i, std::min<qsizetype>(2, in.size() - i));
            i += 2;
            continue;
        }
        if (c == '"')
            inString = !inString;
        if (inString && in.sliced(i).startsWith(mark)) {
            out += "\\ufeff";
            i += 3;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

int depthOf(const QJsonValue &v)
{
    int deepest = 0;
    if (v.isArray()) {
        for (const QJsonValue &item : v.toArray())
            deepest = std::max(deepest, depthOf(item));
        return deepest + 1;
    }
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            deepest = std::max(deepest, depthOf(it.value()));
        return deepest + 1;
    }
    return 0;
}

// The members of objects in the order the file has them, with every key,
// for what QJsonDocument folds together. Only for a document QJsonDocument
// has taken: the scan trusts the grammar.
struct Member;

struct Node
{
    // A vector may hold a type not yet complete; a pair may not.
    std::vector<Member> members;
    std::vector<Node> items;
};

struct Member
{
    QString key;
    Node value;
};

class Scan
{
public:
    explicit Scan(QByteArrayView in)
        : m_in(in)
    {
        if (m_in.startsWith("\xef\xbb\xbf"))
            m_at = 3;
    }

    Node value()
    {
        Node node;
        space();
        const char c = m_in[m_at];
        if (c == '{' || c == '[') {
            ++m_at;
            space();
            const char close = c == '{' ? '}' : ']';
            if (m_in[m_at] == close) {
                ++m_at;
                return node;
            }
            for (;;) {
                if (c == '{') {
                    space();
                    const QString key = textOf(string());
                    space();
                    ++m_at; // :
                    node.members.push_back(Member{key, value()});
                } else {
                    node.items.push_back(value());
                }
                space();
                if (m_in[m_at++] == close)
                    return node;
            }
        }
        if (c == '"')
            string();
        else
            while (m_at < m_in.size() && !std::strchr(",]} \n\r\t", m_in[m_at]))
                ++m_at;
        return node;
    }

private:
    void space()
    {
        while (m_at < m_in.size() && std::strchr(" \n\r\t", m_in[m_at]) && m_in[m_at])
            ++m_at;
    }
    QByteArrayView string()
    {
        const qsizetype start = m_at++;
        while (m_in[m_at] != '"')
            m_at += m_in[m_at] == '\\' ? 2 : 1;
        ++m_at;
        return m_in.sliced(start, m_at - start);
    }
    // What the quoted text spells, as QJsonDocument reads it.
    static QString textOf(QByteArrayView quoted)
    {
        return QJsonDocument::fromJson("[" + quoted.toByteArray() + "]").array().at(0).toString();
    }

    QByteArrayView m_in;
    qsizetype m_at = 0;
};

bool repeats(const Node &record)
{
    QSet<QString> keys;
    for (const auto &member : record.members) {
        if (keys.contains(member.key))
            return true;
        keys.insert(member.key);
    }
    return false;
}

const Node *memberOf(const Node &record, const QString &key)
{
    for (const auto &member : record.members) {
        if (member.key == key)
            return &member.value;
    }
    return nullptr;
}

// Whether the journal's object or one of its records names a key twice.
// Values of keys no record reads are no records.
bool journalRepeatsAKey(const Node &journal)
{
    if (repeats(journal))
        return true;
    for (const char *list : {"entries", "projects", "boards"}) {
        const Node *records = memberOf(journal, QLatin1String(list));
        if (!records)
            continue;
        for (const Node &record : records->items) {
            if (repeats(record))
                return true;
            if (list != std::string_view("boards"))
                continue;
            for (const char *inner : {"columns", "cards"}) {
                if (const Node *items = memberOf(record, QLatin1String(inner))) {
                    for (const Node &item : items->items) {
                        if (repeats(item))
                            return true;
                    }
                }
            }
        }
    }
    return false;
}

// The rules of the records, each written from what a journal holds.
class Rules
{
public:
    explicit Rules(const QJsonObject &o)
        : m_o(o)
    {
    }

    static QJsonObject object(const QJsonValue &v)
    {
        if (!v.isObject())
            throw Refused{};
        return v.toObject();
    }
    bool present(const char *key) const
    {
        const QJsonValue v = m_o.value(QLatin1StringView(key));
        return !v.isUndefined() && !v.isNull();
    }
    QJsonValue required(const char *key) const
    {
        if (!present(key))
            throw Refused{};
        return m_o.value(QLatin1StringView(key));
    }
    // The key's value, which must be present and of the type `is` asks for.
    QJsonValue typed(const char *key, bool (QJsonValue::*is)() const) const
    {
        const QJsonValue v = required(key);
        if (!(v.*is)())
            throw Refused{};
        return v;
    }
    QString text(const char *key) const { return typed(key, &QJsonValue::isString).toString(); }
    bool flag(const char *key) const { return typed(key, &QJsonValue::isBool).toBool(); }
    // QJsonDocument keeps every whole number that fits a qint64 as one.
    qint64 integer(const char *key) const
    {
        const QJsonValue v = typed(key, &QJsonValue::isDouble);
        if (v.toVariant().userType() != QMetaType::LongLong)
            throw Refused{};
        return v.toInteger();
    }
    double date(const char *key) const { return typed(key, &QJsonValue::isDouble).toDouble(); }
    QUuid uuid(const char *key) const
    {
        const QString t = text(key);
        if (t.size() != 36)
            throw Refused{};
        for (int i = 0; i < 36; ++i) {
            const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
            const char16_t c = t[i].unicode();
            const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
            if (hyphen ? c != '-' : !hex)
                throw Refused{};
        }
        return QUuid::fromString(t);
    }
    Kind kind(const char *key) const
    {
        static const QStringList raw = {
            "Thought", "Plan", "Idea", "Experiment", "Insight", "Created", "Continue from here", "Reflection"};
        static const Kind kinds[] = {Kind::note,    Kind::task, Kind::idea,   Kind::experiment,
                                     Kind::insight, Kind::done, Kind::resume, Kind::reflection};
        const qsizetype i = raw.indexOf(text(key));
        if (i < 0)
            throw Refused{};
        return kinds[i];
    }
    QJsonArray list(const char *key) const { return typed(key, &QJsonValue::isArray).toArray(); }
    std::optional<QUuid> optionalUuid(const char *key) const
    {
        return present(key) ? std::optional(uuid(key)) : std::nullopt;
    }
    std::optional<QString> optionalText(const char *key) const
    {
        return present(key) ? std::optional(text(key)) : std::nullopt;
    }
    std::optional<double> optionalDate(const char *key) const
    {
        return present(key) ? std::optional(date(key)) : std::nullopt;
    }

private:
    QJsonObject m_o;
};

Entry entryOf(const QJsonValue &v)
{
    const Rules r(Rules::object(v));
    Entry e;
    e.id = r.uuid("id");
    e.text = r.text("text");
    e.kind = r.kind("kind");
    e.date = r.date("date");
    e.completed = r.flag("completed");
    e.archived = r.flag("archived");
    e.projectID = r.optionalUuid("projectID");
    e.parentID = r.optionalUuid("parentID");
    e.link = r.optionalText("link");
    e.imageName = r.optionalText("imageName");
    e.fetchID = r.optionalText("fetchID");
    return e;
}

Project projectOf(const QJsonValue &v)
{
    const Rules r(Rules::object(v));
    Project p;
    p.id = r.uuid("id");
    p.name = r.text("name");
    p.color = r.integer("color");
    p.symbol = r.text("symbol");
    if (r.present("aliases")) {
        QStringList aliases;
        for (const QJsonValue &alias : r.list("aliases")) {
            if (!alias.isString())
                throw Refused{};
            aliases.append(alias.toString());
        }
        p.aliases = aliases;
    }
    return p;
}

TaskBoard boardOf(const QJsonValue &v)
{
    const Rules r(Rules::object(v));
    TaskBoard b;
    b.id = r.uuid("id");
    b.projectID = r.uuid("projectID");
    for (const QJsonValue &item : r.list("columns")) {
        const Rules c(Rules::object(item));
        TaskColumn column;
        column.id = c.uuid("id");
        column.title = c.text("title");
        column.marksDone = c.flag("marksDone");
        b.columns.append(column);
    }
    for (const QJsonValue &item : r.list("cards")) {
        const Rules c(Rules::object(item));
        TaskCard card;
        card.id = c.uuid("id");
        card.title = c.text("title");
        card.details = c.text("details");
        card.sourceEntryID = c.optionalUuid("sourceEntryID");
        card.columnID = c.uuid("columnID");
        card.order = c.integer("order");
        card.createdAt = c.date("createdAt");
        card.updatedAt = c.date("updatedAt");
        card.completedAt = c.optionalDate("completedAt");
        card.archived = c.flag("archived");
        b.cards.append(card);
    }
    return b;
}

std::optional<QJsonDocument> documentOf(QByteArrayView bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(keepingMarks(bytes), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    if (depthOf(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object())) > nestingLimit)
        return std::nullopt;
    return doc;
}

std::optional<Journal> referenceJournal(QByteArrayView bytes)
{
    const auto doc = documentOf(bytes);
    if (!doc || !doc->isObject())
        return std::nullopt;
    if (journalRepeatsAKey(Scan(keepingMarks(bytes)).value()))
        return std::nullopt;
    try {
        const Rules r(doc->object());
        Journal j;
        j.version = r.integer("version");
        for (const QJsonValue &v : r.list("entries"))
            j.entries.append(entryOf(v));
        for (const QJsonValue &v : r.list("projects"))
            j.projects.append(projectOf(v));
        if (r.present("boards")) {
            QList<TaskBoard> boards;
            for (const QJsonValue &v : r.list("boards"))
                boards.append(boardOf(v));
            j.boards = boards;
        }
        return j;
    } catch (const Refused &) {
        return std::nullopt;
    }
}

std::optional<QList<Entry>> referenceEntryList(QByteArrayView bytes)
{
    const auto doc = documentOf(bytes);
    if (!doc || !doc->isArray())
        return std::nullopt;
    const Node list = Scan(keepingMarks(bytes)).value();
    if (std::any_of(list.items.cbegin(), list.items.cend(), repeats))
        return std::nullopt;
    try {
        QList<Entry> entries;
        for (const QJsonValue &v : doc->array())
            entries.append(entryOf(v));
        return entries;
    } catch (const Refused &) {
        return std::nullopt;
    }
}

bool sameJournal(const Journal &a, const Journal &b)
{
    return a.version == b.version && sameEntries(a.entries, b.entries) && a.projects == b.projects &&
           a.boards == b.boards;
}

void checkRoundTrip(const Journal &journal)
{
    QString error;
    const auto written = encodeJournal(journal, &error);
    if (!written)
        broken("a decoded journal cannot be written");
    const auto again = decodeJournal(*written, &error);
    if (!again)
        broken("a written journal cannot be read back");
    if (!sameJournal(*again, journal))
        broken("a journal does not read back as written");
    if (encodeJournal(*again, &error) != written)
        broken("a journal read back is written to other bytes");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;

    const auto journal = decodeJournal(bytes, &error);
    const auto expected = referenceJournal(bytes);
    if (bool(journal) != bool(expected))
        broken(journal ? "the reader takes a journal the reference refuses"
                       : "the reader refuses a journal the reference takes");
    if (journal) {
        if (!sameJournal(*journal, *expected))
            broken("the reader and the reference decode different journals");
        checkRoundTrip(*journal);
    } else if (error.isEmpty()) {
        broken("a journal refused without a description");
    }
    // Its entry list read in pieces on threads of their own, the same
    // journal or the same message.
    QString piecesError;
    const auto inPieces = decodeJournal(bytes, &piecesError, 16);
    if (bool(inPieces) != bool(journal) || (journal ? !sameJournal(*inPieces, *journal) : piecesError != error))
        broken("reading in pieces answers otherwise than reading whole");

    const auto entries = decodeEntryList(bytes, &error);
    const auto expectedEntries = referenceEntryList(bytes);
    if (bool(entries) != bool(expectedEntries))
        broken(entries ? "the reader takes a list of entries the reference refuses"
                       : "the reader refuses a list of entries the reference takes");
    if (entries) {
        if (!sameEntries(*entries, *expectedEntries))
            broken("the reader and the reference decode different lists of entries");
        Journal wrapped;
        wrapped.entries = *entries;
        checkRoundTrip(wrapped);
    }
    return 0;
}
