/*
 * Tests the journal's JSON reading and writing (decodeJournal, encodeJournal, decodeEntryList)
 * together with the helpers around it: kind raw values, strict UUID text, the project colour
 * index, fresh task boards and date conversion. Most rows start from journalWith, a complete and
 * valid journal, and change one piece of it, so each failure has a single cause. Refusals are
 * checked by the exact message, which names the record path and the key. Round trips compare the
 * decoded journals and also require a second save to give the same bytes. Piece-wise reading is
 * checked against reading the whole file, both with no callback and with a callback that zeros the
 * stretches the reader reports as done with.
 */
#include "journal/journalcoding.h"
#include "journal/referencedate.h"
#include "journal/uuidtext.h"
#include "testsupport/samerecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>

using namespace kesu;
using testsupport::sameEntries;

namespace {

const char *const entryId = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
const char *const projectId = "0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0";

// A journal with one entry, one project and one board, every field filled;
// the failure table replaces one piece of it at a time.
QByteArray journalWith(const QByteArray &entryFields = {}, const QByteArray &projectFields = {},
                       const QByteArray &cardFields = {}, const QByteArray &root = {})
{
    // Extra entry fields go just before the closing brace, so callers pass them with a leading
    // comma; passing a key that is already here, such as "completed", gives a repeated key.
    const QByteArray entry = "{\"id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\",\"text\":\"t\",\"kind\":\"Idea\","
                             "\"date\":10.5,\"completed\":false,\"archived\":false" +
                             entryFields + "}";
    // Projects need id, name, color and symbol; the id is the one the board and entry rows refer
    // to as projectID.
    const QByteArray project = "{\"id\":\"0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0\",\"name\":\"P\",\"color\":1,"
                               "\"symbol\":\"leaf\"" +
                               projectFields + "}";
    // The card's columnID equals the id of the board's only column, and createdAt and updatedAt
    // are plain numbers, so the unchanged journal decodes.
    const QByteArray card = "{\"id\":\"11111111-2222-3333-4444-555555555555\",\"title\":\"c\",\"details\":\"\","
                            "\"columnID\":\"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE\",\"order\":3,\"createdAt\":1,"
                            "\"updatedAt\":2,\"archived\":false" +
                            cardFields + "}";
    // The card is embedded in the board's cards list, so cardFields reaches the card at
    // boards[0].cards[0], which is the path the failure messages name.
    const QByteArray board = "{\"id\":\"99999999-8888-7777-6666-555555555555\",\"projectID\":\"0B1C2D3E-4F50-6172-"
                             "8394-A5B6C7D8E9F0\",\"columns\":[{\"id\":\"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE\","
                             "\"title\":\"To do\",\"marksDone\":false}],\"cards\":[" +
                             card + "]}";
    // The root text is appended after the boards, so rows can add unknown top-level keys or repeat
    // version, entries, projects or boards; "version":2 always comes first, which lets
    // goodVariationsDecode strip it by plain replacement.
    return "{\"version\":2,\"entries\":[" + entry + "],\"projects\":[" + project + "],\"boards\":[" + board + "]" +
           root + "}";
}

// Leaves out decodeJournal's third argument, so every caller gets the reader's default way of
// reading; the piece tests pass a piece size explicitly instead.
std::optional<Journal> decode(const QByteArray &bytes, QString *error = nullptr)
{
    return decodeJournal(bytes, error);
}

} // namespace

// QTest calls each slot ending in _data first to build a table of named rows, then runs the slot
// of the same name without the suffix once per row, reading the columns with QFETCH.
class TestJournalCoding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void kindsReadOnlyTheirExactRawValue_data();
    void kindsReadOnlyTheirExactRawValue();
    void entryIsWrittenWithTheJournalConventions();
    void goodVariationsDecode();
    void strictReadingRefusesTheWholeFile_data();
    void strictReadingRefusesTheWholeFile();
    void failureNamesTheRecordAndTheKey_data();
    void failureNamesTheRecordAndTheKey();
    void readsWhatTheGeneralJsonReaderReads_data();
    void readsWhatTheGeneralJsonReaderReads();
    void repeatedKeyIsDamage_data();
    void repeatedKeyIsDamage();
    void everyCharacterIsKept_data();
    void everyCharacterIsKept();
    void roundTripKeepsEveryField();
    void readingInPiecesAnswersAsReadingWhole_data();
    void readingInPiecesAnswersAsReadingWhole();
    void decodingThenEncodingChangesNothing_data();
    void decodingThenEncodingChangesNothing();
    void nonFiniteDatesAreNeverWritten();
    void uuidTextIsParsedStrictly_data();
    void uuidTextIsParsedStrictly();
    void colourIndexStaysInTheTable_data();
    void colourIndexStaysInTheTable();
    void emptyBoardsAreFreshAndListOrderIsStable();
    void anyFiniteDateConvertsToAMoment();
};

// Each row maps stored text to a Kind, sent as int, and to its display name; the raw value and the
// display name differ for done ("Created" shown as "Done") and insight (shown as "Thought"). So
// the display text "Done" is no raw value, and matching is exact, with no case folding and no
// trimming.
void TestJournalCoding::kindsReadOnlyTheirExactRawValue_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<int>("kind"); // -1: no kind
    QTest::addColumn<QString>("display");
    QTest::newRow("Thought") << "Thought" << int(Kind::note) << "Thought";
    QTest::newRow("Created is done") << "Created" << int(Kind::done) << "Done";
    QTest::newRow("Insight shows as Thought") << "Insight" << int(Kind::insight) << "Thought";
    QTest::newRow("Continue from here") << "Continue from here" << int(Kind::resume) << "Continue from here";
    QTest::newRow("Done is not stored") << "Done" << -1 << "";
    QTest::newRow("letter case matters") << "thought" << -1 << "";
    QTest::newRow("no trimming") << "Idea " << -1 << "";
}

void TestJournalCoding::kindsReadOnlyTheirExactRawValue()
{
    QFETCH(QString, raw);
    QFETCH(int, kind);
    QFETCH(QString, display);
    // An empty optional means the text is no stored kind; for accepted rows, rawValue must give
    // back the very input, so reading and writing a kind are inverse.
    const auto read = kindFromRawValue(raw);
    if (kind < 0) {
        QVERIFY(!read);
        return;
    }
    QVERIFY(read);
    QCOMPARE(int(*read), kind);
    QCOMPARE(displayName(*read), display);
    QCOMPARE(rawValue(*read), raw);
}

