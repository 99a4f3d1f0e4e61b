#include "journal/journalcoding.h"
#include "journal/journalprefetch.h"
#include "journal/store.h"
#include "platform/fileio.h"
#include "testsupport/fakeimageconverter.h"
#include "testsupport/folderswap.h"
#include "testsupport/tempfolder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/stat.h>

#include <cmath>

using namespace kesu;
using testsupport::readAll;
using testsupport::writeAll;

namespace {

const QString loadPrefix = QStringLiteral("Could not load your journal. The original file is preserved. ");
const QString savePrefix = QStringLiteral("Could not save: ");

const QByteArray oneEntryV2 = R"({"version":2,"entries":[{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","text":"hello",)"
                              R"("kind":"Idea","date":5,"completed":false,"archived":false,"later":1}],"projects":[]})";
const QByteArray versionOne = R"([{"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","text":"old",)"
                              R"("kind":"Created","date":1.5,"completed":true,"archived":false}] )";

// Opens the store's one change path to the tests.
class OpenStore : public Store
{
public:
    using Store::change;
    using Store::Store;

    bool addEntry(const QString &text, double date = 1.0)
    {
        return change([&](Lists &lists) {
            Entry e;
            e.id = QUuid::createUuid();
            e.text = text;
            e.date = date;
            lists.entries.append(e);
            return true;
        });
    }
};

// What the whole journal encodes to, as a save writes it.
QByteArray encoded(const Store &store)
{
    Journal journal;
    journal.version = 2;
    journal.entries = store.entries();
    journal.projects = store.projects();
    journal.boards = store.boards();
    return *encodeJournal(journal, nullptr);
}

QJsonObject savedRoot(const QString &path)
{
    return QJsonDocument::fromJson(readAll(path)).object();
}

} // namespace

class TestStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstLaunchCreatesFoldersAndWritesNothing();
    void versionTwoLoadsAndUnknownKeysAreDropped();
    void versionOneListIsKeptVerbatimUntilTheFirstSave();
    void unreadableJournalIsNeverTouched_data();
    void unreadableJournalIsNeverTouched();
    void journalReadAheadIsUsedOnlyWhileItIsTheFile_data();
    void journalReadAheadIsUsedOnlyWhileItIsTheFile();
    void largeJournalReadAheadIsTheWholeFile_data();
    void largeJournalReadAheadIsTheWholeFile();
    void largeJournalThatIsNotJsonIsNeverRewritten_data();
    void largeJournalThatIsNotJsonIsNeverRewritten();
    void versionOneCopyThatCannotBeWrittenIsALoadFailure();
    void imagesFolderThatCannotBeMadeIsALoadFailure();
    void failedSaveUndoesTheChangeAndKeepsTheFile();
    void addRunsItsFirstStepJustBeforeTheRename_data();
    void addRunsItsFirstStepJustBeforeTheRename();
    void folderMovedOrReplacedIsNeverWrittenInto_data();
    void folderMovedOrReplacedIsNeverWrittenInto();
    void folderSwappedDuringAWriteReceivesNothing_data();
    void folderSwappedDuringAWriteReceivesNothing();
    void nonFiniteNumbersAreRefusedNotWrittenAsNull();
    void refusedChangeWritesNothingAndPublishesNothing();
    void everySaveWritesTheWholeJournal();
    void leftoverTemporariesGoAtLoad_data();
    void leftoverTemporariesGoAtLoad();
    void leftoverTemporariesOfAMovedFolderGoFromItsOwn();
};

void TestStore::firstLaunchCreatesFoldersAndWritesNothing()
{
    QTemporaryDir tmp;
    const QString folder = tmp.path() + QStringLiteral("/deep/Solvane");
    OpenStore store(folder);
    QVERIFY(!store.readOnly());
    QVERIFY(!store.error());
    QVERIFY(QFileInfo(folder + QStringLiteral("/Images")).isDir());
    QVERIFY(!QFile::exists(store.url()));

    QVERIFY(store.save());
    const QJsonObject root = savedRoot(store.url());
    QCOMPARE(root.value(QStringLiteral("version")).toInteger(), 2);
    QCOMPARE(root.value(QStringLiteral("entries")).toArray().size(), 0);
    QVERIFY(root.value(QStringLiteral("projects")).isArray());
    QVERIFY(root.value(QStringLiteral("boards")).isArray());
}

