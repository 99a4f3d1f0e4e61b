/*
 * Checks the JSON formats of fetched records in both directions. Payload decoding is tried on
 * table rows that each say whether the bytes should decode, and one full payload is then checked
 * field by field. Ideas are encoded to inbox bytes, inspected both as text and as parsed JSON, and
 * read back to be compared with what went in. A second table holds inboxes that must be refused
 * with an error message. Each slot builds its own values, so the slots share no state.
 */
#include "fetch/fetchrecords.h"
#include "journal/uuidtext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace kesu;

class TestFetchRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void payload_data();
    void payload();
    void payloadFields();
    void inboxRoundTrip();
    void inboxRefusals_data();
    void inboxRefusals();
};

void TestFetchRecords::payload_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("decodes");
    // Holds the required keys without braces, so each row can append optional keys before the
    // closing brace; every row built from it has one user message.
    const QByteArray base = R"("source":"claude","url":"u","title":"t","messages":[{"role":"user","text":"x"}])";
    const auto with = [&](const QByteArray &extra) { return "{" + base + extra + "}"; };
    QTest::newRow("minimal") << with("") << true;
    QTest::newRow("projectID null") << with(R"(,"projectID":null,"projectName":null)") << true;
    // A projectID must be the plain hyphenated form. Lower case is accepted and comes out upper
    // case, as payloadFields shows. A null projectID or projectName counts as absent, while a
    // shortened, braced or numeric value refuses the whole payload.
    QTest::newRow("lower-case projectID") << with(R"(,"projectID":"0f8fad5b-d9cb-469f-a165-70867728950e")") << true;
    QTest::newRow("projectID not a UUID") << with(R"(,"projectID":"0f8fad5b")") << false;
    QTest::newRow("projectID in braces") << with(R"(,"projectID":"{0f8fad5b-d9cb-469f-a165-70867728950e}")") << false;
    QTest::newRow("projectID a number") << with(R"(,"projectID":7)") << false;
    QTest::newRow("projectName a number") << with(R"(,"projectName":7)") << false;
    // Unknown keys are passed over rather than refused.
    QTest::newRow("extra key") << with(R"(,"model":"gpt")") << true;
    // Every message must be an object with a string role. A missing or null role, or a bare string
    // in place of a message, refuses the whole payload rather than dropping just that message.
    QTest::newRow("message without role")
        << QByteArray(R"({"source":"s","url":"u","title":"t","messages":[{"text":"x"}]})") << false;
    QTest::newRow("message role null")
        << QByteArray(R"({"source":"s","url":"u","title":"t","messages":[{"role":null,"text":"x"}]})") << false;
    QTest::newRow("message not an object")
        << QByteArray(R"({"source":"s","url":"u","title":"t","messages":["x"]})") << false;
    // An empty messages array is allowed, so these rows fail only on the title or on messages not
    // being an array.
    QTest::newRow("title missing") << QByteArray(R"({"source":"s","url":"u","messages":[]})") << false;
    QTest::newRow("title a number") << QByteArray(R"({"source":"s","url":"u","title":1,"messages":[]})") << false;
    QTest::newRow("messages an object") << QByteArray(R"({"source":"s","url":"u","title":"t","messages":{}})") << false;
    QTest::newRow("an array") << QByteArray("[]") << false;
    QTest::newRow("not JSON") << QByteArray("{") << false;
    // A raw 0xff byte is never valid UTF-8, and the row expects the whole payload to be refused.
    QTest::newRow("not UTF-8") << QByteArray("{\"source\":\"\xff\",\"url\":\"u\",\"title\":\"t\",\"messages\":[]}")
                               << false;
}

void TestFetchRecords::payload()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, decodes);
    // Only success or failure is compared here; the decoded contents are checked in payloadFields.
    QCOMPARE(FetchPayload::decode(json).has_value(), decodes);
}

