// The inbox of fetched excerpts: its file, loading, saving and rolling
// back, accepting and dismissing.
#include "fetchrig.h"

#include "fetch/fetchrules.h"
#include "journal/uuidtext.h"
#include "platform/fileio.h"
#include "testsupport/folderswap.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>

using namespace kesu;
using testsupport::readAll;
using testsupport::writeAll;

namespace {

// Builds the JSON for one inbox record from an id and a state word. Both "%1" markers take the id,
// so record("a", "x") gives text "text of a". The URL's slashes are escaped, which JSON allows,
// and capturedAt is the fractional 1.25.
QByteArray record(const QString &id, const QString &state)
{
    return QStringLiteral(R"({"id":"%1","source":"chatgpt","sourceURL":"https:\/\/chatgpt.com\/c\/x","title":"t",)"
                          R"("text":"text of %1","capturedAt":1.25,"state":"%2"})")
        .arg(id, state)
        .toUtf8();
}

} // namespace

// Each slot builds its own FetchRig, so no inbox file or service carries over from one test to the
// next.
class TestFetchInbox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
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

// A directory is put where the inbox file belongs, so every save fails. A refused delivery must
// then leave no trace: the count is unchanged, no ideasChanged signal is sent and lastReceived
// keeps its value.
void TestFetchInbox::failedSaveRollsBack()
{
    FetchRig rig;
    rig.enableAll();
    FetchService &service = rig.make(false);
    // receive returns how many new ideas went in, here 1.
    QCOMPARE(service.receive(chatDelivery({"kept"})), 1);
    QVERIFY(QFile::remove(rig.inbox()));
    QVERIFY(QDir().mkdir(rig.inbox()));
    QSignalSpy ideas(&service, &FetchService::ideasChanged);
    const auto before = service.lastReceived();

    // "kept" is already in the inbox and "new one" is new. Because the save fails, the whole
    // delivery is refused with nullopt rather than a count.
    QCOMPARE(service.receive(chatDelivery({"new one", "kept"})), std::nullopt);
    QVERIFY(service.error()->startsWith(QStringLiteral("Could not save fetched ideas: ")));
    QCOMPARE(service.ideas().size(), 1);
    QCOMPARE(ideas.count(), 0);
    QCOMPARE(service.lastReceived(), before);

    // The refused ids were forgotten: the same delivery goes in once it can be saved.
    QVERIFY(QDir().rmdir(rig.inbox()));
    // A result of 1 shows that "new one" was not remembered as seen by the failed attempt.
    QCOMPARE(service.receive(chatDelivery({"new one"})), 1);
    QCOMPARE(service.error(), std::nullopt);
}

// The data folder is renamed aside and an empty folder is made at its old path while the service
// runs. The store must see that its folder is gone and refuse the delivery rather than write a
// fresh inbox into the stranger folder.
void TestFetchInbox::inboxGoesOnlyIntoTheStoresOwnFolder()
{
    FetchRig rig;
    rig.enableAll();
    FetchService &service = rig.make(false);
    QCOMPARE(service.receive(chatDelivery({"kept"})), 1);
    const QByteArray saved = readAll(rig.inbox());
    // A backup put in place of the data folder while Kesu runs.
    const QString aside = rig.dir.path() + QStringLiteral("-moved");
    QVERIFY(QDir().rename(rig.dir.path(), aside));
    QVERIFY(QDir().mkpath(rig.dir.path()));

    // Refused, so the sender keeps it and may try again.
    QCOMPARE(service.receive(chatDelivery({"while away"})), std::nullopt);
    QVERIFY2(service.error()->contains(QStringLiteral("was moved or replaced while Kesu was running")),
             qPrintable(*service.error()));
    // The new empty folder at the old path is not given an inbox.
    QVERIFY(!QFileInfo::exists(rig.inbox()));
    // The inbox in the moved folder keeps the exact bytes of the last good save.
    QCOMPARE(readAll(aside + QStringLiteral("/fetched-ideas.json")), saved);

    // Once the real folder is back in place, the same delivery that was refused goes in normally.
    QVERIFY(QDir(rig.dir.path()).removeRecursively());
    QVERIFY(QDir().rename(aside, rig.dir.path()));
    QCOMPARE(service.receive(chatDelivery({"while away"})), 1);
    QCOMPARE(service.error(), std::nullopt);
}

