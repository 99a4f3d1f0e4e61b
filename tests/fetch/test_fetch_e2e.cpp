#include "testsupport/fetchdelivery.h"
#include "testsupport/keyringdaemon.h"
#include "testsupport/tempfolder.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTest>

#include <csignal>
#include <memory>

using testsupport::deliverOnceListening;
using testsupport::fetchedOne;

namespace {

const QString pairedCode = QStringLiteral("paired-before-0123456789");

QString configPath()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Kesu/settings.json");
}

QJsonObject settings()
{
    return QJsonDocument::fromJson(testsupport::readAll(configPath())).object();
}

const QByteArray refused = R"({"message":"Pairing required"})";

} // namespace

// The real program on a private session bus with a real keyring
// (tests/run-with-keyring.sh sets HOME and the XDG folders), Fetch switched
// on in settings.json with a token from an older version, and deliveries by
// curl to the real port. Run once without a display, and once on one where
// the test answers the keyring's unlock prompt.
class TestFetchEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void curlDeliveryReachesTheInbox();
    void lockedKeyringKeepsTheCode();
    void stoppedKeyringLeavesTheCode();

private:
    // Starts Kesu with Fetch on; the code of an older version is in its
    // settings for as long as the keyring has not taken it over.
    void startKesu();
    void stopKesu();
    // Runs Kesu until the keyring has taken the old code over.
    void pairedWithTheKeyring();

    std::unique_ptr<QProcess> m_kesu;
    int m_deliveries = 0;
    QString nextText() { return QStringLiteral("delivery %1").arg(++m_deliveries); }
};

void TestFetchEndToEnd::init()
{
    const bool prompts = QTest::currentTestFunction() == QByteArrayView("lockedKeyringKeepsTheCode");
    if (prompts == qEnvironmentVariable("DISPLAY").isEmpty())
        QSKIP("runs in the other of this test's settings");
    QVERIFY(!qEnvironmentVariable("XDG_CONFIG_HOME").isEmpty());
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 49273))
        QSKIP("port 49273 is in use here");
}

void TestFetchEndToEnd::cleanup()
{
    stopKesu();
}

void TestFetchEndToEnd::startKesu()
{
    QJsonObject values = QFile::exists(configPath()) ? settings() : QJsonObject{{"fetchPairingToken", pairedCode}};
    values.insert(QStringLiteral("fetchEnabled"), true);
    values.insert(QStringLiteral("fetchSources"), QJsonArray{"claude"});
    QVERIFY(testsupport::writeAll(configPath(), QJsonDocument(values).toJson()));

    m_kesu = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_kesu->setProcessEnvironment(env);
    m_kesu->setProcessChannelMode(QProcess::ForwardedChannels);
    m_kesu->start(QStringLiteral(KESU_BINARY), {});
    QVERIFY(m_kesu->waitForStarted());
}

void TestFetchEndToEnd::stopKesu()
{
    if (!m_kesu)
        return;
    m_kesu->terminate();
    QVERIFY(m_kesu->waitForFinished(10000));
    m_kesu.reset();
}

void TestFetchEndToEnd::pairedWithTheKeyring()
{
    startKesu();
    QCOMPARE(deliverOnceListening(pairedCode, nextText()), fetchedOne);
    QVERIFY(QTest::qWaitFor([] { return !settings().contains(QStringLiteral("fetchPairingToken")); }, 10000));
    stopKesu();
}

void TestFetchEndToEnd::curlDeliveryReachesTheInbox()
{
    const QString inbox = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Solvane/fetched-ideas.json");
    startKesu();
    QCOMPARE(deliverOnceListening(pairedCode, QStringLiteral("delivered end to end")), fetchedOne);

    const QJsonArray ideas = QJsonDocument::fromJson(testsupport::readAll(inbox)).array();
    QCOMPARE(ideas.size(), 1);
    QCOMPARE(ideas.at(0)[QStringLiteral("text")].toString(), QStringLiteral("delivered end to end"));
    QCOMPARE(ideas.at(0)[QStringLiteral("state")].toString(), QStringLiteral("pending"));
    // The keyring takes the token over on a thread of its own, and the plain
    // copy goes once it has.
    QVERIFY(QTest::qWaitFor([] { return !settings().contains(QStringLiteral("fetchPairingToken")); }, 10000));
    QVERIFY(settings().value(QStringLiteral("fetchEnabled")).toBool());
}

// A keyring left locked at login, opened through its prompt: the code
// paired senders hold works on, and nothing listens with another meanwhile.
void TestFetchEndToEnd::lockedKeyringKeepsTheCode()
{
    pairedWithTheKeyring();
    QVERIFY(testsupport::restartKeyringLocked());

    startKesu();
    QElapsedTimer clock;
    clock.start();
    QVERIFY(QTest::qWaitFor(
        [&] {
            return !testsupport::runXdotool({"search", "--onlyvisible", "--class", "gcr-prompter"}).isEmpty();
        },
        20000));
    QCOMPARE(testsupport::deliverToFetch(pairedCode, nextText()), QByteArray());
    QVERIFY(testsupport::answerUnlockPrompt(testsupport::keyringPassword, QStringLiteral("Return")));
    QCOMPARE(deliverOnceListening(pairedCode, nextText()), fetchedOne);
    qInfo("listening with the kept code %lld ms after start", qlonglong(clock.elapsed()));
    stopKesu();

    // And at every later start.
    startKesu();
    QCOMPARE(deliverOnceListening(pairedCode, nextText()), fetchedOne);
}

// A keyring daemon that never answers (stopped): Fetch listens after a short
// wait with a code of this run only, and the kept code is left alone.
void TestFetchEndToEnd::stoppedKeyringLeavesTheCode()
{
    pairedWithTheKeyring();
    const pid_t daemon = testsupport::keyringDaemonPid();
    QVERIFY(daemon > 0);
    QCOMPARE(::kill(daemon, SIGSTOP), 0);
    struct Resume
    {
        pid_t pid;
        ~Resume() { ::kill(pid, SIGCONT); }
    } resume{daemon};

    startKesu();
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(deliverOnceListening(pairedCode, nextText(), 30000), refused);
    qInfo("listening with a code of this run %lld ms after start", qlonglong(clock.elapsed()));
    stopKesu();

    ::kill(daemon, SIGCONT);
    startKesu();
    QCOMPARE(deliverOnceListening(pairedCode, nextText()), fetchedOne);
}

QTEST_GUILESS_MAIN(TestFetchEndToEnd)
#include "test_fetch_e2e.moc"