// The writer puts everything on one line and never writes null; UUIDs are written upper-case even
// when parsed from lower-case text, a done kind is written as "Created", and 123.25 is written as
// is.
void TestJournalCoding::entryIsWrittenWithTheJournalConventions()
{
    Entry e;
    e.id = QUuid::fromString(QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff"));
    e.text = QStringLiteral("Ship it");
    e.kind = Kind::done;
    e.date = 123.25;
    e.parentID = QUuid::fromString(QStringLiteral("0b1c2d3e-4f50-6172-8394-a5b6c7d8e9f0"));

    Journal j;
    j.entries = {e};
    // Boards is optional on a journal; here it is set to an empty list, so the writer must emit
    // "boards":[] rather than leaving the key out.
    j.boards = QList<TaskBoard>();
    QString error;
    const auto bytes = encodeJournal(j, &error);
    QVERIFY2(bytes, qPrintable(error));
    QVERIFY(!bytes->contains('\n'));
    QVERIFY(!bytes->contains("null"));
    QVERIFY(bytes->contains("\"kind\":\"Created\""));
    QVERIFY(bytes->contains("\"id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\""));
    QVERIFY(bytes->contains("\"parentID\":\"0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0\""));
    QVERIFY(bytes->contains("\"date\":123.25"));
    QVERIFY(bytes->contains("\"boards\":[]"));

    // Exactly seven keys: completed and archived are written though never set here, parentID
    // because it was set, and every unset optional, such as link or projectID, is left out rather
    // than written as null.
    const QJsonObject o = QJsonDocument::fromJson(*bytes).object()[QStringLiteral("entries")][0].toObject();
    QStringList keys = o.keys();
    keys.sort();
    QCOMPARE(keys, (QStringList{"archived", "completed", "date", "id", "kind", "parentID", "text"}));
}

void TestJournalCoding::goodVariationsDecode()
{
    QString error;
    // null optionals, lower-case UUIDs, unknown keys, integer dates and a
    // version below 2 are all fine.
    const auto j = decode(journalWith(",\"link\":null,\"projectID\":\"0b1c2d3e-4f50-6172-8394-a5b6c7d8e9f0\","
                                      "\"future\":{\"x\":1}",
                                      {}, ",\"completedAt\":null,\"extra\":true", ",\"version\":-4")
                              .replace("\"version\":2,", ""),
                          &error);
    // The replace removes the leading "version":2, so the root argument's -4 is the only version;
    // keeping both would be refused as a repeated key.
    QVERIFY2(j, qPrintable(error));
    QCOMPARE(j->version, -4);
    const Entry &e = j->entries.at(0);
    QVERIFY(!e.link);
    // The lower-case projectID is read into a UUID, and uuidText writes it upper-case.
    QCOMPARE(uuidText(*e.projectID), QStringLiteral("0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0"));
    // A missing aliases key and a null completedAt both read as an empty optional.
    QVERIFY(!j->projects.at(0).aliases);
    QVERIFY(!j->boards->at(0).cards.at(0).completedAt);

    // With no boards key at all, boards stays an empty optional, unlike the present but empty list
    // in the test above; the negative colour is kept as stored, and mapping it to a palette index
    // is left to projectColorIndex.
    const auto withoutBoards = decode(
        R"({"version":2,"entries":[],"projects":[{"id":"0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0","name":"P","color":-7,"symbol":"leaf","aliases":["gd"]}]})");
    QVERIFY(withoutBoards);
    QVERIFY(!withoutBoards->boards);
    QCOMPARE(withoutBoards->projects.at(0).color, -7);
    QCOMPARE(*withoutBoards->projects.at(0).aliases, QStringList{"gd"});
}

// Each row breaks one rule; the whole file must be refused, and the message must contain the given
// word, naming the key, the bad value or JSON.
void TestJournalCoding::strictReadingRefusesTheWholeFile_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("mentions");
    const QByteArray good = journalWith();
    // The field is swapped for an unknown key rather than deleted, so the commas stay valid JSON
    // and only the record's own rule can fail.
    auto without = [&](const QByteArray &field) {
        QByteArray b = good;
        return b.replace(field, "\"ignored\":0");
    };
    QTest::newRow("missing kind") << without("\"kind\":\"Idea\"") << "kind";
    QTest::newRow("missing completed") << without("\"completed\":false") << "completed";
    QTest::newRow("missing projects") << QByteArray(good).replace("\"projects\":", "\"ignored\":") << "projects";
    // "Done" is a display name, not a raw value (see the kind rows), and the message quotes the
    // rejected text.
    QTest::newRow("unknown kind") << QByteArray(good).replace("\"Idea\"", "\"Done\"") << "Done";
    QTest::newRow("date as text") << QByteArray(good).replace("\"date\":10.5", "\"date\":\"10.5\"") << "date";
    // Whole numbers are required for color, order and version, so 1.5, 3.25 and 2.5 fail even
    // though they are valid JSON numbers.
    QTest::newRow("fractional color") << QByteArray(good).replace("\"color\":1", "\"color\":1.5") << "color";
    QTest::newRow("fractional order") << QByteArray(good).replace("\"order\":3", "\"order\":3.25") << "order";
    QTest::newRow("fractional version") << QByteArray(good).replace("\"version\":2", "\"version\":2.5") << "version";
    QTest::newRow("uuid with braces") << QByteArray(good).replace("\"6F9619FF-8B86-D011-B42D-00C04FC964FF\"",
                                                                  "\"{6F9619FF-8B86-D011-B42D-00C04FC964FF}\"")
                                      << "UUID";
    QTest::newRow("uuid with junk") << journalWith(",\"parentID\":\"6F9619FF-8B86-D011-B42D-00C04FC964FFx\"")
                                    << "parentID";
    QTest::newRow("link of wrong type") << journalWith(",\"link\":5") << "link";
    QTest::newRow("alias not text") << journalWith({}, ",\"aliases\":[1]") << "aliases";
    // The list stays in the file under an unknown key, so the board lacks its cards key while the
    // JSON is unchanged in shape.
    QTest::newRow("board without cards") << QByteArray(good).replace(",\"cards\":[", ",\"ignored\":[") << "cards";
    QTest::newRow("board without columns") << QByteArray(good).replace("\"columns\":", "\"ignored\":") << "columns";
    QTest::newRow("marksDone as number") << QByteArray(good).replace("\"marksDone\":false", "\"marksDone\":0")
                                         << "marksDone";
    QTest::newRow("bad JSON") << QByteArray("{\"version\":2,") << "JSON";
    QTest::newRow("empty") << QByteArray() << "JSON";
    // 1e999 is beyond the range of a double, so it is refused as JSON, before any rule about dates
    // applies.
    QTest::newRow("huge number") << QByteArray(good).replace("\"date\":10.5", "\"date\":1e999") << "JSON";
}