// The data folder exchanged with a copy of itself after the folder check,
// just before the inbox's temporary file is made: the inbox still lands in
// the store's own folder, and the copy keeps every byte.
void TestFetchInbox::inboxWriteFollowsNoSwappedFolder()
{
    FetchRig rig;
    rig.enableAll();
    FetchService &service = rig.make(false);
    QCOMPARE(service.receive(chatDelivery({"kept"})), 1);
    const QString decoy = rig.dir.path() + QStringLiteral("-decoy");
    QVERIFY(QDir().mkpath(decoy));
    // The decoy inbox is a copy with "kept" changed to "kapt", so its bytes differ from the real
    // inbox and any write that lands in it would show.
    QVERIFY(writeAll(decoy + QStringLiteral("/fetched-ideas.json"), readAll(rig.inbox()).replace("kept", "kapt")));
    const auto decoyBefore = testsupport::folderContents(decoy);

    bool swapped = false;
    // The hook runs at the point named in the comment above. The `swapped ||` short-circuit makes
    // the exchange happen only once, even if the hook runs for more than one write.
    setAtomicWriteHook([&] { swapped = swapped || testsupport::exchangeFolders(rig.dir.path(), decoy); });
    // The guard clears the hook even if a failed QCOMPARE returns from the slot early, so later
    // slots do not inherit it.
    const auto unhook = qScopeGuard([] { setAtomicWriteHook({}); });
    QCOMPARE(service.receive(chatDelivery({"during the swap"})), 1);
    QVERIFY(swapped);
    setAtomicWriteHook({});

    // After the exchange, rig.dir.path() names the decoy's folder, and its contents must equal the
    // snapshot taken before.
    QCOMPARE(testsupport::folderContents(rig.dir.path()), decoyBefore);
    QCOMPARE(testsupport::temporariesIn(rig.dir.path()), QStringList());
    QCOMPARE(testsupport::temporariesIn(decoy), QStringList());
    // The store's own folder now sits at the decoy path. Its inbox holds 2 ideas, "kept" and
    // "during the swap".
    QCOMPARE(decodeInbox(readAll(decoy + QStringLiteral("/fetched-ideas.json")))->size(), 2);
    // Swaps the folders back so each path holds its own folder again before the rig is torn down.
    QVERIFY(testsupport::exchangeFolders(rig.dir.path(), decoy));
}

// A delivery's text is trimmed on the way in, while its title is kept exactly as sent. The file
// keeps the project, the escaped URL and a fractional capture time, and a fresh service reading
// that file rebuilds an equal idea.
void TestFetchInbox::recordsOnDisk()
{
    FetchRig rig;
    rig.enableAll();
    const QUuid project = *rig.store->addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
    FetchService &service = rig.make(false);
    auto p = chatDelivery({"\n  some text  \t"});
    p.title = QStringLiteral("  Title as sent ");
    p.projectID = project;
    QCOMPARE(service.receive(p), 1);
    const FetchedIdea idea = service.ideas().first();
    QCOMPARE(idea.text, QStringLiteral("some text"));
    QCOMPARE(idea.title, QStringLiteral("  Title as sent "));
    QCOMPARE(idea.state, QStringLiteral("pending"));
    // The id is derived from the source, the URL and the trimmed text, so surrounding white space
    // does not change it.
    QCOMPARE(idea.id, FetchRules::id(p.source, QStringLiteral("https://chatgpt.com/c/abc"), idea.text));

    const QByteArray file = readAll(rig.inbox());
    QVERIFY(file.contains(("\"projectID\":\"" + uuidText(project) + "\"").toUtf8()));
    QVERIFY(file.contains(R"("sourceURL":"https:\/\/chatgpt.com\/c\/abc")"));
    const double stored = QJsonDocument::fromJson(file).array().at(0)[QStringLiteral("capturedAt")].toDouble();
    QCOMPARE(stored, idea.capturedAt);
    // A capture time with a fractional part shows that sub-second precision survives the write.
    QVERIFY(stored != std::trunc(stored));
    // Dropping the service and making a new one forces the ideas to be read back from the file.
    rig.service.reset();
    QCOMPARE(rig.make(false).ideas().first(), idea);
}

void TestFetchInbox::loading_data()
{
    QTest::addColumn<QByteArray>("file");
    // For the value -1, the file must leave the service read-only instead of loading.
    QTest::addColumn<int>("loaded"); // -1: read-only
    QTest::newRow("empty list") << QByteArray("[]") << 0;
    // State words other than "pending", "accepted" and "dismissed" still load.
    QTest::newRow("any state word") << "[" + record("a", "pending") + "," + record("b", "snoozed") + "]" << 2;
    // Removes the state field from record "b" only. One bad record makes the whole file
    // unreadable.
    QTest::newRow("one record without state")
        << "[" + record("a", "pending") + "," + record("b", "x").replace(",\"state\":\"x\"", "") + "]" << -1;
    QTest::newRow("not JSON") << QByteArray("[{") << -1;
    // The duplicated "state" key is refused rather than letting one of the values win.
    QTest::newRow("a key named twice")
        << "[" + record("a", "pending").replace(",\"state\":\"pending\"", ",\"state\":\"pending\",\"state\":\"x\"") +
               "]"
        << -1;
}