void TestStore::versionTwoLoadsAndUnknownKeysAreDropped()
{
    QTemporaryDir tmp;
    QVERIFY(writeAll(tmp.path() + QStringLiteral("/entries.json"), oneEntryV2));
    OpenStore store(tmp.path());
    QVERIFY(!store.readOnly());
    QCOMPARE(store.entries().size(), 1);
    QCOMPARE(store.entries().at(0).text, QStringLiteral("hello"));
    QVERIFY(store.boards().isEmpty());

    QVERIFY(store.addEntry(QStringLiteral("second")));
    const QByteArray saved = readAll(store.url());
    QVERIFY(!saved.contains("later"));
    QVERIFY(saved.contains("\"boards\":[]"));
    QCOMPARE(OpenStore(tmp.path()).entries().size(), 2);
}

void TestStore::versionOneListIsKeptVerbatimUntilTheFirstSave()
{
    QTemporaryDir tmp;
    const QString journal = tmp.path() + QStringLiteral("/entries.json");
    const QString copy = tmp.path() + QStringLiteral("/entries-before-v2.json");
    QVERIFY(writeAll(journal, versionOne));
    {
        OpenStore store(tmp.path());
        QVERIFY(!store.readOnly());
        QCOMPARE(store.entries().size(), 1);
        QCOMPARE(store.entries().at(0).kind, Kind::done);
        QCOMPARE(readAll(copy), versionOne);
        QCOMPARE(readAll(journal), versionOne);
    }
    // Every launch writes the copy again while the old form stands.
    QVERIFY(writeAll(copy, "stale"));
    OpenStore store(tmp.path());
    QCOMPARE(readAll(copy), versionOne);

    QVERIFY(store.addEntry(QStringLiteral("new")));
    const QJsonObject root = savedRoot(journal);
    QCOMPARE(root.value(QStringLiteral("version")).toInteger(), 2);
    QCOMPARE(root.value(QStringLiteral("entries")).toArray().size(), 2);
    QCOMPARE(readAll(copy), versionOne);
}

void TestStore::unreadableJournalIsNeverTouched_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("special"); // "", "folder", "dangling", "fifo"
    QTest::newRow("version 3") << QByteArray(oneEntryV2).replace("\"version\":2", "\"version\":3") << "";
    QTest::newRow("empty file") << QByteArray() << "";
    QTest::newRow("bad JSON") << QByteArray("{\"version\":2,\"entries\":[") << "";
    QTest::newRow("one unknown kind") << QByteArray(oneEntryV2).replace("\"Idea\"", "\"Whim\"") << "";
    QTest::newRow("list with a bad entry") << QByteArray(versionOne).replace("\"Created\"", "\"Done\"") << "";
    QTest::newRow("a number") << QByteArray("42") << "";
    QTest::newRow("folder at the journal") << QByteArray() << "folder";
    QTest::newRow("dangling link") << QByteArray() << "dangling";
    QTest::newRow("fifo") << QByteArray() << "fifo";
    // A reader that kept one of two lists would open an empty journal, and
    // the next save would write the other list's entries over.
    QByteArray thousands = R"({"version":2,"entries":[)";
    for (int i = 0; i < 3000; ++i) {
        thousands += (i ? "," : "") + QByteArray(R"({"id":"6F9619FF-8B86-D011-B42D-)") +
                     QByteArray::number(100000000000LL + i) +
                     R"(","text":"entry","kind":"Idea","date":5,)"
                     R"("completed":false,"archived":false})";
    }
    thousands += R"(],"projects":[],"boards":[],"entries":[]})";
    QTest::newRow("entries named twice") << thousands << "";
    QTest::newRow("a key named twice in an entry")
        << QByteArray(oneEntryV2).replace("\"later\":1", "\"text\":\"other\"") << "";
}

void TestStore::unreadableJournalIsNeverTouched()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, special);
    QTemporaryDir tmp;
    const QString journal = tmp.path() + QStringLiteral("/entries.json");
    if (special == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(journal));
    else if (special == QLatin1String("dangling"))
        QVERIFY(QFile::link(tmp.path() + QStringLiteral("/nowhere.json"), journal));
    else if (special == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(journal).constData(), 0600), 0);
    else
        QVERIFY(writeAll(journal, bytes));

    OpenStore store(tmp.path());
    QVERIFY(store.readOnly());
    QVERIFY(store.error());
    QVERIFY2(store.error()->startsWith(loadPrefix), qPrintable(*store.error()));
    QVERIFY(store.error()->size() > loadPrefix.size());
    QVERIFY(store.entries().isEmpty());

    // Refused without a new message, and nothing reaches the disk.
    const QString message = *store.error();
    QSignalSpy errors(&store, &Store::errorChanged);
    QVERIFY(!store.addEntry(QStringLiteral("lost?")));
    QVERIFY(!store.save());
    QCOMPARE(*store.error(), message);
    QCOMPARE(errors.count(), 0);
    QVERIFY(store.entries().isEmpty());
    if (special.isEmpty())
        QCOMPARE(readAll(journal), bytes);
    QStringList names =
        QDir(tmp.path())
            .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    names.sort();
    QCOMPARE(names, (QStringList{"Images", "entries.json"}));
}

