/*
 * Tests the Fetch HTTP request reader, the header-value trimming and length-parsing helpers, and
 * the response builder. feed() pushes a byte string into a FetchHTTP::Reader whole, one byte at a
 * time, or in seeded random pieces. It stops at the first outcome other than needMore and then
 * checks that the reader ignores anything further. parser() runs each data row through the feeding
 * modes named by the row's mask and expects either a complete request or a given status and
 * message. The rows probe the edges near 8,192 bytes of head, 512,000 bytes buffered and a
 * 500,000-byte body.
 */
#include "fetch/fetchhttp.h"

#include <QRandomGenerator>
#include <QTest>

using namespace kesu;
using FetchHTTP::Outcome;

// Needed so std::optional<QString> can serve as a test data column in lengthAndTrim_data.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Bit flags let a data row name several feeding modes at once, and every is all three.
enum Feed { whole = 1, bytewise = 2, randomly = 4, every = 7 };

// A head whose blank line starts exactly at `offset`.
QByteArray headWithBlankAt(qsizetype offset, const QByteArray &start = "POST /fetch HTTP/1.1\r\nContent-Length: 0\r\n")
{
    // The start must be shorter than offset, or the fill count would be negative. The padding
    // makes the head exactly offset bytes long.
    QByteArray head = start + "X-Pad: ";
    head += QByteArray(offset - head.size(), 'a');
    Q_ASSERT(head.size() == offset);
    return head + "\r\n\r\n";
}

QByteArray post(const QByteArray &headers, const QByteArray &body = {})
{
    // The blank line is appended here, so headers must not end in CRLF.
    return "POST /fetch HTTP/1.1\r\n" + headers + "\r\n\r\n" + body;
}

// Feeds the bytes as a connection would receive them and answers the one
// outcome; the peer half-closes after the last byte.
Outcome feed(const QByteArray &bytes, Feed how, quint32 seed = 7)
{
    FetchHTTP::Reader reader;
    QRandomGenerator random(seed);
    qsizetype at = 0;
    while (at < bytes.size()) {
        // Takes what remains. Bytewise takes one byte, and randomly takes 1 to 2,999 bytes from a
        // generator seeded per call, so every run repeats the same split.
        qsizetype n = bytes.size() - at;
        if (how == bytewise)
            n = 1;
        else if (how == randomly)
            n = std::min<qsizetype>(n, random.bounded(1, 3000));
        // Split modes never hand over more than FetchHTTP::maxReceive bytes at once, while whole
        // may pass up to a thousand times that.
        n = std::min<qsizetype>(n, FetchHTTP::maxReceive * (how == whole ? 1000 : 1));
        // The two flags say the peer has not half-closed and the read has not failed, as the later
        // calls with true show.
        const Outcome outcome = reader.receive(QByteArrayView(bytes).sliced(at, n), false, false);
        at += n;
        if (outcome.kind != Outcome::needMore) {
            // Whatever follows is never looked at.
            if (reader.receive("more", true, false).kind != Outcome::ignore)
                return Outcome{Outcome::answer, -1, QStringLiteral("answered twice"), {}};
            return outcome;
        }
    }
    // All bytes went in without an outcome, so the half-close decides. A head or body still short
    // at this point gives Incomplete request.
    return reader.receive({}, true, false);
}

} // namespace

class TestFetchHTTP : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parser_data();
    void parser();
    void requestFields();
    void incomplete();
    void lengthAndTrim_data();
    void lengthAndTrim();
    void response_data();
    void response();
};

