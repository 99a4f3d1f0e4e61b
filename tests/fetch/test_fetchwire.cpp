/*
 * Drives the fetch receiver over real loopback sockets and checks what it answers on the wire.
 * Most tests start a Python client through QProcess with a list of steps: hex bytes sent whole,
 * byte by byte, in random pieces or trickled, plus waits and half-closes. run() then lets the
 * event loop serve the receiver until the client ends, and turns its output into an Answer. Other
 * tests open sockets directly with connectTo and exchange, some from extra threads, to fill or
 * churn the listener's bound on open connections. init() builds a fresh FetchRig before each test,
 * with every source enabled and the stored secret set to token.
 */
#include "fetchrig.h"

#include "fetch/fetchreceiver.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <thread>
#include <utility>
#include <vector>

using namespace kesu;
using testsupport::readAll;

namespace {

// The secret init() stores in the rig's credentials; paired() sends it as a Bearer token, so only
// requests built with it or with a fresh secret pass pairing.
const QString token = QStringLiteral("TOKEN-0123");

// A reply as the client saw it: status stays 0 and message stays empty when the reply has no
// status line or no JSON body, and errors keeps the client's stderr.
struct Answer
{
    int status = 0;
    QString message;
    QByteArray raw;
    QByteArray errors;
};

Answer answerOf(const QByteArray &raw, const QByteArray &errors = {})
{
    Answer a;
    a.raw = raw;
    a.errors = errors;
    if (raw.startsWith("HTTP/1.1 "))
        a.status = raw.mid(9, 3).toInt();
    // The body starts after the first blank line; a body that is not a JSON object with a message
    // gives an empty message rather than a failure.
    const qsizetype body = raw.indexOf("\r\n\r\n");
    if (body >= 0)
        a.message = QJsonDocument::fromJson(raw.mid(body + 4)).object().value(QStringLiteral("message")).toString();
    return a;
}

// Runs a client to its end while the event loop serves the receiver.
Answer run(QProcess &process)
{
    // The spy exists before the check, so a finish that happens meanwhile is still caught. A
    // client already stopped skips the wait, and one still running after 30 s gives an empty
    // Answer that fails every comparison of its callers.
    QSignalSpy done(&process, &QProcess::finished);
    if (process.state() != QProcess::NotRunning && !done.wait(30000))
        return {};
    return answerOf(process.readAllStandardOutput(), process.readAllStandardError());
}

void startRaw(QProcess &process, quint16 port, const QStringList &steps)
{
    // The client gets the port and then each step as its own argument, in the order given.
    process.start(QStringLiteral("/usr/bin/python3"),
                  QStringList{QStringLiteral(KESU_RAWCLIENT), QString::number(port)} + steps);
}

Answer raw(quint16 port, const QStringList &steps)
{
    QProcess process;
    startRaw(process, port, steps);
    return run(process);
}

// Until the client has sent its first part and waits for a go.
bool waitReady(QProcess &client)
{
    QByteArray seen;
    // stderr is added up across polls because "ready" may come split over two reads; qWaitFor
    // turns the event loop meanwhile, so the receiver takes in the first part.
    return QTest::qWaitFor(
        [&] {
            seen += client.readAllStandardError();
            return seen.contains("ready");
        },
        10000);
}

QString hex(const QByteArray &bytes)
{
    // Bytes go to the client as hex text, so CR, LF and any other byte survive the command line.
    return QString::fromLatin1(bytes.toHex());
}

QByteArray payload(const QString &text, const QString &source = QStringLiteral("chatgpt"))
{
    // The text goes into the JSON unescaped, so it must hold no quotes or backslashes; the default
    // source is one that enableAll turns on.
    return QStringLiteral(R"({"source":"%1","url":"https://chatgpt.com/c/abc","title":"T",)"
                          R"("messages":[{"role":"user","text":"%2"}]})")
        .arg(source, text)
        .toUtf8();
}

QByteArray request(const QByteArray &headers, const QByteArray &body = payload(QStringLiteral("hello")),
                   const QByteArray &line = "POST /fetch HTTP/1.1")
{
    // Content-Length is always the body's real size, so a request is complete exactly when the
    // whole body is in. Each header passed in must already end in CRLF.
    return line + "\r\n" + headers + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QByteArray paired(const QByteArray &more = {})
{
    // Extra headers come after the Authorization line, each ending in its own CRLF.
    return "Authorization: Bearer " + token.toUtf8() + "\r\n" + more;
}

// A connection to the receiver; not valid when refused.
Descriptor connectTo(quint16 port)
{
    Descriptor fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A refused or failed connect gives a Descriptor that is not valid(), which callers test.
    if (::connect(fd.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return Descriptor();
    return fd;
}

// Sends the bytes, then reads until the receiver closes (10 s at most).
QByteArray exchange(const Descriptor &fd, const QByteArray &bytes)
{
    // A short or failed send returns an empty reply, which answerOf reads as status 0.
    if (::send(fd.get(), bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) != bytes.size())
        return {};
    // The limit applies to each recv, not to the whole exchange: a receiver that keeps sending can
    // take longer, while 10 s of silence ends the loop with what arrived.
    const timeval limit{10, 0};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    QByteArray received;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::recv(fd.get(), chunk, sizeof chunk, 0);
        // 0 is the orderly close the tests wait for; -1 covers the time-out and errors alike.
        if (n <= 0)
            return received;
        received.append(chunk, n);
    }
}

} // namespace

class TestFetchWire : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void routing_data();
    void routing();
    void exactAnswer();
    void pipelined();
    void timeout();
    void lateHandlerWins();
    void halfClose();
    void serviceGone();
    void switchedOffMidRequest();
    void resetPairing();
    void curl();
    void idleConnectionsMakeRoomForADelivery();
    void deliveriesThroughAChurnOfConnections();
    void connectionsMetBeforeTheStopAreAnswered();
    void noProgramKeepsTheReceiverOpen();

private:
    // Replaced by init() before each test and by each pass of routing(), so no ideas or options
    // carry over.
    std::unique_ptr<FetchRig> m_rig;
};

void TestFetchWire::init()
{
    m_rig = std::make_unique<FetchRig>();
    // With every source on and a found credential, a request carrying token succeeds; tests that
    // need otherwise change the rig after this.
    m_rig->enableAll();
    m_rig->credentials.status = CredentialStore::Status::found;
    m_rig->credentials.secret = token;
}

void TestFetchWire::routing_data()
{
    // Each row gives the raw bytes, the expected status and message, and how many ideas the
    // service holds afterwards.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("ideas");

    QTest::newRow("paired") << request(paired()) << 200 << "Fetched 1" << 1;
    QTest::newRow("GET") << request(paired(), {}, "GET /fetch HTTP/1.1") << 404 << "Not found" << 0;
    QTest::newRow("query") << request(paired(), payload("q"), "POST /fetch?x=1 HTTP/1.1") << 404 << "Not found" << 0;
    QTest::newRow("other case") << request(paired(), payload("q"), "POST /Fetch HTTP/1.1") << 404 << "Not found" << 0;
    // No token and a wrong path give 404, not 401, so the path is checked before pairing.
    QTest::newRow("no token, wrong path") << request({}, {}, "POST /x HTTP/1.1") << 404 << "Not found" << 0;
    QTest::newRow("no token") << request({}) << 401 << "Pairing required" << 0;
    // The scheme is compared with its case and exactly one space must follow it; a prefix of the
    // secret is refused.
    QTest::newRow("lower-case scheme") << request("Authorization: bearer " + token.toUtf8() + "\r\n") << 401
                                       << "Pairing required" << 0;
    QTest::newRow("two spaces") << request("Authorization: Bearer  " + token.toUtf8() + "\r\n") << 401
                                << "Pairing required" << 0;
    QTest::newRow("prefix of the token") << request("Authorization: Bearer TOKEN\r\n") << 401 << "Pairing required"
                                         << 0;
    // A wrong token with a foreign origin gives 401, not 403, so pairing is checked before the
    // origin.
    QTest::newRow("wrong token, foreign origin")
        << request("Authorization: Bearer x\r\nOrigin: https://evil.example\r\n") << 401 << "Pairing required" << 0;
    // Spaces and tabs after the token are ignored, unlike those before it.
    QTest::newRow("trailing spaces") << request("Authorization: Bearer " + token.toUtf8() + " \t \r\n") << 200
                                     << "Fetched 1" << 1;
    // With the right token, "null" and web origins get 403; extension schemes and no Origin at all
    // pass.
    QTest::newRow("origin null") << request(paired("Origin: null\r\n")) << 403 << "Forbidden origin" << 0;
    QTest::newRow("web origin") << request(paired("Origin: https://chatgpt.com\r\n")) << 403 << "Forbidden origin" << 0;
    QTest::newRow("chrome extension") << request(paired("Origin: chrome-extension://anyid\r\n")) << 200 << "Fetched 1"
                                      << 1;
    QTest::newRow("firefox extension") << request(paired("Origin: moz-extension://x\r\n")) << 200 << "Fetched 1" << 1;
    // A body that is not a payload and a payload from a disabled source share one status and
    // message.
    QTest::newRow("not a payload") << request(paired(), "{\"source\":1}") << 403 << "Source disabled or invalid payload"
                                   << 0;
    QTest::newRow("source off") << request(paired(), payload("hi there", "grok")) << 403
                                << "Source disabled or invalid payload" << 0;
    // One header line of 60000 bytes with no end: 431 is expected without any blank line ever
    // arriving.
    QTest::newRow("headers too large") << "POST /fetch HTTP/1.1\r\nX: " + QByteArray(60000, 'a') << 431
                                       << "Headers too large" << 0;
    // Header names compare without case: a lower-case authorization beside Authorization counts as
    // a duplicate.
    QTest::newRow("duplicate") << request(paired("authorization: x\r\n")) << 400 << "Duplicate header" << 0;
    // A chunked body is refused with 400 even though Content-Length is present too.
    QTest::newRow("chunked") << request(paired("Transfer-Encoding: chunked\r\n")) << 400 << "Length required" << 0;
}

void TestFetchWire::routing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(int, ideas);
    // Only checked; each pass below calls init() and listens again on a fresh service.
    const quint16 port = m_rig->listening();
    QVERIFY(port);

