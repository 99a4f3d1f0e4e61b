#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

// Deliveries to a running Kesu's Fetch receiver on its real port, by curl, as
// a paired sender makes them: one message of a Claude chat each.
namespace testsupport {

inline const QByteArray fetchedOne = R"({"message":"Fetched 1"})";

// The answer of the receiver to one delivery; empty when nothing listens.
inline QByteArray deliverToFetch(const QString &code, const QString &text)
{
    QProcess curl;
    QSignalSpy done(&curl, &QProcess::finished);
    const QJsonObject payload{{"source", "claude"},
                              {"url", "https://claude.ai/chat/e2e"},
                              {"title", "E2E"},
                              {"messages", QJsonArray{QJsonObject{{"role", "user"}, {"text", text}}}}};
    curl.start(QStringLiteral("curl"),
               {"-s", "--noproxy", "*", "-X", "POST", "-H", "Authorization: Bearer " + code, "--data-binary",
                QString::fromUtf8(QJsonDocument(payload).toJson()), "http://127.0.0.1:49273/fetch"});
    // Nothing listening ends curl at once; a receiver that took the request
    // answers it, however long a loaded machine takes: asking again meanwhile
    // would deliver the same excerpt twice.
    if (curl.state() != QProcess::NotRunning)
        done.wait(60000);
    return curl.readAllStandardOutput();
}

// The first answer once the receiver listens; empty when it never does.
inline QByteArray deliverOnceListening(const QString &code, const QString &text, int timeout = 20000)
{
    QByteArray answer;
    const bool answered = QTest::qWaitFor(
        [&] {
            answer = deliverToFetch(code, text);
            return !answer.isEmpty();
        },
        timeout);
    return answered ? answer : QByteArray();
}

} // namespace testsupport