// The file is written before the service is made, so loading happens at construction. A readable
// file leaves the service writable and eventually listening. An unreadable one must block every
// write path and leave the file's bytes untouched.
void TestFetchInbox::loading()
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
    // In read-only mode, deliveries are refused, persist fails and enabling opens no socket.
    QCOMPARE(service.receive(chatDelivery({"hello"})), std::nullopt);
    QVERIFY(!service.persist());
    service.setEnabled(true);
    QCOMPARE(listeningSockets(), 0);
    QVERIFY(!service.running());
    QCOMPARE(readAll(rig.inbox()), file);
}

// memoryState and fileState may differ: when the inbox save fails, the record is accepted in
// memory while the file still says pending.
void TestFetchInbox::accept_data()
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
    // The store already holds an entry made with the record's id "a", so accept reports success
    // without adding a second entry.
    QTest::newRow("entry exists") << "pending"
                                  << "x" << true << false << true << 1 << "accepted"
                                  << "accepted";
    // Text that is only white space is refused and the record stays pending.
    QTest::newRow("blank text") << "pending"
                                << " \n"
                                << false << false << false << 0 << "pending"
                                << "pending";
    // The journal entry is still added, but accept returns false because the inbox could not be
    // saved.
    QTest::newRow("inbox save fails") << "pending"
                                      << "kept" << false << true << false << 1 << "accepted"
                                      << "pending";
}

void TestFetchInbox::accept()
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
    // No enableAll here: accepting works on the inbox alone, with no listener.
    QVERIFY(writeAll(rig.inbox(), "[" + record("a", state) + "]"));
    const QUuid project = *rig.store->addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
    if (entryExists)
        QVERIFY(rig.store->add(QStringLiteral("kept before"), Kind::note, 1, {}, {}, {}, {}, QStringLiteral("a")));
    FetchService &service = rig.make(false);
    const FetchedIdea idea = service.ideas().first();
    // A copy of the original bytes, used to restore the file after the blocked case.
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
        // The restored bytes are the pre-accept file, which is why that row expects "pending" on
        // disk.
        QVERIFY(writeAll(rig.inbox(), bytes.toUtf8()));
    }
    const auto onDisk = decodeInbox(readAll(rig.inbox()));
    QCOMPARE(onDisk->first().state, fileState);
    // Fields are only checked when this accept made the single entry, not when one was already
    // there.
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

void TestFetchInbox::dismiss()
{
    FetchRig rig;
    QVERIFY(writeAll(rig.inbox(), "[" + record("a", "pending") + "," + record("b", "accepted") + "]"));
    FetchService &service = rig.make(false);
    const FetchedIdea a = service.ideas().at(0);
    const FetchedIdea b = service.ideas().at(1);

    // Unknown id: nothing written.
    const QByteArray before = readAll(rig.inbox());
    // A copy of "a" with an id the inbox does not hold. Dismissing it must write nothing.
    FetchedIdea stranger = a;
    stranger.id = QStringLiteral("zz");
    service.dismiss(stranger);
    QCOMPARE(readAll(rig.inbox()), before);

    // A failed save puts the state back and says why.
    QVERIFY(QFile::remove(rig.inbox()));
    QVERIFY(QDir().mkdir(rig.inbox()));
    service.dismiss(b);
    // The failed save puts the record back to its earlier state, "accepted".
    QCOMPARE(service.ideas().at(1).state, QStringLiteral("accepted"));
    QVERIFY(service.error()->startsWith(QStringLiteral("Could not save fetched ideas: ")));

    // A good save clears the error; any state may be dismissed.
    QVERIFY(QDir().rmdir(rig.inbox()));
    // A record that was already accepted can still be dismissed.
    service.dismiss(b);
    QCOMPARE(service.error(), std::nullopt);
    service.dismiss(a);
    const auto onDisk = decodeInbox(readAll(rig.inbox()));
    QCOMPARE(onDisk->at(0).state, QStringLiteral("dismissed"));
    QCOMPARE(onDisk->at(1).state, QStringLiteral("dismissed"));
}

QTEST_GUILESS_MAIN(TestFetchInbox)
#include "test_fetchinbox.moc"