    // Whole, then byte by byte and in random pieces on fresh services.
    for (const char *how : {"s:", "b:", "r:"}) {
        // Sent byte by byte, the 60000-byte header row would take that many separate sends, so it
        // runs only whole and in random pieces.
        if (bytes.size() > 20000 && how[0] == 'b')
            continue;
        // A fresh rig per pass, so the ideas count starts at zero and no earlier pass's delivery
        // is counted.
        init();
        const quint16 fresh = m_rig->listening();
        QString step = QLatin1String(how) + hex(bytes);
        // The random-pieces step carries a further parameter, 3, after the hex bytes.
        if (how[0] == 'r')
            step += QStringLiteral(":3");
        const Answer answer = raw(fresh, {step});
        QCOMPARE(answer.status, status);
        QCOMPARE(answer.message, message);
        QCOMPARE(m_rig->service->ideas().size(), ideas);
    }
    Q_UNUSED(port);
}

void TestFetchWire::exactAnswer()
{
    // A request without a token; the whole reply is compared byte for byte, so any change to the
    // headers, their order or the JSON spacing breaks it. Content-Length 30 is the length of the
    // JSON body.
    const Answer answer = raw(m_rig->listening(), {QStringLiteral("s:") + hex(request({}))});
    QCOMPARE(answer.raw, QByteArray("HTTP/1.1 401 Error\r\nContent-Type: application/json\r\nContent-Length: 30\r\n"
                                    "Connection: close\r\nCache-Control: no-store\r\n\r\n"
                                    "{\"message\":\"Pairing required\"}"));
}