void TestFetchHTTP::parser_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("feeds");
    QTest::addColumn<int>("status"); // 0: a complete request
    QTest::addColumn<QString>("message");

    const QByteArray body500k(500000, 'b');
    const QByteArray fullHead = post("Content-Length: 500000");
    QTest::newRow("complete") << post("Content-Length: 2", "{}") << int(every) << 0 << QString();
    // fullHead is 48 bytes, so 11,952 x's follow the body to make 512,000. That still completes,
    // while one byte more answers 413.
    QTest::newRow("exactly 512000 buffered")
        << fullHead + body500k + QByteArray(512000 - fullHead.size() - body500k.size(), 'x') << int(every) << 0
        << QString();
    QTest::newRow("512001 around a complete request")
        << fullHead + body500k + QByteArray(512001 - fullHead.size() - body500k.size(), 'x') << int(whole) << 413
        << "Too large";
    QTest::newRow("512001 without a blank line") << QByteArray(512001, 'a') << int(whole) << 413 << "Too large";
    // With the whole head in one piece, a blank line starting at 8,192 completes and one at 8,193
    // is Bad request. Fed in pieces, the reader answers 431 as soon as more than 8,192 bytes sit
    // without a full blank line. The 8,188 row ends its blank line exactly at byte 8,192 and
    // passes.
    QTest::newRow("blank line at 8192") << headWithBlankAt(8192) << int(whole) << 0 << QString();
    QTest::newRow("blank line at 8188, split") << headWithBlankAt(8188) << int(every) << 0 << QString();
    QTest::newRow("blank line at 8192, split") << headWithBlankAt(8192) << int(bytewise) << 431 << "Headers too large";
    QTest::newRow("8193 bytes ending in part of a blank line")
        << headWithBlankAt(8190).chopped(1) << int(every) << 431 << "Headers too large";
    QTest::newRow("blank line at 8193") << headWithBlankAt(8193) << int(whole) << 400 << "Bad request";
    QTest::newRow("blank line at 8193, split") << headWithBlankAt(8193) << int(bytewise) << 431 << "Headers too large";
    QTest::newRow("8193 bytes, no blank line") << QByteArray(8193, 'a') << int(every) << 431 << "Headers too large";
    // Exactly 8,192 bytes is not yet too large, so only the half-close ends it, as Incomplete
    // request.
    QTest::newRow("8192 bytes, no blank line, peer done")
        << QByteArray(8192, 'a') << int(every) << 400 << "Incomplete request";
    QTest::newRow("head not UTF-8") << post("X: \xff\xfe\r\nContent-Length: 0") << int(every) << 400 << "Bad request";
    // The request line must split on spaces into exactly three pieces. Runs of spaces count as one
    // separator, and a tab does not separate.
    QTest::newRow("two pieces") << QByteArray("POST /fetch\r\nContent-Length: 0\r\n\r\n") << int(every) << 400
                                << "Bad request";
    QTest::newRow("four pieces") << QByteArray("POST /fetch HTTP/1.1 x\r\nContent-Length: 0\r\n\r\n") << int(every)
                                 << 400 << "Bad request";
    QTest::newRow("spaces between pieces")
        << QByteArray("POST   /fetch  HTTP/1.1 \r\nContent-Length: 0\r\n\r\n") << int(every) << 0 << QString();
    QTest::newRow("tab is no separator") << QByteArray("POST\t/fetch HTTP/1.1\r\nContent-Length: 0\r\n\r\n")
                                         << int(every) << 400 << "Bad request";
    QTest::newRow("line without colon") << post("Content-Length: 0\r\nNoColon") << int(every) << 400 << "Bad headers";
    // A malformed line reports Bad headers even when a duplicate follows. A duplicate, matched
    // without case, is reported before Transfer-Encoding is considered.
    QTest::newRow("bad line before a duplicate")
        << post("Broken\r\nContent-Length: 0\r\ncontent-length: 0") << int(every) << 400 << "Bad headers";
    QTest::newRow("duplicate in two cases")
        << post("Content-Length: 0\r\ncontent-LENGTH: 0") << int(every) << 400 << "Duplicate header";
    QTest::newRow("duplicate before transfer-encoding")
        << post("Transfer-Encoding: chunked\r\nX: 1\r\nx: 2") << int(every) << 400 << "Duplicate header";
    // Transfer-Encoding is refused even beside a valid length. Any unusable length answers Length
    // required, including a missing one or a name with a space before its colon.
    QTest::newRow("transfer-encoding beside a length")
        << post("Content-Length: 2\r\nTransfer-Encoding: identity", "{}") << int(every) << 400 << "Length required";
    QTest::newRow("no length") << post("Host: x") << int(every) << 400 << "Length required";
    QTest::newRow("space before the colon")
        << post("Content-Length : 2", "{}") << int(every) << 400 << "Length required";
    // +2 and -0 are accepted. A negative value, trailing letters, a stray CR, a value past 64
    // bits, or full-width digits all answer Length required.
    QTest::newRow("plus sign") << post("Content-Length: +2", "{}") << int(every) << 0 << QString();
    QTest::newRow("minus zero") << post("Content-Length: -0") << int(every) << 0 << QString();
    QTest::newRow("negative") << post("Content-Length: -1") << int(every) << 400 << "Length required";
    QTest::newRow("trailing letters") << post("Content-Length: 2ab", "{}") << int(every) << 400 << "Length required";
    QTest::newRow("trailing lone CR") << post("Content-Length: 2\r", "{}") << int(every) << 400 << "Length required";
    QTest::newRow("beyond 64 bits") << post("Content-Length: 99999999999999999999") << int(every) << 400
                                    << "Length required";
    QTest::newRow("500000") << fullHead + body500k << int(every) << 0 << QString();
    // A body of 500,000 bytes is the largest accepted. One more is refused on the head alone,
    // before any body arrives.
    QTest::newRow("500001") << post("Content-Length: 500001") << int(every) << 400 << "Length required";
    QTest::newRow("padded length") << post("Content-Length: \t 2 \t", "{}") << int(every) << 0 << QString();
    QTest::newRow("length in wide digits")
        << post("Content-Length: \xef\xbc\x92", "{}") << int(every) << 400 << "Length required";
    // An OPTIONS request without Content-Length gets Length required like any other request.
    QTest::newRow("preflight") << QByteArray("OPTIONS /fetch HTTP/1.1\r\nOrigin: chrome-extension://a\r\n\r\n")
                               << int(every) << 400 << "Length required";
    QTest::newRow("body cut short") << post("Content-Length: 10", "{}") << int(every) << 400 << "Incomplete request";
    // An empty stream reaches the half-close in feed() directly and is answered Incomplete
    // request.
    QTest::newRow("nothing at all") << QByteArray() << int(every) << 400 << "Incomplete request";
}

