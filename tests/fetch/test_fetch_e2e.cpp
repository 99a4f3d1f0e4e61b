#include "testsupport/tempfolder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

// The real program on a private session bus with an unlocked keyring
// (tests/run-with-keyring.sh sets HOME and the XDG folders): Fetch switched
// on in settings.json with a token from an older version, and a delivery by
// curl to the real port.
class TestFetchEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void curlDeliveryReachesTheInbox();
};

void TestFetchEndToEnd::curlDeliveryReachesTheInbox()
{
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 49273))
            QSKIP("port 49273 is in use here");
    }
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Kesu/settings.json");
    const QString inbox = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Solvane/fetched-ideas.json");
    QVERIFY(!qEnvironmentVariable("XDG_CONFIG_HOME").isEmpty());
    const QString token = QStringLiteral("paired-before-0123456789");
    QVERIFY(testsupport::writeAll(config, QJsonDocument(QJsonObject{{"fetchEnabled", true},
                                                                    {"fetchSources", QJsonArray{"claude"}},
                                                                    {"fetchPairingToken", token}})
                                              .toJson()));

    QProcess kesu;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    kesu.setProcessEnvironment(env);
    kesu.setProcessChannelMode(QProcess::ForwardedChannels);
    kesu.start(QStringLiteral(KESU_BINARY), {});
    QVERIFY(kesu.waitForStarted());

    const auto deliver = [&] {
        QProcess curl;
        QSignalSpy done(&curl, &QProcess::finished);
        curl.start(QStringLiteral("curl"),
                   {"-s", "--noproxy", "*", "-X", "POST", "-H", "Authorization: Bearer " + token, "--data-binary",
                    R"({"source":"claude","url":"https://claude.ai/chat/e2e","title":"E2E",)"
                    R"("messages":[{"role":"user","text":"delivered end to end"}]})",
                    "http://127.0.0.1:49273/fetch"});
        done.wait(10000);
        return curl.readAllStandardOutput();
    };
    QByteArray answer;
    QVERIFY(QTest::qWaitFor(
        [&] {
            answer = deliver();
            return !answer.isEmpty();
        },
        20000));
    QCOMPARE(answer, QByteArray(R"({"message":"Fetched 1"})"));

    const QJsonArray ideas = QJsonDocument::fromJson(testsupport::readAll(inbox)).array();
    QCOMPARE(ideas.size(), 1);
    QCOMPARE(ideas.at(0)[QStringLiteral("text")].toString(), QStringLiteral("delivered end to end"));
    QCOMPARE(ideas.at(0)[QStringLiteral("state")].toString(), QStringLiteral("pending"));
    // The keyring takes the token over on a thread of its own, and the plain
    // copy goes once it has: a delivery may come first.
    QJsonObject settings;
    QVERIFY(QTest::qWaitFor(
        [&] {
            settings = QJsonDocument::fromJson(testsupport::readAll(config)).object();
            return !settings.contains(QStringLiteral("fetchPairingToken"));
        },
        10000));
    QVERIFY(settings.value(QStringLiteral("fetchEnabled")).toBool());

    kesu.terminate();
    QVERIFY(kesu.waitForFinished(10000));
}

QTEST_GUILESS_MAIN(TestFetchEndToEnd)
#include "test_fetch_e2e.moc"