void TestStore::journalReadAheadIsUsedOnlyWhileItIsTheFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("after");  // what happens between the read and the store
    QTest::addColumn<QString>("loaded"); // the first entry's text; empty for a load failure
    QTest::newRow("unchanged") << oneEntryV2 << "" << "hello";
    QTest::newRow("version one") << versionOne << "" << "old";
    QTest::newRow("replaced by a save") << oneEntryV2 << "replace" << "saved since";
    QTest::newRow("rewritten in place") << oneEntryV2 << "rewrite" << "edited in place";
    QTest::newRow("read for another folder") << oneEntryV2 << "elsewhere" << "hello";
    QTest::newRow("bad JSON") << QByteArray("{\"version\":2,") << "" << "";
    QTest::newRow("fifo") << QByteArray() << "fifo" << "";
}

void TestStore::journalReadAheadIsUsedOnlyWhileItIsTheFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, after);
    QFETCH(QString, loaded);
    QTemporaryDir tmp;
    const QString journal = tmp.path() + QStringLiteral("/entries.json");
    const QString other = tmp.path() + QStringLiteral("/other/entries.json");
    if (after == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(journal).constData(), 0600), 0);
    else
        QVERIFY(writeAll(journal, bytes));
    prefetchJournal(after == QLatin1String("elsewhere") ? other : journal);

    const QByteArray edited = QByteArray(oneEntryV2).replace("hello", after == QLatin1String("replace") ? "saved since" : "edited in place");
    QString description;
    if (after == QLatin1String("replace"))
        QVERIFY(writeFileAtomically(journal, edited, &description));
    if (after == QLatin1String("rewrite")) {
        QFile file(journal);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(edited), edited.size());
    }

    OpenStore store(tmp.path());
    if (loaded.isEmpty()) {
        QVERIFY(store.readOnly());
        QVERIFY(store.entries().isEmpty());
    } else {
        QVERIFY2(!store.readOnly(), qPrintable(store.error().value_or(QString())));
        QCOMPARE(store.entries().size(), 1);
        QCOMPARE(store.entries().at(0).text, loaded);
    }
    // Taken once: a later store reads the file itself.
    QVERIFY(!takePrefetchedJournal(journal));
    // A read for another path is no read of this one, and stays unclaimed.
    QCOMPARE(bool(takePrefetchedJournal(other)), false);
}

void TestStore::largeJournalReadAheadIsTheWholeFile_data()
{
    QTest::addColumn<QByteArray>("damage"); // appended to the journal's encoding
    QTest::newRow("read") << QByteArray();
    QTest::newRow("damaged at the end") << QByteArray("x");
}

// Read in parts at once, decoded, and the memory of what was decoded given
// back as it went: the records are the whole file's. A file that then turns
// out damaged is read again, so the description and the bytes handed on for
// the older form are those of the whole file.
void TestStore::largeJournalReadAheadIsTheWholeFile()
{
    QFETCH(QByteArray, damage);
    // Large enough to be read in parts at once, each entry told apart.
    Journal j;
    for (int i = 0; i < 40000; ++i) {
        Entry e;
        e.id = QUuid::createUuid();
        e.text = QStringLiteral("Entry %1 with text enough to fill a few hundred bytes of the file, ").arg(i).repeated(3);
        e.date = i;
        j.entries.append(e);
    }
    QString description;
    const QByteArray bytes = *encodeJournal(j, &description) + damage;
    QVERIFY(bytes.size() > 12 << 20);
    QTemporaryDir tmp;
    const QString journal = tmp.path() + QStringLiteral("/entries.json");
    QVERIFY(writeAll(journal, bytes));
    prefetchJournal(journal);
    const auto ahead = takePrefetchedJournal(journal);
    QVERIFY(ahead);
    QCOMPARE(ahead->file.identity->size, bytes.size());
    if (damage.isEmpty()) {
        QVERIFY(ahead->journal);
        QCOMPARE(ahead->journal->entries, j.entries);
        QVERIFY(ahead->bytes.isEmpty());
    } else {
        QVERIFY(!ahead->journal);
        QVERIFY(ahead->bytes == bytes);
        QString whole;
        QVERIFY(!decodeJournal(bytes, &whole));
        QCOMPARE(ahead->description, whole);
    }
}

void TestStore::largeJournalThatIsNotJsonIsNeverRewritten_data()
{
    QTest::addColumn<bool>("readAhead");
    QTest::newRow("read by the store") << false;
    QTest::newRow("read ahead") << true;
}