void TestFetchHTTP::parser()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, feeds);
    QFETCH(int, status);
    QFETCH(QString, message);

    // Each mode in the mask uses a fresh reader with the same seed, and the failure message names
    // the mode number.
    for (const Feed how : {whole, bytewise, randomly}) {
        if (!(feeds & how))
            continue;
        const Outcome outcome = feed(bytes, how);
        if (status == 0) {
            QVERIFY2(outcome.kind == Outcome::complete, qPrintable(QString::number(how) + u' ' + outcome.message));
        } else {
            QCOMPARE(outcome.kind, Outcome::answer);
            QCOMPARE(outcome.status, status);
            QCOMPARE(outcome.message, message);
        }
    }
}

void TestFetchHTTP::requestFields()
{
    // Header names match without case, and the Authorization value loses its tab and its U+3000
    // ideographic space. A bare LF or CR inside X-Odd does not break the line split. HTTP/9 is
    // still accepted, the path keeps its query and percent escape, and bytes past the four
    // declared are left out of the body.
    const QByteArray bytes = "POST /fetch?x=%20 HTTP/9\r\n"
                             "AUTHORIZATION:\t Bearer AB \xe3\x80\x80\r\n"
                             "oRiGiN: chrome-extension://id\r\n"
                             "X-Odd: a\nb\rc\r\n"
                             "Content-Length: 4\r\n\r\n"
                             "bodyEXTRA";
    for (const Feed how : {whole, bytewise, randomly}) {
        const Outcome outcome = feed(bytes, how);
        QCOMPARE(outcome.kind, Outcome::complete);
        QCOMPARE(outcome.request.method, QStringLiteral("POST"));
        QCOMPARE(outcome.request.path, QStringLiteral("/fetch?x=%20"));
        QCOMPARE(outcome.request.authorization, std::optional<QString>(QStringLiteral("Bearer AB")));
        QCOMPARE(outcome.request.origin, std::optional<QString>(QStringLiteral("chrome-extension://id")));
        QCOMPARE(outcome.request.body, QByteArray("body"));
    }
    // A request without Authorization or Origin leaves them as nullopt rather than as empty
    // strings.
    const Outcome bare = feed(post("Content-Length: 0"), whole);
    QCOMPARE(bare.request.authorization, std::nullopt);
    QCOMPARE(bare.request.origin, std::nullopt);
}

