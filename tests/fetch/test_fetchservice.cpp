#include "fetchrig.h"

#include "fetch/fetchrules.h"
#include "journal/uuidtext.h"
#include "platform/fileio.h"
#include "testsupport/fakepasteboard.h"
#include "testsupport/folderswap.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>

using namespace kesu;
using testsupport::readAll;
using testsupport::writeAll;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

using Status = CredentialStore::Status;

FetchPayload chat(const QStringList &texts, const QString &role = QStringLiteral("user"))
{
    FetchPayload p;
    p.source = QStringLiteral("chatgpt");
    p.url = QStringLiteral("https://chatgpt.com/c/abc");
    p.title = QStringLiteral("A chat");
    for (const QString &text : texts)
        p.messages.append({role, text});
    return p;
}

QByteArray record(const QString &id, const QString &state)
{
    return QStringLiteral(R"({"id":"%1","source":"chatgpt","sourceURL":"https:\/\/chatgpt.com\/c\/x","title":"t",)"
                          R"("text":"text of %1","capturedAt":1.25,"state":"%2"})")
        .arg(id, state)
        .toUtf8();
}

} // namespace

class TestFetchService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void token_data();
    void token();
    void resetAndCopy();
    void keyringOnlyWhenNeeded();
    void waitingForTheKeyring();
    void newCodeListensOnceStored();
    void silentKeyring_data();
    void silentKeyring();
    void unkeptCodeIsSaid();
    void settings();
    void listener();
    void portTaken();
    void lateReportOfReplacedListener();
    void intake_data();
    void intake();
    void projectOfDelivery();
    void duplicatesAndLastReceived();
    void failedSaveRollsBack();
    void inboxGoesOnlyIntoTheStoresOwnFolder();
    void inboxWriteFollowsNoSwappedFolder();
    void recordsOnDisk();
    void loading_data();
    void loading();
    void accept_data();
    void accept();
    void dismiss();
};

void TestFetchService::token_data()
{
    QTest::addColumn<int>("stored"); // Status
    QTest::addColumn<bool>("declineUnlock");
    QTest::addColumn<bool>("refuseWrites");
    QTest::addColumn<std::optional<QString>>("legacy");
    QTest::addColumn<QString>("token"); // "new": a fresh one
    QTest::addColumn<bool>("written");
    QTest::addColumn<bool>("keyKept");
    QTest::addColumn<QString>("note"); // the store's words when the code changes at the next start

    const auto legacy = std::optional<QString>(QStringLiteral("legacy token, any form"));
    const auto none = std::optional<QString>();
    const QString refused = QStringLiteral("The keyring refused the secret.");
    const QString unreachable = QStringLiteral("The keyring could not be reached.");
    const QString stayedLocked = QStringLiteral("The keyring stayed locked.");
    QTest::newRow("first start") << int(Status::absent) << false << false << none << "new" << true << false
                                 << QString();
    QTest::newRow("first start, store refuses")
        << int(Status::absent) << false << true << none << "new" << true << false << refused;
    QTest::newRow("taken over") << int(Status::absent) << false << false << legacy << *legacy << true << false
                                << QString();
    // The key still holds the code, so it stays the same at the next start.
    QTest::newRow("taken over, store refuses")
        << int(Status::absent) << false << true << legacy << *legacy << true << true << QString();
    QTest::newRow("kept token wins") << int(Status::found) << false << false << legacy << "KEPT" << false << false
                                     << QString();
    QTest::newRow("locked, unlocked") << int(Status::locked) << false << false << legacy << "KEPT" << false << false
                                      << QString();
    // Declining the prompt keeps the stored code for the next start.
    QTest::newRow("locked, declined") << int(Status::locked) << true << false << none << "new" << false << false
                                      << stayedLocked;
    QTest::newRow("locked, declined, key")
        << int(Status::locked) << true << false << legacy << *legacy << false << true << QString();
    QTest::newRow("lookup failed") << int(Status::failed) << false << false << legacy << *legacy << false << true
                                   << QString();
    QTest::newRow("lookup failed, no key")
        << int(Status::failed) << false << false << none << "new" << false << false << unreachable;
}

