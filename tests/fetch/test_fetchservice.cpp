// The service: its settings, the receiver, routing and intake.
#include "fetchrig.h"

#include "platform/fileio.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <arpa/inet.h>
#include <netinet/in.h>

using namespace kesu;
using testsupport::readAll;

class TestFetchService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void settings();
    void listener();
    void portTaken();
    void lateReportOfReplacedListener();
    void intake_data();
    void intake();
    void projectOfDelivery();
    void duplicatesAndLastReceived();
};

void TestFetchService::settings()
{
    // Stores a fetchSources list holding one string and one number before the service is made.
    FetchRig rig;
    rig.settings.setValue(QStringLiteral("fetchSources"), QJsonArray{QStringLiteral("claude"), 3});
    FetchService &service = rig.make(false);
    // A stored list with a non-string entry is ignored whole, so claude is not picked up from it
    // either.
    QVERIFY(service.sources().isEmpty());

    // Each of the three setSource calls changes the set and emits once, and the stored list
    // follows them, leaving only grok.
    QSignalSpy changes(&service, &FetchService::sourcesChanged);
    service.setSource(QStringLiteral("claude"), true);
    service.setSource(QStringLiteral("grok"), true);
    service.setSource(QStringLiteral("claude"), false);
    QCOMPARE(changes.count(), 3);
    QCOMPARE(rig.settings.texts(QStringLiteral("fetchSources")), std::optional<QStringList>(QStringList{"grok"}));
    service.setEnabled(true);
    QCOMPARE(rig.settings.flag(QStringLiteral("fetchEnabled")), std::optional<bool>(true));

    // What was stored is read at the next start; autostart off keeps it quiet.
    rig.service.reset();
    FetchService &again = rig.make(false);
    QVERIFY(again.enabled());
    QCOMPARE(again.sources(), QStringList{"grok"});
    QVERIFY(!again.running());
}

void TestFetchService::listener()
{
    // A listener an earlier test stopped closes on the network thread, a
    // little after its service has gone.
    QTRY_COMPARE(listeningSockets(), 0);
    FetchRig rig;
    rig.enableAll();
    FetchService &service = rig.make(false);
    QSignalSpy running(&service, &FetchService::runningChanged);
    service.setEnabled(true);
    // A second setEnabled(true) while already enabled must not start another listener or emit
    // runningChanged again, as the counts below check.
    service.setEnabled(true);
    QTRY_VERIFY(service.running());
    QVERIFY(service.port() != 0);
    QCOMPARE(listeningSockets(), 1);
    QCOMPARE(running.count(), 1);

    service.setEnabled(false);
    QVERIFY(!service.running()); // at once, before the listener is gone
    QCOMPARE(service.error(), std::nullopt);
    QTRY_COMPARE(listeningSockets(), 0);
    service.setEnabled(true);
    QTRY_VERIFY(service.running());
    QCOMPARE(listeningSockets(), 1);
    // Destroying a running service also closes its listener.
    rig.service.reset();
    QTRY_COMPARE(listeningSockets(), 0);
}

void TestFetchService::portTaken()
{
    // The real port, held by someone else.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(49273);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // If another process already holds the port, the clash cannot be staged, so the test skips.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0) {
        ::close(fd);
        QSKIP("port 49273 is in use here");
    }
    FetchRig rig;
    // With the rig's options cleared, the service uses its default port. The port check at the end
    // confirms this is the port bound above.
    rig.options = {};
    rig.enableAll();
    FetchService &service = rig.make();
    // The failure arrives asynchronously as error text ending with the system message. enabled
    // stays true, so a later retry is possible.
    QTRY_VERIFY(service.error().has_value());
    QCOMPARE(*service.error(), QStringLiteral("Fetch could not listen locally: Address already in use"));
    QVERIFY(!service.running());
    QVERIFY(service.enabled());

    // Freed, the port is taken up after switching off and on.
    ::close(fd);
    // Switching off and on starts a new attempt, and the error clears once listening succeeds.
    service.setEnabled(false);
    service.setEnabled(true);
    QTRY_VERIFY(service.running());
    QCOMPARE(service.port(), quint16(49273));
    QCOMPARE(service.error(), std::nullopt);
}