void TestFetchWire::pipelined()
{
    // Two whole requests in one write: only the first is answered and stored, and the second gets
    // no reply and stores nothing.
    const QByteArray two = request(paired(), payload("first")) + request(paired(), payload("second"));
    const Answer answer = raw(m_rig->listening(), {QStringLiteral("s:") + hex(two)});
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.raw.count("HTTP/1.1"), 1);
    QCOMPARE(m_rig->service->ideas().size(), 1);
    QCOMPARE(m_rig->service->ideas().first().text, QStringLiteral("first"));
}

void TestFetchWire::timeout()
{
    // Set before listening() starts the receiver.
    m_rig->options.timeout = std::chrono::milliseconds(300);
    const quint16 port = m_rig->listening();
    // Silence, and a sender that keeps trickling: the clock is not reset.
    QCOMPARE(raw(port, {}).message, QStringLiteral("Timeout"));
    const Answer trickled = raw(port, {QStringLiteral("s:") + hex("POST /fetch HTTP/1.1\r\n"),
                                       QStringLiteral("t:%1:40").arg(hex(QByteArray(200, 'x')))});
    // Bytes that keep coming still end in 408 once 300 ms have passed since the connection.
    QCOMPARE(trickled.status, 408);
    QCOMPARE(trickled.message, QStringLiteral("Timeout"));
}