void TestFetchService::token()
{
    QFETCH(int, stored);
    QFETCH(bool, declineUnlock);
    QFETCH(bool, refuseWrites);
    QFETCH(std::optional<QString>, legacy);
    QFETCH(QString, token);
    QFETCH(bool, written);
    QFETCH(bool, keyKept);
    QFETCH(QString, note);

    FetchRig rig;
    rig.credentials.status = Status(stored);
    rig.credentials.secret = QStringLiteral("KEPT");
    rig.credentials.declineUnlock = declineUnlock;
    rig.credentials.refuseWrites = refuseWrites;
    if (legacy)
        rig.settings.setText(QStringLiteral("fetchPairingToken"), *legacy);
    FetchService &service = rig.make();

    if (token == u"new")
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{64}$")).match(service.pairingTokenForCode()).hasMatch());
    else
        QCOMPARE(service.pairingTokenForCode(), token);
    QCOMPARE(rig.credentials.writes > 0, written);
    QCOMPARE(rig.credentials.unlocks > 0, stored == int(Status::locked));
    if (written && !refuseWrites)
        QCOMPARE(rig.credentials.secret, service.pairingTokenForCode());
    QCOMPARE(rig.settings.contains(QStringLiteral("fetchPairingToken")), keyKept);
    if (note.isEmpty())
        QCOMPARE(service.error(), std::nullopt);
    else
        QCOMPARE(service.error().value_or(QString()),
                 QStringLiteral("The pairing code could not be kept and will change when Kesu starts again: ") + note);
    // Nothing listens on a first start, autostart or not.
    QVERIFY(!service.enabled());
    QVERIFY(service.sources().isEmpty());
    QCOMPARE(listeningSockets(), 0);

    // The token kept in the store survives the next start unchanged.
    if (written && !refuseWrites) {
        const QString first = service.pairingTokenForCode();
        rig.service.reset();
        QCOMPARE(rig.make().pairingTokenForCode(), first);
    }
}

void TestFetchService::resetAndCopy()
{
    FetchRig rig;
    FakePasteboard pasteboard;
    FetchService &service = rig.make();
    service.setPasteboard(&pasteboard);
    const QString old = service.pairingTokenForCode();
    service.copyPairingCode();
    QCOMPARE(pasteboard.text, old);
    service.resetPairing();
    QVERIFY(service.pairingTokenForCode() != old);
    QVERIFY(rig.settle());
    QCOMPARE(rig.credentials.secret, service.pairingTokenForCode());
}

void TestFetchService::keyringOnlyWhenNeeded()
{
    FetchRig rig;
    FakePasteboard pasteboard;
    rig.settings.setText(QStringLiteral("fetchPairingToken"), QStringLiteral("OLD"));
    rig.settings.setTexts(QStringLiteral("fetchSources"), {"chatgpt"});
    FetchService &service = rig.makeUnpaired();
    service.setPasteboard(&pasteboard);
    service.setSource(QStringLiteral("claude"), true);
    service.setEnabled(false);
    QVERIFY(service.receive(chat({"switched off"})) == std::nullopt);
    QCoreApplication::processEvents();
    QCOMPARE(rig.credentials.reads.load(), 0);
    QCOMPARE(rig.credentials.writes.load(), 0);
    QVERIFY(!service.pairingKnown());
    QCOMPARE(rig.settings.text(QStringLiteral("fetchPairingToken")), std::optional<QString>("OLD"));

    // Asking for the code asks the store, once, and copies what it answers.
    service.copyPairingCode();
    service.copyPairingCode();
    QCOMPARE(pasteboard.writes, 0);
    QVERIFY(rig.settle());
    QCOMPARE(rig.credentials.reads.load(), 1);
    QCOMPARE(pasteboard.text, QStringLiteral("OLD"));
    QCOMPARE(pasteboard.writes, 2);
    QVERIFY(!rig.settings.contains(QStringLiteral("fetchPairingToken")));
    QCOMPARE(listeningSockets(), 0);
}