void TestJournalCoding::strictReadingRefusesTheWholeFile()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, mentions);
    QString error;
    QVERIFY(!decode(json, &error));
    QVERIFY2(error.contains(mentions), qPrintable(error));
}

// Rows give the full message; format puts the record path (journal, entries[i],
// boards[i].cards[j], and so on) and the problem inside the fixed sentence.
void TestJournalCoding::failureNamesTheRecordAndTheKey_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("message");
    const QByteArray good = journalWith();
    const QString format = QStringLiteral("The data couldn’t be read because it isn’t in the correct format (%1).");
    // Appending this kind-less entry after the first makes it entries[1], which shows that the
    // path counts list positions.
    const QByteArray second = ",{\"id\":\"11111111-2222-3333-4444-555555555555\",\"text\":\"u\",\"date\":1,"
                              "\"completed\":false,\"archived\":false}";
    QTest::newRow("second entry without kind")
        << QByteArray(good).replace("}],\"projects\"", "}" + second + "],\"projects\"")
        << format.arg("entries[1]: the key “kind” is missing");
    // The numeric order is removed and "3" is added as a string, so the card has exactly one order
    // key, of the wrong type.
    QTest::newRow("a list's card") << journalWith({}, {}, ",\"order\":\"3\"").replace("\"order\":3,", "")
                                   << format.arg("boards[0].cards[0]: the key “order” must hold a whole number");
    // The 7 becomes entries[0], and reading stops there, so the good object after it, now
    // entries[1], is never named.
    QTest::newRow("an entry that is no object") << QByteArray(good).replace("\"entries\":[{", "\"entries\":[7,{")
                                                << format.arg("entries[0]: expected an object");
    // The real boards list is renamed to "b" and root adds boards as an object, so the
    // journal-level type check is what fails.
    QTest::newRow("boards not a list")
        << journalWith({}, {}, {}, ",\"boards\":{}").replace(",\"boards\":[{", ",\"b\":[{")
        << format.arg("journal: the key “boards” must hold a list");
    QTest::newRow("a list at the top") << QByteArray("[]") << format.arg("journal: expected an object");
    // The bad text is quoted in the message, so a reader can see what the file held.
    QTest::newRow("malformed UUID, shown")
        << journalWith(",\"parentID\":\"6F9619FF\"")
        << format.arg("entries[0]: the key “parentID” holds a malformed UUID “6F9619FF”");
    QTest::newRow("a key named twice") << journalWith(",\"completed\":1")
                                       << format.arg("entries[0]: the key “completed” appears more than once");
    QTest::newRow("kind with a byte order mark") << QByteArray(good).replace("\"Idea\"", "\"\xef\xbb\xbfThought\"")
                                                 << format.arg("entries[0]: unknown kind “\\ufeffThought”");
    // A control character in the quoted value is likewise shown as an escape in the message.
    QTest::newRow("UUID with a control character, shown")
        << journalWith(",\"parentID\":\"6F9619FF\\u0001\"")
        << format.arg("entries[0]: the key “parentID” holds a malformed UUID “6F9619FF\\u0001”");
    // Deeper than the reader goes, wherever it stands: below the journal, its
    // list of entries and the entry, the 510th bracket is one level too many.
    const QByteArray deep = QByteArray(520, '[') + QByteArray(520, ']');
    // Depth counts from the document root, so the nested value sits below the journal object, the
    // entries list and the entry.
    const QByteArray deepJournal = journalWith(",\"future\":" + deep);
    QTest::newRow("nested too deeply")
        << deepJournal
        << QStringLiteral(
               "The data couldn’t be read because it isn’t valid JSON (too deeply nested document at byte %1).")
               .arg(deepJournal.indexOf('[', deepJournal.indexOf("\"future\"")) + 509);
    // A file that is not JSON at all says so first, wherever the damage lies.
    QTest::newRow("bad record, then cut short")
        << QByteArray(good).replace("\"Idea\"", "\"Nope\"").left(good.size() - 20)
        << QStringLiteral("The data couldn’t be read because it isn’t valid JSON (unterminated string at byte %1).")
               .arg(good.size() - 20);
}

void TestJournalCoding::failureNamesTheRecordAndTheKey()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, message);
    QString error;
    QVERIFY(!decode(json, &error));
    QCOMPARE(error, message);
}

