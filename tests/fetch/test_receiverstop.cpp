// The end of the program: the receiver's thread stops, with a request still
// unanswered, and whatever is left of the receiver afterwards is harmless.
// A program of its own, as nothing in it receives again afterwards.
#include "fetch/fetchreceiver.h"
#include "platform/fileio.h"
#include "testsupport/tempfolder.h"

#include <QDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

using namespace kesu;

namespace {

// The names of this process's threads.
QStringList threadNames()
{
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        names.append(
            QString::fromLatin1(testsupport::readAll(tasks.filePath(task) + QStringLiteral("/comm"))).trimmed());
    return names;
}

} // namespace

class TestReceiverStop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stopsWithARequestUnanswered();
};

void TestReceiverStop::stopsWithARequestUnanswered()
{
    std::atomic<int> port = 0;
    std::atomic<bool> handled = false;
    FetchRespond held;
    const auto listener = FetchListener::start(
        0, std::chrono::seconds(30),
        [&](const FetchHTTPRequest &, FetchRespond respond) {
            held = std::move(respond);
            handled = true;
        },
        [&](const FetchListener::Report &report) { port = report.ready ? report.port : -1; });
    QTRY_VERIFY(port != 0);
    QVERIFY(port > 0);
    QVERIFY(threadNames().contains(QStringLiteral("Kesu.Fetch")));

    const Descriptor client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port.load()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QVERIFY(::connect(client.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0);
    const QByteArray request = "POST /fetch HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}";
    QCOMPARE(::send(client.get(), request.constData(), size_t(request.size()), MSG_NOSIGNAL), request.size());
    QTRY_VERIFY(handled);

    FetchListener::stopNetwork();
    QVERIFY(!threadNames().contains(QStringLiteral("Kesu.Fetch")));
    // What the services still hold goes quietly: an answer, the listener.
    held(200, QStringLiteral("Fetched 1"));
    held = {};
    listener->cancel();
}

QTEST_GUILESS_MAIN(TestReceiverStop)
#include "test_receiverstop.moc"