void TestFetchService::waitingForTheKeyring()
{
    QTRY_COMPARE(listeningSockets(), 0);
    FetchRig rig;
    FakePasteboard pasteboard;
    rig.enableAll();
    rig.credentials.status = Status::locked;
    rig.credentials.secret = QStringLiteral("KEPT");
    rig.credentials.holdPrompt = true;
    // Built while the store waits on its unlock prompt: nothing here waits.
    FetchService &service = rig.makeUnpaired();
    service.setPasteboard(&pasteboard);
    QTRY_VERIFY(rig.credentials.held());
    QVERIFY(service.enabled());
    QVERIFY(!service.running());
    QCOMPARE(listeningSockets(), 0);
    QCOMPARE(service.route({QStringLiteral("POST"), QStringLiteral("/fetch"), QStringLiteral("Bearer "), {}, "{}"}),
             std::pair(401, QStringLiteral("Pairing required")));

    // What needs the code waits for it, in the order asked.
    service.copyPairingCode();
    service.resetPairing();
    service.copyPairingCode();
    QCOMPARE(pasteboard.writes, 0);
    service.setEnabled(false);
    service.setEnabled(true);

    rig.credentials.release();
    QTRY_VERIFY(service.running());
    QVERIFY(rig.settle());
    QCOMPARE(rig.credentials.reads.load(), 1);
    QCOMPARE(listeningSockets(), 1);
    QCOMPARE(pasteboard.writes, 2);
    QCOMPARE(pasteboard.text, service.pairingTokenForCode());
    QVERIFY(service.pairingTokenForCode() != u"KEPT");
    QCOMPARE(rig.credentials.secret, service.pairingTokenForCode());
    QCOMPARE(service.error(), std::nullopt);
}

void TestFetchService::newCodeListensOnceStored()
{
    QTRY_COMPARE(listeningSockets(), 0);
    FetchRig rig;
    rig.enableAll();
    rig.credentials.holdPrompt = true;
    FetchService &service = rig.makeUnpaired();
    QTRY_VERIFY(rig.credentials.held());
    QCOMPARE(rig.credentials.writes.load(), 1);
    QVERIFY(!service.pairingKnown());
    QVERIFY(!service.running());
    QCOMPARE(listeningSockets(), 0);

    rig.credentials.release();
    QTRY_VERIFY(service.running());
    QCOMPARE(rig.credentials.secret, service.pairingTokenForCode());
}

void TestFetchService::silentKeyring_data()
{
    QTest::addColumn<std::optional<QString>>("legacy");
    QTest::addColumn<bool>("noted");
    QTest::newRow("no key") << std::optional<QString>() << true;
    // The key still holds a code that outlives this run.
    QTest::newRow("key") << std::optional<QString>(QStringLiteral("LEGACY")) << false;
}

void TestFetchService::silentKeyring()
{
    QFETCH(std::optional<QString>, legacy);
    QFETCH(bool, noted);

    QTRY_COMPARE(listeningSockets(), 0);
    FetchRig rig;
    rig.enableAll();
    if (legacy)
        rig.settings.setText(QStringLiteral("fetchPairingToken"), *legacy);
    rig.options.keyringWait = std::chrono::milliseconds(50);
    rig.credentials.status = Status::found;
    rig.credentials.secret = QStringLiteral("KEPT");
    rig.credentials.holdLookups = true;
    FetchService &service = rig.makeUnpaired();

    // Fetch goes on without the keyring, with a code of this run only.
    QTRY_VERIFY(service.running());
    QVERIFY(rig.credentials.held());
    const QString code = service.pairingTokenForCode();
    if (legacy)
        QCOMPARE(code, *legacy);
    else
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{64}$")).match(code).hasMatch());
    QCOMPARE(service.error(),
             noted ? std::optional<QString>(QStringLiteral("The pairing code could not be kept and will change when "
                                                           "Kesu starts again: The keyring did not answer."))
                   : std::nullopt);

    // A late answer changes no code given out, and the code of this run is
    // never stored over the one the keyring holds.
    rig.credentials.release();
    QTRY_VERIFY(!service.keyringBusy());
    QCOMPARE(service.pairingTokenForCode(), code);
    QCOMPARE(rig.credentials.writes.load(), 0);
    QCOMPARE(rig.credentials.secret, QStringLiteral("KEPT"));
    QCOMPARE(rig.settings.text(QStringLiteral("fetchPairingToken")), legacy);
}