void TestJournalCoding::readsWhatTheGeneralJsonReaderReads_data()
{
    // Each row is a journal whose entry's text (a string), date (a number)
    // or id (a UUID) is what the row is about; the journal must open exactly
    // when a general JSON reader takes the document, and hold the same value.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("key");
    const QByteArray good = journalWith();
    // Only two values are replaced: a "text" key swaps the entry's text pair and any other key
    // swaps its date pair; the id rows edit the file directly.
    const auto withValue = [&good](const QByteArray &key, const QByteArray &value) {
        return QByteArray(good).replace(key == "text" ? QByteArray("\"text\":\"t\"") : QByteArray("\"date\":10.5"),
                                        "\"" + key + "\":" + value);
    };
    // The rows mix JSON the general reader accepts and refuses: escapes, raw control characters,
    // bad or overlong UTF-8, surrogates and cut input; the test itself decides which should open,
    // so no row carries an expected answer.
    const QList<std::pair<const char *, QByteArray>> texts = {
        {"escapes", R"("\" \\ \/ \b \f \n \r \t \u0041 \u00e9 \ud83d\ude00")"},
        {"lone surrogate", R"("\udc00x")"},
        {"NUL escaped", R"("\u0000")"},
        {"raw tab and line break", "\"a\tb\nc\""},
        {"raw control character", "\"a\x01"
                                  "b\""},
        {"unknown escape", R"("\x\'")"},
        {"short \\u", R"("\u12")"},
        {"\\u with a non-digit", R"("\u12G4")"},
        {"byte 0xff", "\"\xff\""},
        {"overlong", "\"\xc0\x80\""},
        {"surrogate in UTF-8", "\"\xed\xa0\x80\""},
        {"cut sequence", "\"\xe4\xb8\""},
        {"past U+10FFFF", "\"\xf4\x90\x80\x80\""},
        {"four bytes", "\"\xf0\x9f\x98\x80\""},
        {"noncharacter", "\"\xef\xbf\xbf\""},
        {"long text, special late", "\"" + QByteArray(40, 'a') + "\\n" + QByteArray(17, 'b') + "\xc3\xa9\""},
        {"unterminated", "\"abc"},
        {"backslash and a raw tab", "\"a\\\tb\""},
        {"backslash and a raw line break", "\"a\\\nb\""},
        {"backslash and a raw control character", "\"a\\\x01"
                                                  "b\""},
        {"backslash and a NUL", QByteArray("\"a\\\0b\"", 6)},
        {"backslash and DEL", "\"a\\\x7f"
                              "b\""},
        {"backslash and a byte above 0x7f", "\"a\\\xc3"
                                            "b\""},
        {"backslash and a sequence of two bytes", "\"a\\\xc3\xa9"
                                                  "b\""},
        {"byte order mark after an escape", "\"line1\\n\xef\xbb\xbfline2\""},
    };
    for (const auto &[name, value] : texts)
        QTest::addRow("text: %s", name) << withValue("text", value) << QByteArray("text");
    // Valid JSON numbers sit beside forms that JSON forbids (leading plus or dot, a leading zero,
    // hex, NaN) and beside values out of a double's range or precision.
    const QList<QByteArray> numbers = {"0",
                                       "-0",
                                       "10.5",
                                       "1e3",
                                       "1E+3",
                                       "-1.5e-2",
                                       "1.",
                                       ".5",
                                       "-.5",
                                       "+1",
                                       "01",
                                       "1e",
                                       "-",
                                       "0x10",
                                       "NaN",
                                       "1e999",
                                       "1e-400",
                                       "1.e2",
                                       "9223372036854775808",
                                       "123456789012345678901234567890"};
    for (const QByteArray &value : numbers)
        QTest::addRow("date: %s", value.constData()) << withValue("date", value) << QByteArray("date");

    // What stands around the document and its records.
    QTest::newRow("NUL, then garbage after the document") << good + QByteArray("\0garbage", 8) << QByteArray("text");
    QTest::newRow("NUL after the document") << good + QByteArray(1, '\0') << QByteArray("text");
    QTest::newRow("white space after the document") << good + " \r\n\t" << QByteArray("text");
    // An escaped digit must decode to the same UUID text; escaping one more character than it
    // replaces makes the id one character too long.
    QTest::newRow("UUID with an escaped digit")
        << QByteArray(good).replace("\"6F9619FF-", "\"\\u0036F9619FF-") << QByteArray("id");
    QTest::newRow("UUID wholly escaped") << QByteArray(good).replace("\"6F9619FF-",
                                                                     "\"\\u0036\\u0046\\u0039619FF\\u002d")
                                         << QByteArray("id");
    QTest::newRow("UUID escaped to too many characters")
        << QByteArray(good).replace("\"6F9619FF-", "\"\\u00366F9619FF-") << QByteArray("id");
}

void TestJournalCoding::readsWhatTheGeneralJsonReaderReads()
{
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, key);

    QJsonParseError parseError;
    const QJsonDocument general = QJsonDocument::fromJson(json, &parseError);
    // When parsing fails the document is null and this lookup gives an undefined value, so opens
    // comes out false through the parseError check.
    const QJsonValue expected = general.object()[QStringLiteral("entries")][0][QString::fromLatin1(key)];
    // A value of the wrong type is a refusal of the record; the general
    // reader only judges the JSON.
    const bool opens =
        parseError.error == QJsonParseError::NoError && (key == "date" ? expected.isDouble()
                                                         : key == "id" ? bool(parseUuid(expected.toString()))
                                                                       : expected.isString());

    QString error;
    const auto journal = decode(json, &error);
    QCOMPARE(bool(journal), opens);
    if (!journal) {
        // Only a refusal by the general reader requires the JSON message; a document that parses
        // but holds a value of the wrong type is refused with a record message, which is not
        // checked here.
        if (parseError.error != QJsonParseError::NoError)
            QVERIFY2(error.contains(QLatin1String("valid JSON")), qPrintable(error));
        return;
    }
    const Entry &e = journal->entries.at(0);
    // When the file opens, the value read must equal what the general reader produced, not just be
    // present.
    if (key == "text")
        QCOMPARE(e.text, expected.toString());
    else if (key == "date")
        QCOMPARE(e.date, expected.toDouble());
    else
        QCOMPARE(e.id, *parseUuid(expected.toString()));
}