void TestStore::largeJournalThatIsNotJsonIsNeverRewritten()
{
    // Large enough to be read in pieces: a long text puts a piece's start
    // at the last entry, whose unknown key holds objects that look like
    // entries, so further pieces start inside it. A comma follows it.
    QByteArray bytes = "{\"version\":2,\"entries\":[";
    const QByteArray entry = R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","text":"%1","kind":"Idea","date":5,)"
                             R"("completed":false,"archived":false%2})";
    for (int i = 0; i < 1998; ++i)
        bytes += QByteArray(entry).replace("%1", QByteArray::number(i)).replace("%2", "") + ',';
    bytes += QByteArray(entry).replace("%1", QByteArray(400000, 'a')).replace("%2", "") + ',';
    QByteArray records;
    for (int i = 0; i < 40000; ++i)
        records += ",{\"id\":\"" + QByteArray::number(i) + "\"}";
    bytes += QByteArray(entry).replace("%1", "last").replace("%2", ",\"x\":[0" + records + "]");
    bytes += ",],\"projects\":[]}";

    QFETCH(bool, readAhead);
    QTemporaryDir tmp;
    const QString journal = tmp.path() + QStringLiteral("/entries.json");
    QVERIFY(writeAll(journal, bytes));
    if (readAhead)
        prefetchJournal(journal);
    Store store(tmp.path());
    QVERIFY(store.readOnly());
    QVERIFY2(store.error()->startsWith(loadPrefix + QStringLiteral("The data couldn’t be read because it isn’t valid JSON")),
             qPrintable(*store.error()));
    QVERIFY(!store.add(QStringLiteral("captured"), Kind::idea));
    QVERIFY(readAll(journal) == bytes);
}

void TestStore::versionOneCopyThatCannotBeWrittenIsALoadFailure()
{
    QTemporaryDir tmp;
    QVERIFY(writeAll(tmp.path() + QStringLiteral("/entries.json"), versionOne));
    QVERIFY(QDir().mkpath(tmp.path() + QStringLiteral("/entries-before-v2.json")));
    OpenStore store(tmp.path());
    QVERIFY(store.readOnly());
    QVERIFY(store.error()->startsWith(loadPrefix));
    QCOMPARE(store.entries().size(), 1);
    QCOMPARE(readAll(store.url()), versionOne);
}

void TestStore::imagesFolderThatCannotBeMadeIsALoadFailure()
{
    QTemporaryDir tmp;
    QVERIFY(writeAll(tmp.path() + QStringLiteral("/Images"), "not a folder"));
    QVERIFY(writeAll(tmp.path() + QStringLiteral("/entries.json"), oneEntryV2));
    OpenStore store(tmp.path());
    QVERIFY(store.readOnly());
    QVERIFY(store.error()->startsWith(loadPrefix));
    QVERIFY(store.entries().isEmpty());
    QCOMPARE(readAll(store.url()), oneEntryV2);
}

void TestStore::failedSaveUndoesTheChangeAndKeepsTheFile()
{
    QTemporaryDir tmp;
    OpenStore store(tmp.path() + QStringLiteral("/j"));
    QVERIFY(store.addEntry(QStringLiteral("kept")));
    const QByteArray before = readAll(store.url());

    // A folder where the temporary file would go makes the write fail even as root.
    QSignalSpy entries(&store, &Store::entriesChanged);
    QSignalSpy errors(&store, &Store::errorChanged);
    QVERIFY(QFile::rename(store.url(), store.url() + QStringLiteral(".aside")));
    QVERIFY(QDir().mkpath(store.url()));
    QTest::ignoreMessage(QtWarningMsg, "Could not save: Is a directory");
    QVERIFY(!store.addEntry(QStringLiteral("lost")));
    QVERIFY(store.error()->startsWith(savePrefix));
    QVERIFY(store.error()->size() > savePrefix.size());
    QCOMPARE(store.entries().size(), 1);
    QCOMPARE(entries.count(), 0);
    QCOMPARE(errors.count(), 1);

    // The folder goes, the old file returns, the next save clears the error.
    QVERIFY(QDir(store.url()).removeRecursively());
    QVERIFY(QFile::rename(store.url() + QStringLiteral(".aside"), store.url()));
    QCOMPARE(readAll(store.url()), before);
    QVERIFY(store.addEntry(QStringLiteral("again")));
    QVERIFY(!store.error());
    QCOMPARE(errors.count(), 2);
    QCOMPARE(store.entries().size(), 2);
}

void TestStore::addRunsItsFirstStepJustBeforeTheRename_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("obstacle"); // "" none, "folder at the file", "folder away"
    QTest::addColumn<bool>("runs");
    QTest::addColumn<bool>("lands");
    QTest::newRow("written") << QStringLiteral("plant roses") << QString() << true << true;
    QTest::newRow("refused: no text") << QStringLiteral("  ") << QString() << false << false;
    QTest::newRow("rename fails") << QStringLiteral("plant roses") << QStringLiteral("folder at the file") << true
                                  << false;
    QTest::newRow("folder away") << QStringLiteral("plant roses") << QStringLiteral("folder away") << false << false;
}