void TestFetchService::unkeptCodeIsSaid()
{
    const QString prefix =
        QStringLiteral("The pairing code could not be kept and will change when Kesu starts again: ");
    FetchRig rig;
    rig.enableAll();
    rig.credentials.status = Status::failed;
    FetchService &service = rig.make();
    QTRY_VERIFY(service.running());
    // The listener's ready report leaves the note in place.
    QCOMPARE(service.error().value_or(QString()), prefix + QStringLiteral("The keyring could not be reached."));
    // The code of this run works all the same.
    const QByteArray body =
        R"({"source":"chatgpt","url":"https://chatgpt.com/c/1","title":"t","messages":[{"role":"user","text":"hello"}]})";
    const FetchHTTPRequest request{QStringLiteral("POST"),
                                   QStringLiteral("/fetch"),
                                   QStringLiteral("Bearer ") + service.pairingTokenForCode(),
                                   {},
                                   body};
    QCOMPARE(service.route(request), std::pair(200, QStringLiteral("Fetched 1")));
    // A save that succeeds clears failures, not the note.
    QCOMPARE(service.error().value_or(QString()), prefix + QStringLiteral("The keyring could not be reached."));

    // A reset the store refuses says so in its words; one it keeps ends the note.
    rig.credentials.refuseWrites = true;
    service.resetPairing();
    QVERIFY(rig.settle());
    QCOMPARE(service.error().value_or(QString()), prefix + QStringLiteral("The keyring refused the secret."));
    rig.credentials.refuseWrites = false;
    service.resetPairing();
    QVERIFY(rig.settle());
    QCOMPARE(service.error(), std::nullopt);
    QCOMPARE(rig.credentials.secret, service.pairingTokenForCode());
}

void TestFetchService::settings()
{
    FetchRig rig;
    rig.settings.setValue(QStringLiteral("fetchSources"), QJsonArray{QStringLiteral("claude"), 3});
    FetchService &service = rig.make(false);
    QVERIFY(service.sources().isEmpty());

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
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0) {
        ::close(fd);
        QSKIP("port 49273 is in use here");
    }
    FetchRig rig;
    rig.options = {};
    rig.enableAll();
    FetchService &service = rig.make();
    QTRY_VERIFY(service.error().has_value());
    QCOMPARE(*service.error(), QStringLiteral("Fetch could not listen locally: Address already in use"));
    QVERIFY(!service.running());
    QVERIFY(service.enabled());

    // Freed, the port is taken up after switching off and on.
    ::close(fd);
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
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    QCOMPARE(::listen(fd, 1), 0);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size);
    FetchRig rig;
    rig.enableAll();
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
    QTRY_VERIFY(!firstReport.replace);
    QCoreApplication::instance()->removeEventFilter(&firstReport);
    // Reports are read in order: once the second is ready, the first was read.
    QTRY_VERIFY(service.running());
    QCOMPARE(service.error(), std::nullopt);
    QCOMPARE(listeningSockets(), 1);
}

