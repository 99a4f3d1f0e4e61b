// The Fetch receiver under load, run by bench/fetch-load.sh and
// bench/fetch-robustness.py:
//   kesu_fetchbench serve [timeout-ms]  listens on a free port (prints "port N"),
//                                       with Fetch on and the token "bench"
//   kesu_fetchbench inbox               times a delivery into an inbox of
//                                       10,000 records, and its load
#include "fetch/fetchservice.h"
#include "journal/store.h"
#include "platform/credentialstore.h"
#include "platform/settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace kesu;

namespace {

void prepare(Settings &settings, FakeCredentialStore &credentials)
{
    settings.setFlag(QStringLiteral("fetchEnabled"), true);
    settings.setTexts(QStringLiteral("fetchSources"), {QStringLiteral("chatgpt")});
    credentials.status = CredentialStore::Status::found;
    credentials.secret = QStringLiteral("bench");
}

int serve(int timeoutMs)
{
    QTemporaryDir dir;
    Store store(dir.path());
    Settings settings;
    FakeCredentialStore credentials;
    prepare(settings, credentials);
    FetchService service(store, settings, credentials, true, {0, std::chrono::milliseconds(timeoutMs)});
    QObject::connect(&service, &FetchService::runningChanged, [&] {
        if (service.running()) {
            std::printf("port %u\n", unsigned(service.port()));
            std::fflush(stdout);
        }
    });
    QObject::connect(&service, &FetchService::errorChanged, [&] {
        std::fprintf(stderr, "%s\n", qPrintable(service.error().value_or(QString())));
        QCoreApplication::exit(1);
    });
    return QCoreApplication::exec();
}

int inbox()
{
    QTemporaryDir dir;
    Store store(dir.path());
    Settings settings;
    FakeCredentialStore credentials;
    prepare(settings, credentials);
    QList<FetchedIdea> ideas;
    for (int i = 0; i < 10000; ++i) {
        FetchedIdea idea;
        idea.id = QString::number(i).rightJustified(64, u'0');
        idea.source = QStringLiteral("chatgpt");
        idea.sourceURL = QStringLiteral("https://chatgpt.com/c/%1").arg(i / 10);
        idea.title = QStringLiteral("A conversation worth a title %1").arg(i);
        idea.text = QStringLiteral("An excerpt of a few sentences that someone wanted to keep. ").repeated(8);
        idea.capturedAt = 787000000.25 + i;
        idea.role = QStringLiteral("user");
        ideas.append(idea);
    }
    QFile file(dir.path() + QStringLiteral("/fetched-ideas.json"));
    if (!file.open(QIODevice::WriteOnly) || file.write(*encodeInbox(ideas)) < 0)
        return 1;
    file.close();
    std::printf("inbox of 10,000 records: %.1f MB\n", double(file.size()) / 1e6);

    QElapsedTimer clock;
    clock.start();
    FetchService service(store, settings, credentials, false);
    std::printf("load: %lld ms (%lld records)\n", clock.elapsed(), qint64(service.ideas().size()));

    FetchPayload payload;
    payload.source = QStringLiteral("chatgpt");
    payload.url = QStringLiteral("https://chatgpt.com/c/new");
    payload.title = QStringLiteral("New");
    for (int i = 0; i < 40; ++i)
        payload.messages.append({QStringLiteral("user"), QStringLiteral("A new message number %1").arg(i)});
    clock.restart();
    const auto added = service.receive(payload);
    std::printf("delivery of 40 messages into 10,000 records: %lld ms (added %d)\n", clock.elapsed(),
                added.value_or(-1));
    payload.url = QStringLiteral("https://chatgpt.com/c/again");
    payload.messages = {{QStringLiteral("user"), QStringLiteral("one more")}};
    clock.restart();
    service.receive(payload);
    std::printf("delivery of 1 message: %lld ms\n", clock.elapsed());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == u"serve")
        return serve(args.size() > 2 ? args.at(2).toInt() : 10000);
    if (args.value(1) == u"inbox")
        return inbox();
    std::fprintf(stderr, "usage: kesu_fetchbench serve [timeout-ms] | inbox\n");
    return 2;
}