void TestJournalCoding::repeatedKeyIsDamage_data()
{
    // A general JSON reader keeps one value of a repeated key and drops the
    // other unseen: a journal with "entries" twice opened empty and writable,
    // and its next save wrote its entries over. At every level of the file a
    // repeated key is damage, whichever of the two values is the good one.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("where"); // the record and the key; empty: the file opens
    const QByteArray good = journalWith();
    const QByteArray entryList = "\"entries\":[{\"id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\",\"text\":\"t\","
                                 "\"kind\":\"Idea\",\"date\":10.5,\"completed\":false,\"archived\":false}]";
    QTest::newRow("entries, then an empty list")
        << journalWith({}, {}, {}, ",\"entries\":[]") << "journal: the key “entries” appears more than once";
    QTest::newRow("an empty list, then entries")
        << QByteArray(good).replace("{\"version\":2,", "{\"version\":2,\"entries\":[],")
        << "journal: the key “entries” appears more than once";
    // The first list is read and refused before the second "entries" key is reached, so its record
    // error wins over the repeat.
    QTest::newRow("entries, the earlier list invalid")
        << QByteArray(good).replace("{\"version\":2,", "{\"version\":2,\"entries\":[7],")
        << "entries[0]: expected an object";
    QTest::newRow("version") << journalWith({}, {}, {}, ",\"version\":2")
                             << "journal: the key “version” appears more than once";
    QTest::newRow("projects") << journalWith({}, {}, {}, ",\"projects\":[]")
                              << "journal: the key “projects” appears more than once";
    QTest::newRow("boards") << journalWith({}, {}, {}, ",\"boards\":[]")
                            << "journal: the key “boards” appears more than once";
    QTest::newRow("unknown key of the journal")
        << journalWith({}, {}, {}, ",\"x\":1,\"x\":1") << "journal: the key “x” appears more than once";
    QTest::newRow("entry's text") << journalWith(",\"text\":\"u\"")
                                  << "entries[0]: the key “text” appears more than once";
    QTest::newRow("entry's kind, the earlier one unknown")
        << QByteArray(good).replace("\"kind\":\"Idea\"", "\"kind\":\"Nope\",\"kind\":\"Plan\"")
        << "entries[0]: the key “kind” appears more than once";
    QTest::newRow("entry's optional key")
        << journalWith(",\"link\":null,\"link\":\"https://a\"") << "entries[0]: the key “link” appears more than once";
    QTest::newRow("entry's key spelt with an escape")
        << journalWith(",\"\\u0074ext\":\"u\"") << "entries[0]: the key “text” appears more than once";
    QTest::newRow("entry's unknown key") << journalWith(",\"later\":1,\"l\\u0061ter\":2")
                                         << "entries[0]: the key “later” appears more than once";
    QTest::newRow("project's name") << journalWith({}, ",\"name\":\"Q\"")
                                    << "projects[0]: the key “name” appears more than once";
    // As with entries, the first aliases value fails its own check before the repeat is seen.
    QTest::newRow("project's aliases, the earlier ones invalid")
        << journalWith({}, ",\"aliases\":[1],\"aliases\":[\"gd\"]")
        << "projects[0]: the key “aliases” must hold a list of texts";
    QTest::newRow("project's aliases") << journalWith({}, ",\"aliases\":[\"a\"],\"aliases\":[\"gd\"]")
                                       << "projects[0]: the key “aliases” appears more than once";
    QTest::newRow("board's columns") << QByteArray(good).replace("\"columns\":", "\"columns\":[],\"columns\":")
                                     << "boards[0]: the key “columns” appears more than once";
    QTest::newRow("board's project") << QByteArray(good).replace(
                                            "\"columns\":",
                                            "\"projectID\":\"0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0\",\"columns\":")
                                     << "boards[0]: the key “projectID” appears more than once";
    QTest::newRow("list's title") << QByteArray(good).replace("\"marksDone\":false",
                                                              "\"marksDone\":false,\"title\":\"x\"")
                                  << "boards[0].columns[0]: the key “title” appears more than once";
    QTest::newRow("card's order") << journalWith({}, {}, ",\"order\":4")
                                  << "boards[0].cards[0]: the key “order” appears more than once";
    QTest::newRow("card's unknown key") << journalWith({}, {}, ",\"x\":1,\"x\":1")
                                        << "boards[0].cards[0]: the key “x” appears more than once";
    // Inside a value no record reads, keys are no record's keys.
    QTest::newRow("inside an unknown value") << journalWith(",\"future\":{\"x\":1,\"x\":2}") << "";
    // Keys differing in letter case or by a trailing space are distinct, so neither counts as a
    // repeat.
    QTest::newRow("keys of the same letters") << journalWith(",\"Text\":1,\"text \":2") << "";
    // Dropping the first 11 bytes ("entries":[) and the last one (]) leaves the bare entry object;
    // a second text key is put in and the result is wrapped in brackets, giving a top-level list
    // that only decodeEntryList reads.
    const QByteArray olderForm =
        "[" + entryList.mid(11).chopped(1).replace("\"date\"", "\"text\":\"u\",\"date\"") + "]";
    QTest::newRow("the older list form") << olderForm << "entries[0]: the key “text” appears more than once";
}

void TestJournalCoding::repeatedKeyIsDamage()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, where);
    const QString format = QStringLiteral("The data couldn’t be read because it isn’t in the correct format (%1).");
    QString error;
    // A file that starts with a bracket is the bare list form and goes to decodeEntryList; all
    // other rows go to decodeJournal.
    const bool list = json.startsWith('[');
    const bool opens = list ? bool(decodeEntryList(json, &error)) : bool(decode(json, &error));
    if (where.isEmpty()) {
        QVERIFY2(opens, qPrintable(error));
        return;
    }
    QVERIFY(!opens);
    QCOMPARE(error, format.arg(where));
    if (list)
        return;
    // The same when the entry list is read in pieces.
    QString piecesError;
    // Reading in pieces of 16 bytes must refuse the same file with exactly the same message.
    QVERIFY(!decodeJournal(json, &piecesError, 16));
    QCOMPARE(piecesError, error);
}

void TestJournalCoding::everyCharacterIsKept_data()
{
    // A general JSON reader drops a byte order mark at the start of a string
    // without escapes; a journal keeps it, as every other character.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected");
    // The text is checked in the entry text, the link and a project alias, because each string
    // value must keep the mark.
    const QString mark(QChar(0xfeff));
    QTest::newRow("at the start") << QByteArray("\xef\xbb\xbfhello") << mark + "hello";
    QTest::newRow("escaped, at the start") << QByteArray("\\ufeffhello") << mark + "hello";
    QTest::newRow("after an escape") << QByteArray("line1\\n\xef\xbb\xbfline2") << "line1\n" + mark + "line2";
    QTest::newRow("two at the start") << QByteArray("\xef\xbb\xbf\xef\xbb\xbfx") << mark + mark + "x";
    QTest::newRow("alone") << QByteArray("\xef\xbb\xbf") << mark;
    QTest::newRow("at the end") << QByteArray("x\xef\xbb\xbf") << "x" + mark;
}

void TestJournalCoding::everyCharacterIsKept()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    // Only the one mark at the very start of the file is no part of it.
    const QByteArray file =
        "\xef\xbb\xbf" + journalWith(",\"link\":\"" + text + "\"", ",\"aliases\":[\"" + text + "\"]")
                             .replace("\"text\":\"t\"", "\"text\":\"" + text + "\"");
    QString error;
    const auto first = decode(file, &error);
    QVERIFY2(first, qPrintable(error));
    QCOMPARE(first->entries.at(0).text, expected);
    QCOMPARE(*first->entries.at(0).link, expected);
    QCOMPARE(first->projects.at(0).aliases->at(0), expected);
    // Writing and reading again must keep the mark too, so it survives a save as well as a first
    // load.
    const auto second = decode(*encodeJournal(*first, &error), &error);
    QVERIFY2(second, qPrintable(error));
    QCOMPARE(second->entries.at(0).text, expected);
    QCOMPARE(second->projects, first->projects);
}