void TestFetchService::intake_data()
{
    QTest::addColumn<FetchPayload>("payload");
    QTest::addColumn<int>("added"); // -1: refused

    QTest::newRow("one message") << chat({"hello"}) << 1;
    QTest::newRow("40 messages") << chat(QStringList(40, QStringLiteral("same"))) << 1;
    QTest::newRow("41 messages, all skipped")
        << chat(QStringList(41, QStringLiteral("x")), QStringLiteral("bot")) << -1;
    auto title = chat({"hello"});
    title.title = QString(500, u'e').replace(u'e', QStringLiteral("e\u0301"));
    QTest::newRow("title of 500 characters") << title << 1;
    title.title += u'x';
    QTest::newRow("title of 501 characters") << title << -1;
    auto grok = chat({"hello"});
    grok.source = QStringLiteral("grok");
    grok.url = QStringLiteral("https://grok.com/c/1");
    QTest::newRow("source not allowed") << grok << -1;
    auto badUrl = chat({"hello"});
    badUrl.url = QStringLiteral("https://chatgpt.com/share/1");
    QTest::newRow("bad url") << badUrl << -1;
    auto code = chat({"hello"}, QStringLiteral("report"));
    code.source = QStringLiteral("claude-code");
    code.url = QStringLiteral("file:///home/me/app");
    QTest::newRow("claude-code without project") << code << -1;
    code.projectID = QUuid::createUuid();
    QTest::newRow("claude-code, unknown project") << code << -1;
    QTest::newRow("roles") << FetchPayload{chat({}).source,
                                           chat({}).url,
                                           QStringLiteral("t"),
                                           {{"assistant", "aaa"}, {"User", "bbb"}, {"report", "ccc"}, {"user", "ddd"}},
                                           {},
                                           {}}
                           << 2;
    QTest::newRow("short texts") << chat({" \t ab\n", "a\u0301b\u0301", "👍🏽👍🏽", "abc",
                                          "👍🏽👍🏽👍🏽"})
                                 << 2;
    const QString max = QString(19998, u'x') + QStringLiteral("ä"); // 20000 bytes
    QTest::newRow("text sizes") << chat({"  " + max + "\n", max + u'y'}) << 1;
    QTest::newRow("repeats in one payload") << chat({"hello", " hello ", "hello"}) << 1;
    QTest::newRow("nothing new is still accepted") << chat({}) << 0;
}

void TestFetchService::intake()
{
    QFETCH(FetchPayload, payload);
    QFETCH(int, added);
    FetchRig rig;
    rig.enableAll();
    FetchService &service = rig.make(false);
    const auto result = service.receive(payload);
    QCOMPARE(result.value_or(-1), added);
    QCOMPARE(service.ideas().size(), std::max(added, 0));
    QCOMPARE(QFileInfo::exists(rig.inbox()), added > 0);
    QCOMPARE(service.lastReceived().has_value(), added >= 0);
    QCOMPARE(service.error(), std::nullopt);

    // Switched off, or read-only journal: refused.
    if (added > 0) {
        service.setEnabled(false);
        QCOMPARE(service.receive(chat({"another one"})), std::nullopt);
    }
}

void TestFetchService::projectOfDelivery()
{
    FetchRig rig;
    rig.enableAll();
    const QUuid garden = *rig.store->addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
    rig.store->addProject(QStringLiteral("Garden Shed"), 1, QStringLiteral("leaf"));
    FetchService &service = rig.make(false);

    auto p = chat({"one match"});
    p.projectID = QUuid::createUuid(); // names nothing: ignored for chats
    p.projectName = QStringLiteral("the garden");
    QCOMPARE(service.receive(p), 1);
    QCOMPARE(service.ideas().last().projectID, garden);

    p.messages = {{"user", "two matches"}};
    p.projectName = QStringLiteral("Garden Shed");
    QCOMPARE(service.receive(p), 1);
    QCOMPARE(service.ideas().last().projectID, std::nullopt);

    auto code = chat({"report text"}, QStringLiteral("report"));
    code.source = QStringLiteral("claude-code");
    code.url = QStringLiteral("file://localhost/home/me/./app/");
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
    QCOMPARE(service.receive(chat({"hello"})), 1);
    const QByteArray file = readAll(rig.inbox());
    const auto first = service.lastReceived();
    QSignalSpy ideas(&service, &FetchService::ideasChanged);
    QSignalSpy received(&service, &FetchService::lastReceivedChanged);

    // The same excerpt from the same chat, another query: nothing new.
    auto again = chat({"  hello"});
    again.url += QStringLiteral("?ref=1#m");
    QTRY_VERIFY(dateStampNow() > *first);
    QCOMPARE(service.receive(again), 0);
    QCOMPARE(ideas.count(), 0);
    QCOMPARE(received.count(), 1);
    QVERIFY(*service.lastReceived() > *first);
    QCOMPARE(readAll(rig.inbox()), file);

    // Another role is another excerpt.
    QCOMPARE(service.receive(chat({"hello"}, QStringLiteral("report"))), 1);
    QCOMPARE(ideas.count(), 1);

    // Across starts too: ids of every state count.
    rig.service.reset();
    QCOMPARE(rig.make(false).receive(chat({"hello"})), 0);
}

