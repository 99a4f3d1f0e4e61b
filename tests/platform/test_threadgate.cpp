#include "platform/credentialworker.h"
#include "platform/threadgate.h"
#include "testsupport/fakecredentialstore.h"

#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using namespace kesu;

class TestThreadGate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eachPostRunsOrIsDropped_data();
    void eachPostRunsOrIsDropped();
    void droppedOnThePostingThread();
    void postsRacingTheTargetsEnd();
    void keyringAnswers();
};

enum class Before { nothing, closed, targetGone };

void TestThreadGate::eachPostRunsOrIsDropped_data()
{
    QTest::addColumn<Before>("before");
    QTest::addColumn<bool>("runs");
    QTest::newRow("open") << Before::nothing << true;
    QTest::newRow("closed before the post") << Before::closed << false;
    QTest::newRow("target gone with the work queued") << Before::targetGone << false;
}

// What the work holds goes with it either way, and dropped is said exactly
// once, whatever copies of the call Qt makes on the way.
void TestThreadGate::eachPostRunsOrIsDropped()
{
    QFETCH(Before, before);
    QFETCH(bool, runs);

    auto target = std::make_unique<QObject>();
    const auto gate = ThreadGate::create(target.get());
    if (before == Before::closed)
        gate->close();
    int ran = 0;
    int dropped = 0;
    auto held = std::make_shared<int>();
    const std::weak_ptr<int> watch = held;
    gate->post([&ran, held = std::move(held)] { ++ran; }, [&dropped] { ++dropped; });
    QCOMPARE(ran, 0); // never inside post()
    if (before == Before::targetGone) {
        QCOMPARE(dropped, 0);
        gate->close();
        target.reset();
    }
    QTRY_VERIFY(watch.expired());
    QCoreApplication::processEvents();
    QCOMPARE(ran, runs ? 1 : 0);
    QCOMPARE(dropped, runs ? 0 : 1);
}

// A closed gate says so at once, where the work was posted from: a request
// waiting on a network thread is answered there.
void TestThreadGate::droppedOnThePostingThread()
{
    QObject target;
    const auto gate = ThreadGate::create(&target);
    gate->close();
    std::optional<std::thread::id> droppedOn;
    std::thread::id poster;
    std::thread thread([&] {
        poster = std::this_thread::get_id();
        gate->post([] {}, [&droppedOn] { droppedOn = std::this_thread::get_id(); });
    });
    thread.join();
    QVERIFY(droppedOn);
    QVERIFY(*droppedOn == poster);
}

// Threads post while the target is closed and destroyed on its own thread:
// not one post is lost or told twice.
void TestThreadGate::postsRacingTheTargetsEnd()
{
    auto target = std::make_unique<QObject>();
    const auto gate = ThreadGate::create(target.get());
    std::atomic<int> posted = 0;
    std::atomic<int> ran = 0;
    std::atomic<int> dropped = 0;
    std::atomic<bool> stop = false;
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&] {
            while (!stop) {
                ++posted;
                gate->post([&ran] { ++ran; }, [&dropped] { ++dropped; });
            }
        });
    QTRY_VERIFY(ran > 100);
    gate->close();
    target.reset();
    const int droppedWithTheTarget = dropped;
    QTRY_VERIFY(dropped > droppedWithTheTarget);
    stop = true;
    for (std::thread &poster : posters)
        poster.join();
    QCoreApplication::processEvents();
    QCOMPARE(ran + dropped, posted.load());
}

// The keyring's answers come back on the opener's thread while its gate is
// open, and none arrives once it has closed it, however late the keyring is.
void TestThreadGate::keyringAnswers()
{
    FakeCredentialStore store;
    store.status = CredentialStore::Status::found;
    store.secret = QStringLiteral("kept");
    auto opener = std::make_unique<QObject>();
    const auto gate = ThreadGate::create(opener.get());
    auto worker = std::make_unique<CredentialWorker>(store, gate);

    std::optional<CredentialStore::Lookup> first;
    QThread *answeredOn = nullptr;
    worker->read([&](const CredentialStore::Lookup &lookup) {
        first = lookup;
        answeredOn = QThread::currentThread();
    });
    QTRY_VERIFY(first);
    QCOMPARE(first->secret, QStringLiteral("kept"));
    QCOMPARE(answeredOn, QThread::currentThread());

    store.holdLookups = true;
    bool late = false;
    worker->read([&late](const CredentialStore::Lookup &) { late = true; });
    QTRY_VERIFY(store.held());
    gate->close();
    opener.reset();
    store.release();
    // Waits for the answer to have been posted, and dropped.
    worker.reset();
    QCoreApplication::processEvents();
    QVERIFY(!late);
    QCOMPARE(store.reads.load(), 2);
}

QTEST_GUILESS_MAIN(TestThreadGate)
#include "test_threadgate.moc"