void TestFetchWire::lateHandlerWins()
{
    // The clock runs from the connection until the whole request is in; the
    // handler, on the main thread, then answers after the clock would have
    // run out. Blocking waits keep the main thread from handling it: first
    // until the client has sent everything, then past the time-out.
    constexpr auto timeout = std::chrono::milliseconds(1000);
    m_rig->options.timeout = timeout;
    const quint16 port = m_rig->listening();
    QProcess client;
    // After sending, the w step makes the client print ready and wait for go on its stdin.
    startRaw(client, port, {QStringLiteral("s:") + hex(request(paired())), QStringLiteral("w")});
    // Reading stderr lets waitForReadyRead wake on the ready line.
    client.setReadChannel(QProcess::StandardError);
    QByteArray said;
    // waitForReadyRead blocks without running the event loop, so the request, already whole,
    // cannot be handled yet.
    while (!said.contains("ready") && client.waitForReadyRead(30000))
        said += client.readAllStandardError();
    QVERIFY2(said.contains("ready"), said.constData());
    // 1.5 s: 500 ms past the 1 s limit, with the main thread still blocked.
    QThread::msleep((timeout + std::chrono::milliseconds(500)).count());
    client.write("go\n");
    // Only here does the event loop run; a 200 shows the clock stopped once the request was whole,
    // so the late handler still answers.
    const Answer answer = run(client);
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.message, QStringLiteral("Fetched 1"));
}

void TestFetchWire::halfClose()
{
    const quint16 port = m_rig->listening();
    // The h step closes the client's sending side; a whole request sent before it is still
    // answered.
    const Answer complete = raw(port, {QStringLiteral("s:") + hex(request(paired())), QStringLiteral("h")});
    QCOMPARE(complete.message, QStringLiteral("Fetched 1"));
    // chopped(5) drops the last 5 body bytes, so the stream ends short of Content-Length and the
    // reply is 400.
    const Answer cut = raw(port, {QStringLiteral("s:") + hex(request(paired()).chopped(5)), QStringLiteral("h")});
    QCOMPARE(cut.status, 400);
    QCOMPARE(cut.message, QStringLiteral("Incomplete request"));
}

void TestFetchWire::serviceGone()
{
    const QByteArray bytes = request(paired());
    QProcess client;
    startRaw(
        client, m_rig->listening(),
        {QStringLiteral("s:") + hex(bytes.left(20)), QStringLiteral("w"), QStringLiteral("s:") + hex(bytes.mid(20))});
    QVERIFY(waitReady(client));
    // The service is destroyed between the two halves; the rest of the request still gets an
    // answer, 503.
    m_rig->service.reset();
    client.write("go\n");
    const Answer answer = run(client);
    QCOMPARE(answer.status, 503);
    QCOMPARE(answer.message, QStringLiteral("Unavailable"));

    // The same through the handler alone, the service gone with the request
    // still queued for it.
    m_rig->make(false);
    std::optional<std::pair<int, QString>> answered;
    // The handler gets an empty request, and its answer arrives through the lambda.
    m_rig->service->handler()(FetchHTTPRequest{}, [&](int status, const QString &message) {
        answered = {status, message};
    });
    // QTRY_VERIFY spins the event loop until the queued request is answered with 503.
    m_rig->service.reset();
    QTRY_VERIFY(answered.has_value());
    QCOMPARE(answered->first, 503);
}

void TestFetchWire::switchedOffMidRequest()
{
    const QByteArray bytes = request(paired());
    QProcess client;
    startRaw(
        client, m_rig->listening(),
        {QStringLiteral("s:") + hex(bytes.left(20)), QStringLiteral("w"), QStringLiteral("s:") + hex(bytes.mid(20))});
    QVERIFY(waitReady(client));
    // Turned off between the two halves: the source check happens when the request is handled, not
    // when the connection was met, so the reply is 403.
    m_rig->service->setEnabled(false);
    client.write("go\n");
    const Answer answer = run(client);
    QCOMPARE(answer.status, 403);
    QCOMPARE(answer.message, QStringLiteral("Source disabled or invalid payload"));
}