void TestFetchService::failedSaveRollsBack()
{
    FetchRig rig;
    rig.enableAll();
    FetchService &service = rig.make(false);
    QCOMPARE(service.receive(chat({"kept"})), 1);
    QVERIFY(QFile::remove(rig.inbox()));
    QVERIFY(QDir().mkdir(rig.inbox()));
    QSignalSpy ideas(&service, &FetchService::ideasChanged);
    const auto before = service.lastReceived();

    QCOMPARE(service.receive(chat({"new one", "kept"})), std::nullopt);
    QVERIFY(service.error()->startsWith(QStringLiteral("Could not save fetched ideas: ")));
    QCOMPARE(service.ideas().size(), 1);
    QCOMPARE(ideas.count(), 0);
    QCOMPARE(service.lastReceived(), before);

    // The refused ids were forgotten: the same delivery goes in once it can be saved.
    QVERIFY(QDir().rmdir(rig.inbox()));
    QCOMPARE(service.receive(chat({"new one"})), 1);
    QCOMPARE(service.error(), std::nullopt);
}

void TestFetchService::inboxGoesOnlyIntoTheStoresOwnFolder()
{
    FetchRig rig;
    rig.enableAll();
    FetchService &service = rig.make(false);
    QCOMPARE(service.receive(chat({"kept"})), 1);
    const QByteArray saved = readAll(rig.inbox());
    // A backup put in place of the data folder while Kesu runs.
    const QString aside = rig.dir.path() + QStringLiteral("-moved");
    QVERIFY(QDir().rename(rig.dir.path(), aside));
    QVERIFY(QDir().mkpath(rig.dir.path()));

    // Refused, so the sender keeps it and may try again.
    QCOMPARE(service.receive(chat({"while away"})), std::nullopt);
    QVERIFY2(service.error()->contains(QStringLiteral("was moved or replaced while Kesu was running")),
             qPrintable(*service.error()));
    QVERIFY(!QFileInfo::exists(rig.inbox()));
    QCOMPARE(readAll(aside + QStringLiteral("/fetched-ideas.json")), saved);

    QVERIFY(QDir(rig.dir.path()).removeRecursively());
    QVERIFY(QDir().rename(aside, rig.dir.path()));
    QCOMPARE(service.receive(chat({"while away"})), 1);
    QCOMPARE(service.error(), std::nullopt);
}

// The data folder exchanged with a copy of itself after the folder check,
// just before the inbox's temporary file is made: the inbox still lands in
// the store's own folder, and the copy keeps every byte.
void TestFetchService::inboxWriteFollowsNoSwappedFolder()
{
    FetchRig rig;
    rig.enableAll();
    FetchService &service = rig.make(false);
    QCOMPARE(service.receive(chat({"kept"})), 1);
    const QString decoy = rig.dir.path() + QStringLiteral("-decoy");
    QVERIFY(QDir().mkpath(decoy));
    QVERIFY(writeAll(decoy + QStringLiteral("/fetched-ideas.json"), readAll(rig.inbox()).replace("kept", "kapt")));
    const auto decoyBefore = testsupport::folderContents(decoy);

    bool swapped = false;
    setAtomicWriteHook([&] { swapped = swapped || testsupport::exchangeFolders(rig.dir.path(), decoy); });
    const auto unhook = qScopeGuard([] { setAtomicWriteHook({}); });
    QCOMPARE(service.receive(chat({"during the swap"})), 1);
    QVERIFY(swapped);
    setAtomicWriteHook({});

    QCOMPARE(testsupport::folderContents(rig.dir.path()), decoyBefore);
    QCOMPARE(testsupport::temporariesIn(rig.dir.path()), QStringList());
    QCOMPARE(testsupport::temporariesIn(decoy), QStringList());
    QCOMPARE(decodeInbox(readAll(decoy + QStringLiteral("/fetched-ideas.json")))->size(), 2);
    QVERIFY(testsupport::exchangeFolders(rig.dir.path(), decoy));
}