void TestFetchService::lateReportOfReplacedListener()
{
    // The first listener fails on a taken port; when its report is read a
    // second one has replaced it, and must be left alone.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // Binding to port 0 lets the system choose a free port, which getsockname then reads back, so
    // the clash needs no fixed number.
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    QCOMPARE(::listen(fd, 1), 0);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size);
    FetchRig rig;
    rig.enableAll();
    // The service is pointed at the taken port, so its first listener is sure to fail.
    rig.options.port = ntohs(address.sin_port);
    FetchService &service = rig.make(false);

    // The listener's report comes to the main thread as a call posted to the
    // application. The first one is caught as it is about to be read: the
    // port is freed and a second listener replaces the first right then, so
    // the failure is read only after the second listener exists.
    struct FirstReport : QObject
    {
        std::function<void()> replace;
        bool eventFilter(QObject *, QEvent *event) override
        {
            // std::exchange clears replace before calling it, so the swap runs once even though it
            // causes further meta calls. Returning false lets the report still be delivered.
            if (event->type() == QEvent::MetaCall && replace)
                std::exchange(replace, nullptr)();
            return false;
        }
    } firstReport;
    firstReport.replace = [&] {
        ::close(fd);
        service.setEnabled(false);
        service.setEnabled(true);
    };
    QCoreApplication::instance()->installEventFilter(&firstReport);
    service.setEnabled(true);
    // Waits until the filter has fired, then removes it so that later reports pass untouched.
    QTRY_VERIFY(!firstReport.replace);
    QCoreApplication::instance()->removeEventFilter(&firstReport);
    // Reports are read in order: once the second is ready, the first was read.
    QTRY_VERIFY(service.running());
    // The stale failure of the first listener must neither set an error nor stop the second
    // listener.
    QCOMPARE(service.error(), std::nullopt);
    QCOMPARE(listeningSockets(), 1);
}

void TestFetchService::intake_data()
{
    QTest::addColumn<FetchPayload>("payload");
    QTest::addColumn<int>("added"); // -1: refused

    QTest::newRow("one message") << chatDelivery({"hello"}) << 1;
    // Forty identical messages collapse to one idea.
    QTest::newRow("40 messages") << chatDelivery(QStringList(40, QStringLiteral("same"))) << 1;
    // The bot role would skip every message anyway, so the refusal comes from the count of 41
    // alone; having nothing to add gives 0, not -1.
    QTest::newRow("41 messages, all skipped")
        << chatDelivery(QStringList(41, QStringLiteral("x")), QStringLiteral("bot")) << -1;
    auto title = chatDelivery({"hello"});
    // Each e gets a combining acute accent, making 1000 UTF-16 units but 500 characters, so the
    // limit counts user-perceived characters. Adding x makes 501, which is refused.
    title.title = QString(500, u'e').replace(u'e', QStringLiteral("e\u0301"));
    QTest::newRow("title of 500 characters") << title << 1;
    title.title += u'x';
    QTest::newRow("title of 501 characters") << title << -1;
    auto grok = chatDelivery({"hello"});
    grok.source = QStringLiteral("grok");
    grok.url = QStringLiteral("https://grok.com/c/1");
    // A valid grok URL is still refused, because grok is not among the allowed sources here.
    QTest::newRow("source not allowed") << grok << -1;
    auto badUrl = chatDelivery({"hello"});
    badUrl.url = QStringLiteral("https://chatgpt.com/share/1");
    QTest::newRow("bad url") << badUrl << -1;
    auto code = chatDelivery({"hello"}, QStringLiteral("report"));
    code.source = QStringLiteral("claude-code");
    code.url = QStringLiteral("file:///home/me/app");
    // claude-code needs a projectID naming an existing project; having none, or a fresh random
    // UUID, refuses the delivery.
    QTest::newRow("claude-code without project") << code << -1;
    code.projectID = QUuid::createUuid();
    QTest::newRow("claude-code, unknown project") << code << -1;
    // Only exact user and report roles are kept. assistant and User are skipped, which leaves 2.
    QTest::newRow("roles") << FetchPayload{chatDelivery({}).source,
                                           chatDelivery({}).url,
                                           QStringLiteral("t"),
                                           {{"assistant", "aaa"}, {"User", "bbb"}, {"report", "ccc"}, {"user", "ddd"}},
                                           {},
                                           {}}
                           << 2;
    // After trimming, ab and each two-grapheme text are too short and are skipped, while abc and
    // the three thumbs, at three characters each, are kept.
    QTest::newRow("short texts") << chatDelivery({" \t ab\n", "a\u0301b\u0301", "👍🏽👍🏽", "abc",
                                          "👍🏽👍🏽👍🏽"})
                                 << 2;
    // 19998 ASCII bytes plus two bytes for ä make exactly 20000 UTF-8 bytes. The first text trims
    // to that size and is kept; the second is one byte over and is skipped.
    const QString max = QString(19998, u'x') + QStringLiteral("ä"); // 20000 bytes
    QTest::newRow("text sizes") << chatDelivery({"  " + max + "\n", max + u'y'}) << 1;
    // Texts are trimmed before ids are compared, so hello and padded hello become one idea.
    QTest::newRow("repeats in one payload") << chatDelivery({"hello", " hello ", "hello"}) << 1;
    // An empty delivery is accepted with 0 added. It still sets lastReceived but writes no inbox
    // file.
    QTest::newRow("nothing new is still accepted") << chatDelivery({}) << 0;
}

