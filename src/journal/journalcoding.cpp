#include "journal/journalcoding.h"

#include "journal/uuidtext.h"

#include <QJsonArray>
#include <QJsonParseError>

#include <cmath>

namespace kesu {

namespace {

// Thrown inside this file only; every public function turns it into an error text.
struct DecodeFailure
{
    QString description;
};

[[noreturn]] void fail(const QString &where, const QString &what)
{
    throw DecodeFailure{QStringLiteral("The data couldn’t be read because it isn’t in the correct format (%1: %2).")
                            .arg(where, what)};
}

// Reads the fields of one JSON object, naming the record in every failure.
class Fields
{
public:
    Fields(const QJsonValue &value, QString where)
        : m_where(std::move(where))
    {
        if (!value.isObject())
            fail(m_where, QStringLiteral("expected an object"));
        m_object = value.toObject();
    }

    QJsonValue required(const QString &key) const
    {
        const QJsonValue v = m_object.value(key);
        if (v.isUndefined() || v.isNull())
            fail(m_where, QStringLiteral("the key “%1” is missing").arg(key));
        return v;
    }

    // Absent and null both read as none.
    std::optional<QJsonValue> optional(const QString &key) const
    {
        const QJsonValue v = m_object.value(key);
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        return v;
    }

    QString text(const QString &key) const { return asText(key, required(key)); }
    bool flag(const QString &key) const { return asFlag(key, required(key)); }
    qint64 integer(const QString &key) const { return asInteger(key, required(key)); }
    DateStamp date(const QString &key) const { return asDate(key, required(key)); }
    QUuid uuid(const QString &key) const { return asUuid(key, required(key)); }
    QJsonArray array(const QString &key) const
    {
        const QJsonValue v = required(key);
        if (!v.isArray())
            wrongType(key, QStringLiteral("a list"));
        return v.toArray();
    }

    std::optional<QString> optionalText(const QString &key) const
    {
        const auto v = optional(key);
        return v ? std::optional(asText(key, *v)) : std::nullopt;
    }
    std::optional<QUuid> optionalUuid(const QString &key) const
    {
        const auto v = optional(key);
        return v ? std::optional(asUuid(key, *v)) : std::nullopt;
    }
    std::optional<DateStamp> optionalDate(const QString &key) const
    {
        const auto v = optional(key);
        return v ? std::optional(asDate(key, *v)) : std::nullopt;
    }

    const QString &where() const { return m_where; }

private:
    [[noreturn]] void wrongType(const QString &key, const QString &expected) const
    {
        fail(m_where, QStringLiteral("the key “%1” must hold %2").arg(key, expected));
    }

    QString asText(const QString &key, const QJsonValue &v) const
    {
        if (!v.isString())
            wrongType(key, QStringLiteral("text"));
        return v.toString();
    }
    bool asFlag(const QString &key, const QJsonValue &v) const
    {
        if (!v.isBool())
            wrongType(key, QStringLiteral("true or false"));
        return v.toBool();
    }
    qint64 asInteger(const QString &key, const QJsonValue &v) const
    {
        // toInteger answers its fallback for a fractional or out-of-range
        // number; two different fallbacks tell that apart from a real value.
        if (!v.isDouble() || v.toInteger(0) != v.toInteger(1))
            wrongType(key, QStringLiteral("a whole number"));
        return v.toInteger();
    }
    DateStamp asDate(const QString &key, const QJsonValue &v) const
    {
        if (!v.isDouble() || !std::isfinite(v.toDouble()))
            wrongType(key, QStringLiteral("a date as a number of seconds"));
        return v.toDouble();
    }
    QUuid asUuid(const QString &key, const QJsonValue &v) const
    {
        if (!v.isString())
            wrongType(key, QStringLiteral("a UUID"));
        const auto id = parseUuid(v.toString());
        if (!id)
            fail(m_where, QStringLiteral("the key “%1” holds a malformed UUID “%2”").arg(key, v.toString()));
        return *id;
    }