void TestFetchService::recordsOnDisk()
{
    FetchRig rig;
    rig.enableAll();
    const QUuid project = *rig.store->addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
    FetchService &service = rig.make(false);
    auto p = chat({"\n  some text  \t"});
    p.title = QStringLiteral("  Title as sent ");
    p.projectID = project;
    QCOMPARE(service.receive(p), 1);
    const FetchedIdea idea = service.ideas().first();
    QCOMPARE(idea.text, QStringLiteral("some text"));
    QCOMPARE(idea.title, QStringLiteral("  Title as sent "));
    QCOMPARE(idea.state, QStringLiteral("pending"));
    QCOMPARE(idea.id, FetchRules::id(p.source, QStringLiteral("https://chatgpt.com/c/abc"), idea.text));

    const QByteArray file = readAll(rig.inbox());
    QVERIFY(file.contains(("\"projectID\":\"" + uuidText(project) + "\"").toUtf8()));
    QVERIFY(file.contains(R"("sourceURL":"https:\/\/chatgpt.com\/c\/abc")"));
    const double stored = QJsonDocument::fromJson(file).array().at(0)[QStringLiteral("capturedAt")].toDouble();
    QCOMPARE(stored, idea.capturedAt);
    QVERIFY(stored != std::trunc(stored));
    rig.service.reset();
    QCOMPARE(rig.make(false).ideas().first(), idea);
}

void TestFetchService::loading_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("loaded"); // -1: read-only
    QTest::newRow("empty list") << QByteArray("[]") << 0;
    QTest::newRow("any state word") << "[" + record("a", "pending") + "," + record("b", "snoozed") + "]" << 2;
    QTest::newRow("one record without state")
        << "[" + record("a", "pending") + "," + record("b", "x").replace(",\"state\":\"x\"", "") + "]" << -1;
    QTest::newRow("not JSON") << QByteArray("[{") << -1;
    QTest::newRow("a key named twice")
        << "[" + record("a", "pending").replace(",\"state\":\"pending\"", ",\"state\":\"pending\",\"state\":\"x\"") +
               "]"
        << -1;
}

void TestFetchService::loading()
{
    QFETCH(QByteArray, file);
    QFETCH(int, loaded);
    FetchRig rig;
    rig.enableAll();
    QVERIFY(writeAll(rig.inbox(), file));
    FetchService &service = rig.make();
    if (loaded >= 0) {
        QCOMPARE(service.ideas().size(), loaded);
        QVERIFY(!service.readOnly());
        QTRY_VERIFY(service.running());
        return;
    }
    QVERIFY(service.readOnly());
    QCOMPARE(service.error(), std::optional<QString>(QStringLiteral(
                                  "Fetched ideas could not be loaded. The original file is preserved.")));
    QVERIFY(service.ideas().isEmpty());
    QCOMPARE(service.receive(chat({"hello"})), std::nullopt);
    QVERIFY(!service.persist());
    service.setEnabled(true);
    QCOMPARE(listeningSockets(), 0);
    QVERIFY(!service.running());
    QCOMPARE(readAll(rig.inbox()), file);
}

void TestFetchService::accept_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("entryExists");
    QTest::addColumn<bool>("inboxBlocked");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("entries");
    QTest::addColumn<QString>("memoryState");
    QTest::addColumn<QString>("fileState");
    QTest::newRow("pending") << "pending"
                             << " edited " << false << false << true << 1 << "accepted"
                             << "accepted";
    QTest::newRow("accepted already") << "accepted"
                                      << "x" << false << false << false << 0 << "accepted"
                                      << "accepted";
    QTest::newRow("dismissed") << "dismissed"
                               << "x" << false << false << false << 0 << "dismissed"
                               << "dismissed";
    QTest::newRow("entry exists") << "pending"
                                  << "x" << true << false << true << 1 << "accepted"
                                  << "accepted";
    QTest::newRow("blank text") << "pending"
                                << " \n"
                                << false << false << false << 0 << "pending"
                                << "pending";
    QTest::newRow("inbox save fails") << "pending"
                                      << "kept" << false << true << false << 1 << "accepted"
                                      << "pending";
}