void TestFetchService::intake()
{
    QFETCH(FetchPayload, payload);
    QFETCH(int, added);
    FetchRig rig;
    rig.enableAll();
    FetchService &service = rig.make(false);
    const auto result = service.receive(payload);
    // receive returns the number added, or no value when the delivery is refused, which is written
    // as -1 here.
    QCOMPARE(result.value_or(-1), added);
    QCOMPARE(service.ideas().size(), std::max(added, 0));
    QCOMPARE(QFileInfo::exists(rig.inbox()), added > 0);
    QCOMPARE(service.lastReceived().has_value(), added >= 0);
    QCOMPARE(service.error(), std::nullopt);

    // Switched off, or read-only journal: refused.
    if (added > 0) {
        service.setEnabled(false);
        QCOMPARE(service.receive(chatDelivery({"another one"})), std::nullopt);
    }
}

void TestFetchService::projectOfDelivery()
{
    FetchRig rig;
    rig.enableAll();
    const QUuid garden = *rig.store->addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
    rig.store->addProject(QStringLiteral("Garden Shed"), 1, QStringLiteral("leaf"));
    FetchService &service = rig.make(false);

    auto p = chatDelivery({"one match"});
    p.projectID = QUuid::createUuid(); // names nothing: ignored for chats
    // the garden is taken to name only Garden, so that project is assigned.
    p.projectName = QStringLiteral("the garden");
    QCOMPARE(service.receive(p), 1);
    QCOMPARE(service.ideas().last().projectID, garden);

    p.messages = {{"user", "two matches"}};
    // Garden Shed fits both projects, and with two candidates no project is set.
    p.projectName = QStringLiteral("Garden Shed");
    QCOMPARE(service.receive(p), 1);
    QCOMPARE(service.ideas().last().projectID, std::nullopt);

    auto code = chatDelivery({"report text"}, QStringLiteral("report"));
    code.source = QStringLiteral("claude-code");
    code.url = QStringLiteral("file://localhost/home/me/./app/");
    // For claude-code the projectID decides the project and projectName is ignored; the URL is
    // kept in normalised form.
    code.projectID = garden;
    code.projectName = QStringLiteral("Garden Shed");
    QCOMPARE(service.receive(code), 1);
    QCOMPARE(service.ideas().last().projectID, garden);
    QCOMPARE(service.ideas().last().sourceURL, QStringLiteral("file:///home/me/app/"));
    QCOMPARE(service.ideas().last().role, std::optional<QString>(QStringLiteral("report")));
}

void TestFetchService::duplicatesAndLastReceived()
{
    FetchRig rig;
    rig.enableAll();
    FetchService &service = rig.make(false);
    QCOMPARE(service.receive(chatDelivery({"hello"})), 1);
    const QByteArray file = readAll(rig.inbox());
    const auto first = service.lastReceived();
    QSignalSpy ideas(&service, &FetchService::ideasChanged);
    QSignalSpy received(&service, &FetchService::lastReceivedChanged);

    // The same excerpt from the same chat, another query: nothing new.
    auto again = chatDelivery({"  hello"});
    // The leading spaces are trimmed and the query and fragment dropped, so this delivery has the
    // same id as the first one.
    again.url += QStringLiteral("?ref=1#m");
    // Waits until the clock passes the first stamp, so the later lastReceived can be strictly
    // greater.
    QTRY_VERIFY(dateStampNow() > *first);
    QCOMPARE(service.receive(again), 0);
    QCOMPARE(ideas.count(), 0);
    // Even with nothing added, the receipt updates lastReceived and emits its signal once, while
    // the ideas and the inbox bytes stay untouched.
    QCOMPARE(received.count(), 1);
    QVERIFY(*service.lastReceived() > *first);
    QCOMPARE(readAll(rig.inbox()), file);

    // Another role is another excerpt.
    QCOMPARE(service.receive(chatDelivery({"hello"}, QStringLiteral("report"))), 1);
    QCOMPARE(ideas.count(), 1);

    // Across starts too: ids of every state count.
    rig.service.reset();
    // A new service reads the stored ids when it starts, so the repeat is still recognised.
    QCOMPARE(rig.make(false).receive(chatDelivery({"hello"})), 0);
}

QTEST_GUILESS_MAIN(TestFetchService)
#include "test_fetchservice.moc"