    QJsonObject m_object;
    QString m_where;
};

QString item(const QString &list, qsizetype index)
{
    return QStringLiteral("%1[%2]").arg(list).arg(index);
}

Entry readEntry(const QJsonValue &value, const QString &where)
{
    const Fields f(value, where);
    Entry e;
    e.id = f.uuid(QStringLiteral("id"));
    e.text = f.text(QStringLiteral("text"));
    const QString kindText = f.text(QStringLiteral("kind"));
    const auto kind = kindFromRawValue(kindText);
    if (!kind)
        fail(where, QStringLiteral("unknown kind “%1”").arg(kindText));
    e.kind = *kind;
    e.date = f.date(QStringLiteral("date"));
    e.completed = f.flag(QStringLiteral("completed"));
    e.archived = f.flag(QStringLiteral("archived"));
    e.projectID = f.optionalUuid(QStringLiteral("projectID"));
    e.parentID = f.optionalUuid(QStringLiteral("parentID"));
    e.link = f.optionalText(QStringLiteral("link"));
    e.imageName = f.optionalText(QStringLiteral("imageName"));
    e.fetchID = f.optionalText(QStringLiteral("fetchID"));
    return e;
}

Project readProject(const QJsonValue &value, const QString &where)
{
    const Fields f(value, where);
    Project p;
    p.id = f.uuid(QStringLiteral("id"));
    p.name = f.text(QStringLiteral("name"));
    p.color = f.integer(QStringLiteral("color"));
    p.symbol = f.text(QStringLiteral("symbol"));
    if (const auto aliases = f.optional(QStringLiteral("aliases"))) {
        if (!aliases->isArray())
            fail(where, QStringLiteral("the key “aliases” must hold a list of texts"));
        QStringList list;
        for (const QJsonValue &alias : aliases->toArray()) {
            if (!alias.isString())
                fail(where, QStringLiteral("the key “aliases” must hold a list of texts"));
            list.append(alias.toString());
        }
        p.aliases = list;
    }
    return p;
}

TaskColumn readColumn(const QJsonValue &value, const QString &where)
{
    const Fields f(value, where);
    return TaskColumn{f.uuid(QStringLiteral("id")), f.text(QStringLiteral("title")),
                      f.flag(QStringLiteral("marksDone"))};
}

TaskCard readCard(const QJsonValue &value, const QString &where)
{
    const Fields f(value, where);
    TaskCard c;
    c.id = f.uuid(QStringLiteral("id"));
    c.title = f.text(QStringLiteral("title"));
    c.details = f.text(QStringLiteral("details"));
    c.sourceEntryID = f.optionalUuid(QStringLiteral("sourceEntryID"));
    c.columnID = f.uuid(QStringLiteral("columnID"));
    c.order = f.integer(QStringLiteral("order"));
    c.createdAt = f.date(QStringLiteral("createdAt"));
    c.updatedAt = f.date(QStringLiteral("updatedAt"));
    c.completedAt = f.optionalDate(QStringLiteral("completedAt"));
    c.archived = f.flag(QStringLiteral("archived"));
    return c;
}

template<typename T, typename Read>
QList<T> readList(const QJsonArray &array, const QString &where, Read read)
{
    QList<T> out;
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i)
        out.append(read(array.at(i), item(where, i)));
    return out;
}

TaskBoard readBoard(const QJsonValue &value, const QString &where)
{
    const Fields f(value, where);
    TaskBoard b;
    b.id = f.uuid(QStringLiteral("id"));
    b.projectID = f.uuid(QStringLiteral("projectID"));
    b.columns = readList<TaskColumn>(f.array(QStringLiteral("columns")), where + QStringLiteral(".columns"), readColumn);
    b.cards = readList<TaskCard>(f.array(QStringLiteral("cards")), where + QStringLiteral(".cards"), readCard);
    return b;
}

template<typename T, typename Read>
std::optional<T> guarded(QString *error, Read read)
{
    try {
        return read();
    } catch (const DecodeFailure &failure) {
        if (error)
            *error = failure.description;
        return std::nullopt;
    }
}

// Encoding keeps going after a bad number so the caller gets one answer; the
// first offender is reported.
struct FiniteCheck
{
    QString problem;

    double operator()(double value, const QString &where)
    {
        if (!std::isfinite(value) && problem.isEmpty())
            problem = QStringLiteral("%1 holds a date that is not a finite number").arg(where);
        return value;
    }
};

QJsonObject entryObject(const Entry &e, FiniteCheck *check)
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), uuidText(e.id));
    o.insert(QStringLiteral("text"), e.text);
    o.insert(QStringLiteral("kind"), rawValue(e.kind));
    o.insert(QStringLiteral("date"), check ? (*check)(e.date, QStringLiteral("Entry ") + uuidText(e.id)) : e.date);
    o.insert(QStringLiteral("completed"), e.completed);
    o.insert(QStringLiteral("archived"), e.archived);
    if (e.projectID)
        o.insert(QStringLiteral("projectID"), uuidText(*e.projectID));
    if (e.parentID)
        o.insert(QStringLiteral("parentID"), uuidText(*e.parentID));
    if (e.link)
        o.insert(QStringLiteral("link"), *e.link);
    if (e.imageName)
        o.insert(QStringLiteral("imageName"), *e.imageName);
    if (e.fetchID)
        o.insert(QStringLiteral("fetchID"), *e.fetchID);
    return o;
}