void TestFetchService::accept()
{
    QFETCH(QString, state);
    QFETCH(QString, text);
    QFETCH(bool, entryExists);
    QFETCH(bool, inboxBlocked);
    QFETCH(bool, result);
    QFETCH(int, entries);
    QFETCH(QString, memoryState);
    QFETCH(QString, fileState);

    FetchRig rig;
    QVERIFY(writeAll(rig.inbox(), "[" + record("a", state) + "]"));
    const QUuid project = *rig.store->addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
    if (entryExists)
        QVERIFY(rig.store->add(QStringLiteral("kept before"), Kind::note, 1, {}, {}, {}, {}, QStringLiteral("a")));
    FetchService &service = rig.make(false);
    const FetchedIdea idea = service.ideas().first();
    const QString bytes = QString::fromUtf8(readAll(rig.inbox()));
    if (inboxBlocked) {
        QVERIFY(QFile::remove(rig.inbox()));
        QVERIFY(QDir().mkdir(rig.inbox()));
    }

    QCOMPARE(service.accept(idea, text, Kind::idea, project), result);
    QCOMPARE(rig.store->entries().size(), entries);
    QCOMPARE(service.ideas().first().state, memoryState);
    if (inboxBlocked) {
        QVERIFY(service.error()->startsWith(QStringLiteral("Could not save fetched ideas: ")));
        QVERIFY(QDir().rmdir(rig.inbox()));
        QVERIFY(writeAll(rig.inbox(), bytes.toUtf8()));
    }
    const auto onDisk = decodeInbox(readAll(rig.inbox()));
    QCOMPARE(onDisk->first().state, fileState);
    if (entries == 1 && !entryExists) {
        const Entry &entry = rig.store->entries().first();
        QCOMPARE(entry.text, text.trimmed());
        QCOMPARE(entry.kind, Kind::idea);
        QCOMPARE(entry.projectID, project);
        QCOMPARE(entry.link, std::optional<QString>(idea.sourceURL));
        QCOMPARE(entry.fetchID, std::optional<QString>(QStringLiteral("a")));
    }
    // A record accepted in memory is never kept a second time.
    QVERIFY(!service.accept(idea, QStringLiteral("again"), Kind::note, std::nullopt) || memoryState == u"pending");
}

void TestFetchService::dismiss()
{
    FetchRig rig;
    QVERIFY(writeAll(rig.inbox(), "[" + record("a", "pending") + "," + record("b", "accepted") + "]"));
    FetchService &service = rig.make(false);
    const FetchedIdea a = service.ideas().at(0);
    const FetchedIdea b = service.ideas().at(1);

    // Unknown id: nothing written.
    const QByteArray before = readAll(rig.inbox());
    FetchedIdea stranger = a;
    stranger.id = QStringLiteral("zz");
    service.dismiss(stranger);
    QCOMPARE(readAll(rig.inbox()), before);

    // A failed save puts the state back and says why.
    QVERIFY(QFile::remove(rig.inbox()));
    QVERIFY(QDir().mkdir(rig.inbox()));
    service.dismiss(b);
    QCOMPARE(service.ideas().at(1).state, QStringLiteral("accepted"));
    QVERIFY(service.error()->startsWith(QStringLiteral("Could not save fetched ideas: ")));

    // A good save clears the error; any state may be dismissed.
    QVERIFY(QDir().rmdir(rig.inbox()));
    service.dismiss(b);
    QCOMPARE(service.error(), std::nullopt);
    service.dismiss(a);
    const auto onDisk = decodeInbox(readAll(rig.inbox()));
    QCOMPARE(onDisk->at(0).state, QStringLiteral("dismissed"));
    QCOMPARE(onDisk->at(1).state, QStringLiteral("dismissed"));
}

QTEST_GUILESS_MAIN(TestFetchService)
#include "test_fetchservice.moc"