void TestJournalCoding::roundTripKeepsEveryField()
{
    // Every optional field of entry, project and card is filled, so the round trip has nothing
    // left at a default.
    const auto first = decode(journalWith(",\"link\":\"https://a.b/\",\"imageName\":\"X.png\",\"fetchID\":\"ab12\","
                                          "\"projectID\":\"0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0\"",
                                          ",\"aliases\":[\"gd\",\"garden\"]",
                                          ",\"completedAt\":7.125,\"sourceEntryID\":\"6F9619FF-8B86-D011-B42D-"
                                          "00C04FC964FF\""));
    QVERIFY(first);
    // Text JSON must escape, and dates whose shortest form is long.
    Journal tricky = *first;
    // The text holds a quote, a backslash, a line break, a control character, a tab, non-ASCII
    // letters, a character outside the basic plane that needs a surrogate pair, and "</script>";
    // the writer has to escape some of these and keep all of them.
    tricky.entries[0].text = QString::fromUtf8("quote \" slash \\ line\nbreak \x01 tab\t é 😀 </script>");
    // 0.1 + 0.2 is 0.30000000000000004 as a double; it needs 17 significant digits, so the exact
    // comparison below holds only if the writer keeps every digit.
    tricky.entries[0].date = 0.1 + 0.2;
    // U+2028 is a line separator that is valid inside a JSON string and must be read back
    // unchanged.
    tricky.projects[0].name = QString::fromUtf8("Käsi \u2028 työ");
    QString error;
    const auto bytes = encodeJournal(tricky, &error);
    QVERIFY(bytes);
    const auto second = decode(*bytes);
    QVERIFY(second);
    QCOMPARE(second->entries.at(0).text, tricky.entries.at(0).text);
    QCOMPARE(second->entries.at(0).date, 0.1 + 0.2);
    QCOMPARE(second->projects, tricky.projects);
    QCOMPARE(*second->boards, *first->boards);
    // Encoding the decoded journal must give back the same bytes, so a save of an unchanged
    // journal does not alter the file.
    QCOMPARE(*encodeJournal(*second, &error), *bytes);
    QCOMPARE(second->entries.at(0).fetchID, std::optional<QString>(QStringLiteral("ab12")));
    QCOMPARE(*second->boards->at(0).cards.at(0).completedAt, 7.125);
}

void TestJournalCoding::readingInPiecesAnswersAsReadingWhole_data()
{
    QTest::addColumn<QByteArray>("json");
    // Twelve entries, the list written as `between` joins them; a text may
    // look like the start of an entry, and entry 5 holds records of its own.
    const auto journalOf = [](const QByteArray &between, const QByteArray &fifth = {}) {
        QByteArrayList entries;
        for (int i = 0; i < 12; ++i) {
            // The ids end in C964 followed by 10 to 21, always two digits, so all twelve stay
            // well-formed and distinct; the text holds an escaped ,{"id":"x so a scanner looking
            // for entry starts inside strings would be misled.
            QByteArray e = "{\"id\":\"6F9619FF-8B86-D011-B42D-00C04FC964" + QByteArray::number(10 + i) +
                           "\",\"text\":\"n\\u00e4 " + QByteArray::number(i) +
                           " ,{\\\"id\\\":\\\"x\",\"kind\":\"Plan\",\"date\":" + QByteArray::number(i) +
                           ".5,\"completed\":false,\"archived\":" + (i % 2 ? "true" : "false");
            // Entries whose index is not a multiple of three get a projectID, so both forms of an
            // entry occur in one list.
            if (i % 3)
                e += ",\"projectID\":\"0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0\"";
            if (i == 5)
                e += fifth;
            entries.append(e + "}");
        }
        return "{\"version\":2,\"entries\":[" + entries.join(between) +
               "],\"projects\":[{\"id\":\"0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0\",\"name\":\"P\",\"color\":1,"
               "\"symbol\":\"leaf\"},{\"id\":\"1B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0\",\"name\":\"Q\",\"color\":2,"
               "\"symbol\":\"leaf\"}],\"boards\":[]}";
    };
    const QByteArray compact = journalOf(",");
    // Each id tail occurs only once in the compact form, so this offset pins down entry i for the
    // edits below.
    const auto entryAt = [&](int i) { return compact.indexOf("C964" + QByteArray::number(10 + i)); };
    QTest::newRow("compact") << compact;
    QTest::newRow("written out") << journalOf(",\n    ");
    QTest::newRow("an entry holding records")
        << journalOf(",", ",\"future\":[1,{\"id\":\"A\",\"text\":\"t\"},{\"id\":\"B\"}]");
    QTest::newRow("an entry holding an entry")
        << journalOf(",", ",\"future\":[1,{\"id\":\"6F9619FF-8B86-D011-B42D-00C04FC96499\",\"text\":\"inner\","
                          "\"kind\":\"Idea\",\"date\":1,\"completed\":false,\"archived\":false}]");
    QTest::newRow("byte order mark") << "\xef\xbb\xbf" + compact;
    // Finds the first occurrence of the key at or after entry i's id, which is that entry's own
    // key.
    const auto keyOf = [&](int i, const QByteArray &key) { return compact.indexOf(key, entryAt(i)); };
    // "kinx" has the same six bytes as "kind", so no other offset moves and only entry 7 loses its
    // kind.
    QTest::newRow("entry 7 without kind") << QByteArray(compact).replace(keyOf(7, "\"kind\""), 6, "\"kinx\"");
    // The extra F makes entry 9's id one character too long.
    QTest::newRow("entry 9 malformed UUID") << QByteArray(compact).insert(entryAt(9), "F");
    // keyOf(10, "false") finds entry 10's completed value; cutting it to "fals" breaks the JSON
    // itself, not a record rule.
    QTest::newRow("entry 10 not JSON") << QByteArray(compact).replace(keyOf(10, "false"), 5, "fals");
    // The 7 goes just before entry 8's opening brace, so the list holds a number where an entry
    // should be.
    QTest::newRow("entry 8 no object") << QByteArray(compact).insert(compact.lastIndexOf('{', entryAt(8)), "7,");
    const QByteArray other = journalOf(" , ").replace("\"Plan\"", "\"Idea\"");
    const qsizetype list = other.indexOf('[');
    // The second entries list is inserted before "projects" with different spacing and kinds;
    // whatever reading the whole file answers, reading in pieces must give the same answer.
    QTest::newRow("two lists, the last counts")
        << QByteArray(compact).replace("\"projects\":", "\"entries\":" + other.mid(list, other.indexOf("],\"projects\"") + 1 - list) +
                                                        ",\"projects\":");
    QTest::newRow("a failed list, then a good one")
        << QByteArray(compact).replace("\"entries\":", "\"entries\":[{\"id\":1},{\"id\":2}],\"entries\":");
    // Half the bytes leaves the file cut off somewhere among the entries.
    QTest::newRow("cut short") << compact.left(compact.size() / 2);
    // A piece may start inside the last entry's records; the comma before
    // the bracket is still no JSON.
    QTest::newRow("a comma after the last entry holding records")
        << QByteArray(compact).replace("\"}],\"projects\"", "\",\"x\":[0,{\"id\":\"1\"},{\"id\":\"2\"}]},],\"projects\"");
}