// What must be on disk before an entry runs once the journal with the entry
// is written and synced, before it is renamed into the journal's place;
// never for an entry that is not written.
void TestStore::addRunsItsFirstStepJustBeforeTheRename()
{
    QFETCH(QString, text);
    QFETCH(QString, obstacle);
    QFETCH(bool, runs);
    QFETCH(bool, lands);
    QTemporaryDir tmp;
    const QString folder = tmp.path() + QStringLiteral("/Solvane");
    Store store(folder);
    QVERIFY(store.add(QStringLiteral("earlier"), Kind::note));
    const QByteArray before = readAll(store.url());
    if (obstacle == QStringLiteral("folder at the file")) {
        QVERIFY(QFile::remove(store.url()));
        QVERIFY(QDir().mkpath(store.url()));
        QTest::ignoreMessage(QtWarningMsg, "Could not save: Is a directory");
    } else if (obstacle == QStringLiteral("folder away")) {
        QVERIFY(QDir().rename(folder, tmp.path() + QStringLiteral("/moved")));
    }
    int ran = 0;
    QByteArray journalThen;
    store.add(text, Kind::idea, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
              std::nullopt, [&] {
                  ++ran;
                  journalThen = readAll(store.url());
              });
    QCOMPARE(ran, runs ? 1 : 0);
    QCOMPARE(store.entries().size(), lands || obstacle == QStringLiteral("folder away") ? 2 : 1);
    if (lands) {
        QCOMPARE(journalThen, before);
        QCOMPARE(readAll(store.url()), encoded(store));
    }
}

void TestStore::folderMovedOrReplacedIsNeverWrittenInto_data()
{
    QTest::addColumn<QByteArray>("replacement"); // what is put at the path; empty: nothing
    QTest::newRow("moved away") << QByteArray();
    QTest::newRow("replaced by a backup") << QByteArray(R"({"version":2,"entries":[],"projects":[]})");
}

// The folder a store opened is the only one it writes into: whatever now
// stands at its path may be a restored backup or another Kesu's journal.
void TestStore::folderMovedOrReplacedIsNeverWrittenInto()
{
    QFETCH(QByteArray, replacement);
    QTemporaryDir tmp;
    const QString folder = tmp.path() + QStringLiteral("/Solvane");
    const QString aside = tmp.path() + QStringLiteral("/Solvane-moved");
    Store store(folder);
    QVERIFY(store.add(QStringLiteral("first"), Kind::note));
    QVERIFY(store.add(QStringLiteral("second"), Kind::note));
    const QByteArray saved = readAll(store.url());

    QVERIFY(QDir().rename(folder, aside));
    if (!replacement.isEmpty())
        QVERIFY(writeAll(store.url(), replacement));
    QSignalSpy entries(&store, &Store::entriesChanged);
    QSignalSpy errors(&store, &Store::errorChanged);
    // Both kinds of save: an appended entry and an edit of one in place.
    QVERIFY(store.add(QStringLiteral("while away"), Kind::idea));
    QVERIFY(store.update(store.entries().first(), [](Entry &e) { e.text = QStringLiteral("first, edited"); }));
    QVERIFY(!store.addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"))->isNull());

    // Nothing written anywhere; every change still in memory and published.
    QCOMPARE(readAll(aside + QStringLiteral("/entries.json")), saved);
    if (replacement.isEmpty())
        QVERIFY(!QFileInfo::exists(folder));
    else
        QCOMPARE(readAll(store.url()), replacement);
    QCOMPARE(store.entries().size(), 3);
    QCOMPARE(store.entries().first().text, QStringLiteral("first, edited"));
    QCOMPARE(store.projects().size(), 1);
    QCOMPARE(entries.count(), 2);
    QCOMPARE(errors.count(), 1);
    QVERIFY(store.error()->startsWith(savePrefix));
    QVERIFY2(store.error()->contains(QStringLiteral("was moved or replaced while Kesu was running")),
             qPrintable(*store.error()));
    // Nor does a picture go into the folder that took its place.
    QVERIFY(!store.attachImageFile(aside + QStringLiteral("/entries.json")));
    QVERIFY2(store.error()->startsWith(QStringLiteral("Could not attach image: The folder")),
             qPrintable(*store.error()));

    // With its own folder back, the next save writes all of it.
    if (!replacement.isEmpty())
        QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(QDir().rename(aside, folder));
    QVERIFY(store.update(store.entries().at(1), [](Entry &e) { e.text = QStringLiteral("second, edited"); }));
    QVERIFY(!store.error());
    QCOMPARE(readAll(store.url()), encoded(store));
    QCOMPARE(Store(folder).entries().size(), 3);
}

void TestStore::folderSwappedDuringAWriteReceivesNothing_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<bool>("exchange"); // else the folder is moved away and the decoy put in its place
    for (const char *write : {"capture", "whole journal", "picture"}) {
        QTest::addRow("%s, moved and a decoy put in", write) << QString::fromLatin1(write) << false;
        QTest::addRow("%s, exchanged with a decoy", write) << QString::fromLatin1(write) << true;
    }
}