void TestFetchRecords::payloadFields()
{
    // Adjacent raw literals join into one JSON object. The role report is kept as given, so roles
    // are not limited to user.
    const auto p = FetchPayload::decode(R"({"source":"claude-code","url":"file:///a","title":"T",)"
                                        R"("messages":[{"role":"report","text":"a"},{"role":"user","text":"b"}],)"
                                        R"("projectID":"0f8fad5b-d9cb-469f-a165-70867728950e","projectName":"P"})");
    QVERIFY(p);
    QCOMPARE(p->source, QStringLiteral("claude-code"));
    QCOMPARE(p->messages.size(), 2);
    QCOMPARE(p->messages.at(0).role, QStringLiteral("report"));
    QCOMPARE(p->messages.at(1).text, QStringLiteral("b"));
    // The UUID arrived in lower case and uuidText yields upper case, so the match shows it was
    // parsed as a UUID rather than kept as text.
    QCOMPARE(uuidText(p->projectID), QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
    QCOMPARE(p->projectName, std::optional<QString>(QStringLiteral("P")));
}

void TestFetchRecords::inboxRoundTrip()
{
    FetchedIdea full;
    full.id = QStringLiteral("ab");
    full.source = QStringLiteral("chatgpt");
    full.sourceURL = QStringLiteral("https://chatgpt.com/c/x");
    // Leading and trailing spaces and embedded quotes must come back unchanged, so neither side
    // may trim or alter them.
    full.title = QStringLiteral(" Title \"quoted\" ");
    // Lone surrogates, which have no UTF-8 form, included.
    full.text = QStringLiteral("line\nbreak\ttab ä 😀 \u0001 ") + QChar(0xdc00) + QStringLiteral("x") + QChar(0xd83d);
    // This literal has more digits than a double holds. The encoded text below keeps 16
    // significant digits, 787654321.1234568.
    full.capturedAt = 787654321.123456789;
    full.projectID = parseUuid(u"0f8fad5b-d9cb-469f-a165-70867728950e");
    full.role = QStringLiteral("user");
    // bare leaves every optional field unset and carries an arbitrary state string, which must be
    // read back unchanged.
    FetchedIdea bare;
    bare.id = QStringLiteral("cd");
    bare.capturedAt = 5;
    bare.state = QStringLiteral("archived-by-a-later-version");

    // encodeInbox returns an optional, and it must succeed even with the lone surrogates in
    // full.text.
    const auto bytes = encodeInbox({full, bare});
    QVERIFY(bytes);
    // Forward slashes are written escaped as \/, and the UUID is written in upper case.
    QVERIFY(bytes->contains(R"("sourceURL":"https:\/\/chatgpt.com\/c\/x")"));
    QVERIFY(bytes->contains(R"("projectID":"0F8FAD5B-D9CB-469F-A165-70867728950E")"));
    QVERIFY(bytes->contains(R"("capturedAt":787654321.1234568)"));
    // Optionals that are absent are left out altogether.
    const QJsonArray array = QJsonDocument::fromJson(*bytes).array();
    QCOMPARE(array.size(), 2);
    QVERIFY(!array.at(1).toObject().contains(QStringLiteral("projectID")));
    QVERIFY(!array.at(1).toObject().contains(QStringLiteral("role")));

    const auto read = decodeInbox(*bytes);
    QVERIFY(read);
    QCOMPARE(read->size(), 2);
    // Whole records are compared, covering every field including the surrogates and the double, so
    // the encoded text must lose nothing the comparison sees.
    QCOMPARE(read->at(0), full);
    QCOMPARE(read->at(1), bare);
    // An empty array is a valid inbox with no ideas, whereas an empty file is expected to fail in
    // inboxRefusals.
    QCOMPARE(decodeInbox("[]")->size(), 0);
}

void TestFetchRecords::inboxRefusals_data()
{
    QTest::addColumn<QByteArray>("json");
    // A complete valid record. Each row below breaks one rule, either in a record of its own or
    // next to this one.
    const QByteArray good = R"({"id":"a","source":"s","sourceURL":"u","title":"t","text":"x","capturedAt":1.5,)"
                            R"("state":"pending"})";
    // state is required in every record, and one bad record refuses the whole inbox even when the
    // other record is valid.
    QTest::newRow("one record without state")
        << "[" + good + R"(,{"id":"b","source":"s","sourceURL":"u","title":"t","text":"x","capturedAt":1})" + "]";
    QTest::newRow("capturedAt as text") << QByteArray(
        R"([{"id":"a","source":"s","sourceURL":"u","title":"t","text":"x","capturedAt":"1",)"
        R"("state":"pending"}])");
    QTest::newRow("bad projectID") << QByteArray(
        R"([{"id":"a","source":"s","sourceURL":"u","title":"t","text":"x","capturedAt":1,)"
        R"("state":"pending","projectID":"nope"}])");
    QTest::newRow("role a number") << QByteArray(
        R"([{"id":"a","source":"s","sourceURL":"u","title":"t","text":"x","capturedAt":1,)"
        R"("state":"pending","role":1}])");
    // The top level must be an array of objects; neither an object wrapping the array nor a string
    // element is accepted.
    QTest::newRow("an object") << "{\"ideas\":[" + good + "]}";
    QTest::newRow("a record that is text") << QByteArray(R"(["x"])");
    QTest::newRow("empty file") << QByteArray();
    // One value of a repeated key would be kept and the other dropped unseen.
    QTest::newRow("state named twice") << "[" + QByteArray(good).replace("}", R"(,"state":"dismissed"})") + "]";
    QTest::newRow("text named twice, escaped") << "[" + QByteArray(good).replace("}", R"(,"t\u0065xt":"y"})") + "]";
    // Even a key the format does not use refuses the inbox when repeated, and here both copies
    // carry the same value.
    QTest::newRow("unknown key named twice") << "[" + QByteArray(good).replace("}", R"(,"x":1,"x":1})") + "]";
    // Duplicates are looked for in every record, not only in the first.
    QTest::newRow("second record's id named twice")
        << "[" + good + "," + QByteArray(good).replace(R"("id":"a")", R"("id":"b","id":"c")") + "]";
}

void TestFetchRecords::inboxRefusals()
{
    QFETCH(QByteArray, json);
    QString error;
    // Each refusal must both fail and leave a non-empty message in error.
    QVERIFY(!decodeInbox(json, &error));
    QVERIFY(!error.isEmpty());
}

QTEST_APPLESS_MAIN(TestFetchRecords)
#include "test_fetchrecords.moc"