void TestFetchWire::resetPairing()
{
    const quint16 port = m_rig->listening();
    // resetPairing replaces the secret: afterwards the old token gets 401 and the new one 200, and
    // the receiver keeps running through the change.
    m_rig->service->resetPairing();
    const QString fresh = m_rig->service->pairingTokenForCode();
    QCOMPARE(raw(port, {QStringLiteral("s:") + hex(request(paired()))}).status, 401);
    const Answer answer =
        raw(port, {QStringLiteral("s:") + hex(request("Authorization: Bearer " + fresh.toUtf8() + "\r\n"))});
    QCOMPARE(answer.status, 200);
    QVERIFY(m_rig->service->running());
}

void TestFetchWire::curl()
{
    const quint16 port = m_rig->listening();
    const auto post = [&](const QStringList &extra) {
        QProcess curl;
        // -i puts the status line in the output for answerOf; --data-binary @- reads the body from
        // stdin, written and closed below; --noproxy * keeps any proxy setting off the loopback
        // address.
        curl.start(QStringLiteral("curl"), QStringList{"-s", "-i", "--noproxy", "*", "-X", "POST", "-H",
                                                       "Authorization: Bearer " + token, "--data-binary", "@-"} +
                                               extra +
                                               QStringList{QStringLiteral("http://127.0.0.1:%1/fetch").arg(port)});
        // extra.size() tags each body: 0 for the plain post, 2 for each Origin variant, so the
        // plain one is recognised first in the inbox.
        curl.write(payload(QStringLiteral("from curl %1").arg(extra.size())));
        curl.closeWriteChannel();
        return run(curl);
    };
    const Answer plain = post({});
    QCOMPARE(plain.status, 200);
    QCOMPARE(plain.message, QStringLiteral("Fetched 1"));
    QCOMPARE(post({"-H", "Origin: chrome-extension://abc"}).message, QStringLiteral("Fetched 1"));
    QCOMPARE(post({"-H", "Origin: https://evil.example"}).message, QStringLiteral("Forbidden origin"));
    const auto inbox = decodeInbox(readAll(m_rig->inbox()));
    QVERIFY(inbox);
    // Two ideas, from the plain post and the extension origin; the forbidden origin stored
    // nothing.
    QCOMPARE(inbox->size(), 2);
    QCOMPARE(inbox->first().text, QStringLiteral("from curl 0"));
}

void TestFetchWire::idleConnectionsMakeRoomForADelivery()
{
    const quint16 port = m_rig->listening();
    // Connections that never send a request, beyond the bound.
    constexpr std::size_t extra = 20;
    std::vector<Descriptor> idle;
    // maxConnections plus 20 silent sockets, every one of which must connect.
    for (std::size_t i = 0; i < FetchListener::maxConnections + extra; ++i) {
        idle.push_back(connectTo(port));
        QVERIFY(idle.back().valid());
    }
    // Closed by the receiver: the peer reads the end of the stream.
    const auto closed = [](const Descriptor &fd) {
        char byte;
        // MSG_PEEK with MSG_DONTWAIT consumes nothing and never blocks: 0 is end of stream, while
        // an open, silent socket gives -1.
        return ::recv(fd.get(), &byte, 1, MSG_DONTWAIT | MSG_PEEK) == 0;
    };
    // The oldest go first, and only as many as make room.
    QTRY_VERIFY(std::all_of(idle.begin(), idle.begin() + extra, closed));
    QVERIFY(std::none_of(idle.begin() + extra, idle.end(), closed));

    // The delivery needs one more slot: it succeeds, the next oldest idle socket, at index extra,
    // closes to make room, and the newest stays open.
    const Answer delivered = raw(port, {QStringLiteral("s:") + hex(request(paired()))});
    QCOMPARE(delivered.status, 200);
    QCOMPARE(delivered.message, QStringLiteral("Fetched 1"));
    QVERIFY(closed(idle.at(extra)));
    QVERIFY(!closed(idle.back()));
}