// The folder check passes, and then, before the temporary file is made, the
// data folder is swapped for a copy of itself with one byte changed (a
// restored backup, another Kesu's folder). The write still lands in the
// folder the store holds, wherever that is now, and the copy keeps every
// byte, with no temporary file left in either.
void TestStore::folderSwappedDuringAWriteReceivesNothing()
{
    QFETCH(QString, write);
    QFETCH(bool, exchange);
    QTemporaryDir tmp;
    const QString folder = tmp.path() + QStringLiteral("/Solvane");
    const QString decoy = tmp.path() + QStringLiteral("/Backup");
    const QString aside = tmp.path() + QStringLiteral("/Solvane-moved");
    const QString picture = tmp.path() + QStringLiteral("/picture.png");
    QVERIFY(writeAll(picture, "a picture"));
    FakeImageConverter converter;
    Store store(folder);
    store.setImageConverter(&converter);
    QVERIFY(store.add(QStringLiteral("first"), Kind::note));
    QVERIFY(store.add(QStringLiteral("second"), Kind::note));

    QByteArray copy = readAll(store.url());
    copy.replace("second", "secont");
    QVERIFY(writeAll(decoy + QStringLiteral("/entries.json"), copy));
    QVERIFY(writeAll(decoy + QStringLiteral("/Images/kept.png"), "kept"));
    const auto decoyBefore = testsupport::folderContents(decoy);

    bool swapped = false;
    setAtomicWriteHook([&] {
        if (swapped)
            return;
        swapped = exchange ? testsupport::exchangeFolders(folder, decoy)
                           : QDir().rename(folder, aside) && QDir().rename(decoy, folder);
    });
    const auto unhook = qScopeGuard([] { setAtomicWriteHook({}); });
    std::optional<QString> image;
    if (write == u"capture")
        QVERIFY(store.add(QStringLiteral("third"), Kind::idea));
    else if (write == u"whole journal")
        QVERIFY(store.addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf")));
    else
        QVERIFY((image = store.attachImageFile(picture)));
    QVERIFY(swapped);
    setAtomicWriteHook({});

    QCOMPARE(testsupport::folderContents(folder), decoyBefore);
    QCOMPARE(testsupport::temporariesIn(tmp.path()), QStringList());
    // What was written is in the store's own folder, now at another path.
    const QString held = exchange ? decoy : aside;
    if (image)
        QCOMPARE(readAll(held + QStringLiteral("/Images/") + *image), QByteArray("a picture"));
    else
        QCOMPARE(readAll(held + QStringLiteral("/entries.json")), encoded(store));
    QVERIFY(!QFileInfo::exists(held + QStringLiteral("/Images/kept.png")));
}

void TestStore::nonFiniteNumbersAreRefusedNotWrittenAsNull()
{
    QTemporaryDir tmp;
    OpenStore store(tmp.path());
    QVERIFY(store.addEntry(QStringLiteral("fine")));
    const QByteArray before = readAll(store.url());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Could not save: .* not a finite number")));
    QVERIFY(!store.addEntry(QStringLiteral("broken"), std::nan("")));
    QVERIFY(store.error()->startsWith(savePrefix));
    QCOMPARE(store.entries().size(), 1);
    QCOMPARE(readAll(store.url()), before);
    QVERIFY(!OpenStore(tmp.path()).readOnly());
}

void TestStore::refusedChangeWritesNothingAndPublishesNothing()
{
    QTemporaryDir tmp;
    OpenStore store(tmp.path());
    QSignalSpy entries(&store, &Store::entriesChanged);
    QVERIFY(!store.change([](Store::Lists &lists) {
        lists.entries.append(Entry{});
        return false;
    }));
    QVERIFY(store.entries().isEmpty());
    QCOMPARE(entries.count(), 0);
    QVERIFY(!QFile::exists(store.url()));
}

// A tick or a capture writes its one entry into the last save's bytes; the
// file must still be exactly the whole journal's encoding, whatever came
// before: a file read as it was, an empty list, a project, a failed save.
void TestStore::everySaveWritesTheWholeJournal()
{
    QTemporaryDir tmp;
    QVERIFY(writeAll(tmp.filePath(QStringLiteral("entries.json")), oneEntryV2));
    OpenStore store(tmp.path());
    const auto entry = [&store](int at) { return store.entries().at(at < 0 ? store.entries().size() + at : at); };
    const auto setText = [](const QString &text) { return [text](Entry &e) { e.text = text; }; };
    const auto tick = [](Entry &e) { e.completed = !e.completed; };
    const auto blockFile = [&store](bool blocked) {
        // A folder where the temporary file would go makes the write fail even as root.
        const QString aside = store.url() + QStringLiteral(".aside");
        if (blocked)
            QTest::ignoreMessage(QtWarningMsg, "Could not save: Is a directory");
        return blocked ? QFile::rename(store.url(), aside) && QDir().mkpath(store.url())
                       : QDir(store.url()).removeRecursively() && QFile::rename(aside, store.url());
    };
    const struct
    {
        const char *name;
        std::function<bool()> step;
    } steps[] = {
        {"tick in the file as read", [&] { return store.update(entry(0), tick); }},
        {"capture", [&] { return store.add(QStringLiteral("Ünï — \"quoted\"\n\ttab"), Kind::task, 7.25); }},
        {"capture with every field",
         [&] {
             return store.add(QStringLiteral("linked"), Kind::note, 8, QUuid::createUuid(), entry(0).id,
                              QStringLiteral("https://example.org"), QStringLiteral("a.png"), QStringLiteral("f1"));
         }},
        {"untick the first", [&] { return store.update(entry(0), tick); }},
        {"longer text in the middle", [&] { return store.update(entry(1), setText(QString(300, u'é'))); }},
        {"shorter text at the end", [&] { return store.update(entry(-1), setText(QStringLiteral("x"))); }},
        {"a project", [&] { return store.addProject(QStringLiteral("Garden"), 1, QStringLiteral("leaf")).has_value(); }},
        {"capture after the project", [&] { return store.add(QStringLiteral("after"), Kind::idea, 9); }},
        {"failed tick", [&] { return blockFile(true) && !store.update(entry(1), tick) && blockFile(false); }},
        {"tick after the failure", [&] { return store.update(entry(2), tick); }},
        {"failed capture", [&] { return blockFile(true) && !store.add(QStringLiteral("lost"), Kind::note) && blockFile(false); }},
        {"capture after the failure", [&] { return store.add(QStringLiteral("found"), Kind::note, 10); }},
        {"refused date",
         [&] {
             QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not a finite number")));
             return !store.update(entry(0), [](Entry &e) { e.date = std::nan(""); });
         }},
        {"tick after the refusal", [&] { return store.update(entry(-1), tick); }},
        // What the last save wrote is the rest of the next one, unless somebody
        // else wrote into the file since, or put another in its place.
        {"the file written into by another program",
         [&] {
             QFile file(store.url());
             const QByteArray bytes = readAll(store.url());
             const qsizetype text = bytes.indexOf("\"text\":\"") + 8;
             return file.open(QIODevice::ReadWrite) && file.seek(text) && file.write("XYZ", 3) == 3 &&
                    (file.close(), store.update(entry(1), tick));
         }},
        {"another file put in its place",
         [&] {
             const QString other = store.url() + QStringLiteral(".other");
             QByteArray bytes = readAll(store.url());
             bytes.replace("\"text\":\"", "\"text\":\"XYZ");
             return writeAll(other, bytes) && QFile::remove(store.url()) && QFile::rename(other, store.url()) &&
                    store.add(QStringLiteral("after the swap"), Kind::note, 11);
         }},
        {"tick after both", [&] { return store.update(entry(0), tick); }},
    };
    for (const auto &step : steps) {
        QVERIFY2(step.step(), step.name);
        QVERIFY2(readAll(store.url()) == encoded(store), step.name);
    }

    // The journal as read is encoded ahead on a thread of its own: the save
    // after that writes only its change, and a save before it makes it moot.
    // A file of the journal's own encoding is the rest of that save, and one
    // written otherwise (a key Kesu does not know) is not.
    QByteArray twoEntries = oneEntryV2;
    twoEntries.replace("}],", R"(},{"id":"7F9619FF-8B86-D011-B42D-00C04FC964FF","text":"two","kind":"Idea",)"
                              R"("date":6,"completed":false,"archived":false}],)");
    const QByteArray ownEncoding = [&] {
        std::optional<Journal> journal = decodeJournal(twoEntries, nullptr);
        journal->boards = QList<TaskBoard>();
        return *encodeJournal(*journal, nullptr);
    }();
    for (const bool savedBefore : {false, true}) {
      for (const QByteArray &file : {twoEntries, ownEncoding}) {
        QTemporaryDir dir;
        QVERIFY(writeAll(dir.filePath(QStringLiteral("entries.json")), file));
        OpenStore read(dir.path());
        QCOMPARE(read.entries().size(), 2);
        if (savedBefore)
            QVERIFY(read.update(read.entries().at(1), tick));
        QTRY_VERIFY(read.findChildren<QThread *>().isEmpty());
        QVERIFY(read.update(read.entries().at(0), setText(QStringLiteral("changed"))));
        QCOMPARE(readAll(read.url()), encoded(read));
        QVERIFY(read.add(QStringLiteral("three"), Kind::note, 7));
        QCOMPARE(readAll(read.url()), encoded(read));
      }
    }

    // A journal whose last save held no entries takes its first one in place too.
    QTemporaryDir empty;
    OpenStore fresh(empty.path());
    QVERIFY(fresh.addProject(QStringLiteral("Lab"), 2, QStringLiteral("hammer")));
    QVERIFY(fresh.add(QStringLiteral("first"), Kind::note, 1));
    QVERIFY(fresh.add(QStringLiteral("second"), Kind::note, 2));
    QCOMPARE(readAll(fresh.url()), encoded(fresh));
}

void TestStore::leftoverTemporariesGoAtLoad_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("removed");
    QTest::newRow("journal's") << QStringLiteral(".entries.json.kesu-a1B2c3") << true;
    QTest::newRow("version-1 copy's") << QStringLiteral(".entries-before-v2.json.kesu-ZZZZZZ") << true;
    QTest::newRow("someone's backup") << QStringLiteral("entries.json.backup") << false;
    QTest::newRow("longer suffix") << QStringLiteral(".entries.json.kesu-a1B2c3d") << false;
    QTest::newRow("another file's") << QStringLiteral(".inbox.json.kesu-a1B2c3") << false;
}