void TestFetchHTTP::incomplete()
{
    // A failed receive before the request is complete ends it like a half-close.
    FetchHTTP::Reader reader;
    // Five bytes are declared and two sent, so the reader waits for more.
    QCOMPARE(reader.receive(post("Content-Length: 5", "ab"), false, false).kind, Outcome::needMore);
    const Outcome failed = reader.receive({}, false, true);
    QCOMPARE(failed.status, 400);
    QCOMPARE(failed.message, QStringLiteral("Incomplete request"));

    // A complete request that comes with the half-close is still a request.
    FetchHTTP::Reader closing;
    QCOMPARE(closing.receive(post("Content-Length: 2", "{}"), true, false).kind, Outcome::complete);
    QVERIFY(closing.finished());
}

void TestFetchHTTP::lengthAndTrim_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<QString>>("trimmed");
    // Trimming removes spaces, tabs and other space separators, such as the no-break, em, narrow
    // no-break and ideographic spaces, but keeps line breaks and U+2028.
    QTest::newRow("spaces and tabs") << QStringLiteral(" \t x y \t") << std::optional<QString>(QStringLiteral("x y"));
    QTest::newRow("other space separators")
        << QStringLiteral("\u00a0\u2003x\u3000\u202f") << std::optional<QString>(QStringLiteral("x"));
    QTest::newRow("line breaks stay") << QStringLiteral("\nx\u2028")
                                      << std::optional<QString>(QStringLiteral("\nx\u2028"));
}

void TestFetchHTTP::lengthAndTrim()
{
    QFETCH(QString, text);
    QFETCH(std::optional<QString>, trimmed);
    QCOMPARE(FetchHTTP::trimHeaderValue(text).toString(), *trimmed);
    // parseLength accepts the whole qint64 range from minimum to maximum and fails one past the
    // maximum. It needs at least one digit after at most one sign.
    QCOMPARE(FetchHTTP::parseLength(u"9223372036854775807"), std::optional<qint64>(9223372036854775807LL));
    QCOMPARE(FetchHTTP::parseLength(u"-9223372036854775808"),
             std::optional<qint64>(qint64(-9223372036854775807LL - 1)));
    QCOMPARE(FetchHTTP::parseLength(u"9223372036854775808"), std::nullopt);
    QCOMPARE(FetchHTTP::parseLength(u"+"), std::nullopt);
    QCOMPARE(FetchHTTP::parseLength(u""), std::nullopt);
    QCOMPARE(FetchHTTP::parseLength(u"+-1"), std::nullopt);
}

void TestFetchHTTP::response_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("bytes");
    // The head is the same for each status apart from its code and reason phrase, OK for 200 and
    // Error for 431. Content-Length counts the JSON body bytes, 23 for {"message":"Fetched 2"}.
    QTest::newRow("200") << 200 << "Fetched 2"
                         << QByteArray(
                                "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 23\r\n"
                                "Connection: close\r\nCache-Control: no-store\r\n\r\n{\"message\":\"Fetched 2\"}");
    QTest::newRow("431") << 431 << "Headers too large"
                         << QByteArray("HTTP/1.1 431 Error\r\nContent-Type: application/json\r\nContent-Length: 31\r\n"
                                       "Connection: close\r\nCache-Control: no-store\r\n\r\n"
                                       "{\"message\":\"Headers too large\"}");
}

void TestFetchHTTP::response()
{
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(QByteArray, bytes);
    QCOMPARE(FetchHTTP::response(status, message), bytes);
}

QTEST_APPLESS_MAIN(TestFetchHTTP)
#include "test_fetchhttp.moc"