// Others on the machine opening connections as fast as they can, never
// sending anything, while a paired sender delivers every 0.3 s: the bound on
// open connections closes the silent ones, never a delivery already sent.
void TestFetchWire::deliveriesThroughAChurnOfConnections()
{
    const quint16 port = m_rig->listening();
    // Every thread started here ends before the test does, passed or failed.
    struct Threads
    {
        // The churn threads' loop condition; the destructor clears it and joins every thread,
        // delivery threads too.
        std::atomic<bool> churning = true;
        std::vector<std::thread> all;
        ~Threads()
        {
            churning = false;
            for (std::thread &t : all)
                t.join();
        }
    } threads;
    std::atomic<qint64> opened = 0;
    for (int t = 0; t < 3; ++t) {
        threads.all.emplace_back([&] {
            // Each churner holds at most 1000 sockets and closes its oldest beyond that, so
            // descriptors stay bounded while it keeps opening new ones.
            std::deque<Descriptor> held;
            while (threads.churning) {
                if (Descriptor fd = connectTo(port); fd.valid()) {
                    held.push_back(std::move(fd));
                    ++opened;
                }
                if (held.size() > 1000)
                    held.pop_front();
            }
        });
    }
    // Deliveries start only after three times the bound has been opened.
    QTRY_VERIFY(opened > 3 * qint64(FetchListener::maxConnections));

    constexpr int deliveries = 10;
    std::vector<Answer> answers(deliveries);
    std::atomic<int> answered = 0;
    for (int i = 0; i < deliveries; ++i) {
        // Thread i waits 300·i ms, 0 to 2.7 s for ten; each writes only its own slot of answers,
        // and answered counts the finished ones.
        threads.all.emplace_back([&, i] {
            // One every 0.3 s, as a sender would.
            std::this_thread::sleep_for(std::chrono::milliseconds(300 * i));
            const Descriptor fd = connectTo(port);
            answers[std::size_t(i)] =
                answerOf(exchange(fd, request(paired(), payload(QStringLiteral("through the churn %1").arg(i)))));
            ++answered;
        });
    }
    // 120 s leaves room for each exchange to wait up to 10 s per recv under load.
    QTRY_VERIFY_WITH_TIMEOUT(answered == deliveries, 120000);
    qInfo("%lld connections opened meanwhile", qlonglong(opened.load()));

    for (int i = 0; i < deliveries; ++i) {
        QCOMPARE(answers[std::size_t(i)].status, 200);
        QCOMPARE(answers[std::size_t(i)].message, QStringLiteral("Fetched 1"));
    }
    const auto inbox = decodeInbox(readAll(m_rig->inbox()));
    QVERIFY(inbox);
    // Each of the ten deliveries is stored once, none lost to the churn.
    QCOMPARE(inbox->size(), deliveries);
}

void TestFetchWire::connectionsMetBeforeTheStopAreAnswered()
{
    // 0 until the report comes, then the port, or -1 when the listener is not ready.
    std::atomic<int> port = 0;
    std::shared_ptr<FetchListener> listener;
    Descriptor late;
    bool first = true;
    // Port 0 lets the system pick a free port, which the report callback passes back.
    listener = FetchListener::start(
        0, std::chrono::seconds(10),
        [&](const FetchHTTPRequest &, FetchRespond respond) {
            // The network thread is busy here while a second connection is
            // completed by the system and the listener is told to stop.
            if (std::exchange(first, false)) {
                late = connectTo(quint16(port.load()));
                // Cancelled while the late connection is already made: it is still expected to get
                // its 200, and new connects are refused after.
                listener->cancel();
            }
            respond(200, QStringLiteral("Answered"));
        },
        [&](const FetchListener::Report &report) { port = report.ready ? report.port : -1; });
    QTRY_VERIFY(port != 0);
    QVERIFY(port > 0);

    const Descriptor early = connectTo(quint16(port.load()));
    QVERIFY(early.valid());
    // No token, yet 200: pairing is not the listener's business, only this handler's answer
    // counts.
    QCOMPARE(answerOf(exchange(early, request({}))).status, 200);
    QVERIFY(late.valid());
    const Answer answer = answerOf(exchange(late, request({})));
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.message, QStringLiteral("Answered"));
    // QTRY because the port may refuse connects only some time after the answers.
    QTRY_VERIFY(!connectTo(quint16(port.load())).valid());
}

void TestFetchWire::noProgramKeepsTheReceiverOpen()
{
    const quint16 port = m_rig->listening();
    const Descriptor open = connectTo(port);
    QVERIFY(open.valid());
    // Started while the receiver listens and holds a connection.
    QProcess program;
    // A child process started while the receiver listens and holds a connection; if it kept the
    // listening socket, connects after the reset would still succeed.
    program.start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
    QVERIFY(program.waitForStarted());
    // Destroying the service must close the port even with a client connection still open.
    m_rig->service.reset();
    QTRY_VERIFY(!connectTo(port).valid());
    program.kill();
    program.waitForFinished();
}

QTEST_GUILESS_MAIN(TestFetchWire)
#include "test_fetchwire.moc"