QJsonObject boardObject(const TaskBoard &b, FiniteCheck *check)
{
    QJsonArray columns;
    for (const TaskColumn &c : b.columns) {
        columns.append(QJsonObject{{QStringLiteral("id"), uuidText(c.id)},
                                   {QStringLiteral("title"), c.title},
                                   {QStringLiteral("marksDone"), c.marksDone}});
    }
    QJsonArray cards;
    for (const TaskCard &c : b.cards) {
        const QString where = QStringLiteral("Card ") + uuidText(c.id);
        const auto date = [&](double v) { return check ? (*check)(v, where) : v; };
        QJsonObject o{{QStringLiteral("id"), uuidText(c.id)},
                      {QStringLiteral("title"), c.title},
                      {QStringLiteral("details"), c.details},
                      {QStringLiteral("columnID"), uuidText(c.columnID)},
                      {QStringLiteral("order"), c.order},
                      {QStringLiteral("createdAt"), date(c.createdAt)},
                      {QStringLiteral("updatedAt"), date(c.updatedAt)},
                      {QStringLiteral("archived"), c.archived}};
        if (c.sourceEntryID)
            o.insert(QStringLiteral("sourceEntryID"), uuidText(*c.sourceEntryID));
        if (c.completedAt)
            o.insert(QStringLiteral("completedAt"), date(*c.completedAt));
        cards.append(o);
    }
    return QJsonObject{{QStringLiteral("id"), uuidText(b.id)},
                       {QStringLiteral("projectID"), uuidText(b.projectID)},
                       {QStringLiteral("columns"), columns},
                       {QStringLiteral("cards"), cards}};
}

} // namespace

std::optional<QJsonDocument> parseJsonDocument(const QByteArray &bytes, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error) {
            *error = QStringLiteral("The data couldn’t be read because it isn’t valid JSON (%1 at byte %2).")
                         .arg(parseError.errorString())
                         .arg(parseError.offset);
        }
        return std::nullopt;
    }
    return doc;
}

std::optional<Journal> decodeJournal(const QJsonDocument &document, QString *error)
{
    return guarded<Journal>(error, [&] {
        if (!document.isObject())
            fail(QStringLiteral("journal"), QStringLiteral("expected an object"));
        const Fields f(document.object(), QStringLiteral("journal"));
        Journal j;
        j.version = f.integer(QStringLiteral("version"));
        j.entries = readList<Entry>(f.array(QStringLiteral("entries")), QStringLiteral("entries"), readEntry);
        j.projects = readList<Project>(f.array(QStringLiteral("projects")), QStringLiteral("projects"), readProject);
        if (const auto boards = f.optional(QStringLiteral("boards"))) {
            if (!boards->isArray())
                fail(QStringLiteral("journal"), QStringLiteral("the key “boards” must hold a list"));
            j.boards = readList<TaskBoard>(boards->toArray(), QStringLiteral("boards"), readBoard);
        }
        return j;
    });
}

std::optional<QList<Entry>> decodeEntryList(const QJsonDocument &document, QString *error)
{
    return guarded<QList<Entry>>(error, [&] {
        if (!document.isArray())
            fail(QStringLiteral("journal"), QStringLiteral("expected a journal object or a list of entries"));
        return readList<Entry>(document.array(), QStringLiteral("entries"), readEntry);
    });
}

std::optional<Entry> decodeEntry(const QJsonValue &value, QString *error)
{
    return guarded<Entry>(error, [&] { return readEntry(value, QStringLiteral("entry")); });
}

std::optional<Project> decodeProject(const QJsonValue &value, QString *error)
{
    return guarded<Project>(error, [&] { return readProject(value, QStringLiteral("project")); });
}

std::optional<TaskBoard> decodeTaskBoard(const QJsonValue &value, QString *error)
{
    return guarded<TaskBoard>(error, [&] { return readBoard(value, QStringLiteral("board")); });
}

QJsonObject encodeEntry(const Entry &entry)
{
    return entryObject(entry, nullptr);
}

QJsonObject encodeProject(const Project &p)
{
    QJsonObject o{{QStringLiteral("id"), uuidText(p.id)},
                  {QStringLiteral("name"), p.name},
                  {QStringLiteral("color"), p.color},
                  {QStringLiteral("symbol"), p.symbol}};
    if (p.aliases)
        o.insert(QStringLiteral("aliases"), QJsonArray::fromStringList(*p.aliases));
    return o;
}

QJsonObject encodeTaskBoard(const TaskBoard &board)
{
    return boardObject(board, nullptr);
}

std::optional<QByteArray> encodeJournal(const Journal &journal, QString *error)
{
    FiniteCheck check;
    QJsonArray entries;
    for (const Entry &e : journal.entries)
        entries.append(entryObject(e, &check));
    QJsonArray projects;
    for (const Project &p : journal.projects)
        projects.append(encodeProject(p));
    QJsonObject root{{QStringLiteral("version"), journal.version},
                     {QStringLiteral("entries"), entries},
                     {QStringLiteral("projects"), projects}};
    if (journal.boards) {
        QJsonArray boards;
        for (const TaskBoard &b : *journal.boards)
            boards.append(boardObject(b, &check));
        root.insert(QStringLiteral("boards"), boards);
    }
    if (!check.problem.isEmpty()) {
        if (error)
            *error = check.problem + QLatin1Char('.');
        return std::nullopt;
    }
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

} // namespace kesu