void TestJournalCoding::readingInPiecesAnswersAsReadingWhole()
{
    QFETCH(QByteArray, json);
    QString wholeError;
    // A piece size of 0 is the reference whole reading; each piece size after it must agree on
    // success, on the message and on the records.
    const auto whole = decodeJournal(json, &wholeError, 0);
    for (const qsizetype pieceBytes : {1, 3, 40, 300}) {
        QString error;
        const auto pieces = decodeJournal(json, &error, pieceBytes);
        QCOMPARE(pieces.has_value(), whole.has_value());
        QCOMPARE(error, wholeError);
        if (whole) {
            QVERIFY(testsupport::sameEntries(pieces->entries, whole->entries));
            QCOMPARE(pieces->entries.size(), whole->entries.size());
            QCOMPARE(pieces->projects, whole->projects);
        }

        // What the reading says it has left behind for good is scribbled
        // over at once, as memory given back reads as zeros: the answer stays.
        QByteArray scribbled = json;
        const char *const begin = scribbled.data(); // its own copy
        // The reader reports stretches of the buffer it is done with; each must lie inside
        // scribbled and is zeroed at once, so any later read of those bytes would change the
        // result.
        const auto passed = [&](QByteArrayView stretch) {
            QVERIFY(stretch.data() >= begin && stretch.data() + stretch.size() <= begin + scribbled.size());
            // The view is const, but its bytes belong to scribbled, so writing through it changes
            // only the test's copy.
            std::memset(const_cast<char *>(stretch.data()), 0, std::size_t(stretch.size()));
        };
        // No error string is passed here; only the outcome and the records are compared with the
        // whole reading.
        const auto given = decodeJournal(scribbled, nullptr, pieceBytes, passed);
        QCOMPARE(given.has_value(), whole.has_value());
        if (whole) {
            QVERIFY(testsupport::sameEntries(given->entries, whole->entries));
            QCOMPARE(given->projects, whole->projects);
        }
    }
}

void TestJournalCoding::decodingThenEncodingChangesNothing_data()
{
    // Texts as a hand-edited or imported file may hold them; each goes into
    // every text field the records have.
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("plain") << QByteArray("plain");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("escapes") << QByteArray(R"(q\" s\\ \/ \b\f\n\r\t \u0000 \u001f \u007f)");
    QTest::newRow("raw UTF-8") << QByteArray("é ß 中 😀 \xe2\x80\xa8");
    QTest::newRow("escaped pair") << QByteArray(R"(\ud83d\ude00)");
    QTest::newRow("lone high surrogate") << QByteArray(R"(before \ud83d after)");
    QTest::newRow("lone low surrogate") << QByteArray(R"(\ude00)");
    QTest::newRow("high surrogate at the end") << QByteArray(R"(end \ud83d)");
    QTest::newRow("pair in the wrong order") << QByteArray(R"(\ude00\ud83d)");
    QTest::newRow("two highs, then a low") << QByteArray(R"(\ud83d\ud83d\ude00)");
    QTest::newRow("noncharacters") << QByteArray(R"(\uffff \ufffe \ufdd0)");

    // Plain runs are copied in blocks of eight: one unit that needs more than
    // a copy, at each place around a block's edges, in a long text.
    const QList<std::pair<const char *, QByteArray>> odd = {
        {"quote", R"(\")"},
        {"backslash", R"(\\)"},
        {"line feed", R"(\n)"},
        {"unit 0x1f", R"(\u001f)"},
        {"unit 0x7f", "\x7f"},
        {"two bytes", "\xc3\xa9"},
        {"three bytes", "\xe4\xb8\xad"},
        {"pair", "\xf0\x9f\x98\x80"},
        {"lone high", R"(\ud83d)"},
    };
    // The run has 23 letters, and the positions put the unit at the start, around the edges at 8
    // and 16 and at the very end; for example at 8 the text is eight letters, the unit, then the
    // other fifteen.
    const QByteArray run = "abcdefghijklmnopqrstuvw";
    for (const auto &[name, unit] : odd) {
        for (const int at : {0, 1, 7, 8, 9, 15, 16, 23}) {
            QTest::addRow("%s at %d of a long text", name, at) << run.left(at) + unit + run.mid(at);
        }
    }
}

void TestJournalCoding::decodingThenEncodingChangesNothing()
{
    QFETCH(QByteArray, text);
    const QByteArray quoted = '"' + text + '"';
    // The same quoted text fills every text field the records have: entry text, link, imageName
    // and fetchID, project name, symbol and an alias, column title, card title and details.
    const QByteArray bytes = "{\"version\":2,\"entries\":[{\"id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\","
                             "\"text\":" +
                             quoted +
                             ",\"kind\":\"Idea\",\"date\":10.5,\"completed\":false,"
                             "\"archived\":false,\"link\":" +
                             quoted + ",\"imageName\":" + quoted + ",\"fetchID\":" + quoted +
                             "}],\"projects\":[{\"id\":\"0B1C2D3E-4F50-6172-8394-"
                             "A5B6C7D8E9F0\",\"name\":" +
                             quoted + ",\"color\":1,\"symbol\":" + quoted + ",\"aliases\":[" + quoted +
                             "]}],\"boards\":[{\"id\":\"99999999-8888-7777-6666-"
                             "555555555555\",\"projectID\":\"0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0\",\"columns\":"
                             "[{\"id\":\"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE\",\"title\":" +
                             quoted +
                             ",\"marksDone\":true}],\"cards\":[{\"id\":\"11111111-2222-3333-4444-555555555555\","
                             "\"title\":" +
                             quoted + ",\"details\":" + quoted +
                             ",\"columnID\":\"AAAAAAAA-BBBB-"
                             "CCCC-DDDD-EEEEEEEEEEEE\",\"order\":0,\"createdAt\":1,\"updatedAt\":2,"
                             "\"completedAt\":3,\"archived\":false}]}]}";
    QString error;
    const auto first = decode(bytes, &error);
    QVERIFY2(first, qPrintable(error));
    const auto encoded = encodeJournal(*first, &error);
    QVERIFY2(encoded, qPrintable(error));
    const auto second = decode(*encoded, &error);
    QVERIFY2(second, qPrintable(error));
    // Entries are compared with sameEntries, projects and boards with plain equality.
    QVERIFY(sameEntries(second->entries, first->entries));
    QCOMPARE(second->projects, first->projects);
    QCOMPARE(second->boards, first->boards);
    // And a second save writes the very same bytes.
    QCOMPARE(*encodeJournal(*second, &error), *encoded);
}