void TestStore::leftoverTemporariesGoAtLoad()
{
    QFETCH(QString, name);
    QFETCH(bool, removed);
    QTemporaryDir tmp;
    QVERIFY(writeAll(tmp.path() + QStringLiteral("/entries.json"), oneEntryV2));
    QVERIFY(writeAll(tmp.path() + QLatin1Char('/') + name, oneEntryV2));
    const OpenStore store(tmp.path());
    QCOMPARE(store.entries().size(), 1);
    QCOMPARE(QFile::exists(tmp.path() + QLatin1Char('/') + name), !removed);
}

// A crash mid-write while the folder was moved leaves the temporary file in
// the folder itself: the next launch cleans it there, and never a file of
// that name in a folder that took its path meanwhile.
void TestStore::leftoverTemporariesOfAMovedFolderGoFromItsOwn()
{
    QTemporaryDir tmp;
    const QString folder = tmp.path() + QStringLiteral("/Solvane");
    const QString leftover = QStringLiteral("/.entries.json.kesu-a1B2c3");
    QVERIFY(writeAll(folder + QStringLiteral("/entries.json"), oneEntryV2));
    QVERIFY(writeAll(folder + leftover, oneEntryV2));
    QVERIFY(writeAll(folder + QStringLiteral("/.fetched-ideas.json.kesu-a1B2c3"), "[]"));
    const OpenStore store(folder);
    QCOMPARE(store.entries().size(), 1);
    QVERIFY(!QFile::exists(folder + leftover));
    // The inbox's leftovers are the Fetch service's to clean when it loads it.
    QVERIFY(QFile::exists(folder + QStringLiteral("/.fetched-ideas.json.kesu-a1B2c3")));
    store.removeLeftovers(QStringLiteral("fetched-ideas.json"));
    QVERIFY(!QFile::exists(folder + QStringLiteral("/.fetched-ideas.json.kesu-a1B2c3")));

    // Moved, with a stranger's file of that name where it stood.
    QVERIFY(QDir().rename(folder, tmp.path() + QStringLiteral("/moved")));
    QVERIFY(writeAll(folder + QStringLiteral("/.fetched-ideas.json.kesu-ZZZZZZ"), "theirs"));
    QVERIFY(writeAll(tmp.path() + QStringLiteral("/moved/.fetched-ideas.json.kesu-YYYYYY"), "ours"));
    store.removeLeftovers(QStringLiteral("fetched-ideas.json"));
    QCOMPARE(readAll(folder + QStringLiteral("/.fetched-ideas.json.kesu-ZZZZZZ")), QByteArray("theirs"));
    QVERIFY(!QFile::exists(tmp.path() + QStringLiteral("/moved/.fetched-ideas.json.kesu-YYYYYY")));
}

QTEST_GUILESS_MAIN(TestStore)
#include "test_store.moc"