void TestJournalCoding::nonFiniteDatesAreNeverWritten()
{
    // NaN and infinity have no JSON form, so the writer must refuse them instead of writing a
    // value no reader takes.
    const double bad[] = {std::nan(""), std::numeric_limits<double>::infinity()};
    for (double value : bad) {
        Journal entryJournal;
        Entry e;
        e.id = QUuid::createUuid();
        e.text = QStringLiteral("x");
        e.date = value;
        entryJournal.entries = {e};
        QString error;
        QVERIFY(!encodeJournal(entryJournal, &error));
        // The refusal names the entry by its UUID text, which lets the bad record be found.
        QVERIFY(error.contains(uuidText(e.id)));

        Journal cardJournal;
        // TaskBoard::empty gives four columns, so index 3 exists; the card sits in that last
        // column with a non-finite completedAt, an optional date, which must be refused just like
        // an entry date.
        TaskBoard board = TaskBoard::empty(QUuid::createUuid());
        TaskCard card;
        card.id = QUuid::createUuid();
        card.columnID = board.columns.at(3).id;
        card.completedAt = value;
        board.cards = {card};
        cardJournal.boards = QList<TaskBoard>{board};
        QVERIFY(!encodeJournal(cardJournal, &error));
    }
}

// Only the plain hyphenated form of 36 characters is accepted, in either letter case; braces, a
// changed character, a moved hyphen and empty text are refused.
void TestJournalCoding::uuidTextIsParsedStrictly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("upper") << "6F9619FF-8B86-D011-B42D-00C04FC964FF" << true;
    QTest::newRow("lower") << "6f9619ff-8b86-d011-b42d-00c04fc964ff" << true;
    QTest::newRow("nil") << "00000000-0000-0000-0000-000000000000" << true;
    QTest::newRow("braces") << "{6F9619FF-8B86-D011-B42D-00C04FC964FF}" << false;
    QTest::newRow("newline") << "6F9619FF-8B86-D011-B42D-00C04FC964F\n" << false;
    QTest::newRow("hyphen moved") << "6F9619F-F8B86-D011-B42D-00C04FC964FF" << false;
    QTest::newRow("not hex") << "6F9619FG-8B86-D011-B42D-00C04FC964FF" << false;
    QTest::newRow("empty") << "" << false;
}

void TestJournalCoding::uuidTextIsParsedStrictly()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const auto id = parseUuid(text);
    QCOMPARE(id.has_value(), valid);
    if (valid)
        QCOMPARE(uuidText(*id), text.toUpper());
}

// The expected indexes follow the remainder by four that is never negative: -7 = -2·4 + 1 gives 1
// and -1 gives 3; the smallest qint64 is a multiple of four and gives 0.
void TestJournalCoding::colourIndexStaysInTheTable_data()
{
    QTest::addColumn<qint64>("color");
    QTest::addColumn<int>("index");
    QTest::newRow("0") << qint64(0) << 0;
    QTest::newRow("3") << qint64(3) << 3;
    QTest::newRow("5") << qint64(5) << 1;
    QTest::newRow("-1") << qint64(-1) << 3;
    QTest::newRow("-4") << qint64(-4) << 0;
    QTest::newRow("-7") << qint64(-7) << 1;
    QTest::newRow("min") << std::numeric_limits<qint64>::min() << 0;
}

void TestJournalCoding::colourIndexStaysInTheTable()
{
    QFETCH(qint64, color);
    QFETCH(int, index);
    QCOMPARE(int(projectColorIndex(color)), index);
}

void TestJournalCoding::emptyBoardsAreFreshAndListOrderIsStable()
{
    const QUuid project = QUuid::createUuid();
    const TaskBoard a = TaskBoard::empty(project);
    const TaskBoard b = TaskBoard::empty(project);
    // A fresh board has four columns with the same titles on every board, and only the last marks
    // cards done.
    QCOMPARE(a.columns.size(), 4);
    QSet<QUuid> ids{a.id, b.id};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(a.columns[i].title, b.columns[i].title);
        QCOMPARE(a.columns[i].marksDone, i == 3);
        ids << a.columns[i].id << b.columns[i].id;
    }
    // Two boards and eight columns give ten ids, all distinct, so each call to empty makes new
    // ids.
    QCOMPARE(ids.size(), 10);
    QCOMPARE(a.columns[0].title, QStringLiteral("To do"));
    QCOMPARE(a.columns[3].title, QStringLiteral("Done"));

    TaskBoard board = a;
    const QUuid list = board.columns[0].id;
    const auto card = [&](const char *title, qint64 order, bool archived = false) {
        TaskCard c;
        c.id = QUuid::createUuid();
        c.title = QString::fromLatin1(title);
        c.columnID = list;
        c.order = order;
        c.archived = archived;
        return c;
    };
    // Cards are added out of order, with one archived and two sharing order 2, to check sorting,
    // filtering and tie order at once.
    board.cards = {card("five", 5), card("zero", 0), card("gone", 1, true), card("two", 2), card("two again", 2)};
    QStringList shown;
    for (const TaskCard &c : board.liveCards(list))
        shown << c.title;
    // liveCards leaves out the archived card, sorts by order, and keeps the two cards with order 2
    // in their stored order.
    QCOMPARE(shown, (QStringList{"zero", "two", "two again", "five"}));
}

void TestJournalCoding::anyFiniteDateConvertsToAMoment()
{
    const QTimeZone utc = QTimeZone::utc();
    // Dates are seconds from 2001-01-01 00:00 UTC: 0 is that midnight, and 86400.5 is one day and
    // half a second later.
    QCOMPARE(dateTimeFrom(0, utc), QDateTime(QDate(2001, 1, 1), QTime(0, 0), utc));
    QCOMPARE(dateTimeFrom(86400.5, utc), QDateTime(QDate(2001, 1, 2), QTime(0, 0, 0, 500), utc));
    // Numbers a hand-edited file may hold: far-off but valid moments.
    for (const double far : {1e300, -1e300, 9.3e15}) {
        const QDateTime moment = dateTimeFrom(far, utc);
        QVERIFY(moment.isValid());
        // Large values must still give a valid moment on the same side of the reference date as
        // the number's sign.
        QCOMPARE(moment > dateTimeFrom(0, utc), far > 0);
    }
}

// Builds the test runner without a GUI application object, since the coding under test needs none.
QTEST_GUILESS_MAIN(TestJournalCoding)
#include "test_journalcoding.moc"
