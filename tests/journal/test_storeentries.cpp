/*
 * Tests the journal Store: adding and updating entries and projects, the cases it refuses, how a
 * save is tied to its change signals, the walk up and down entry threads, and the markdown export.
 * Each test opens a Store on a QTemporaryDir. Some tests first seed entries.json through
 * writeJournal so that ids are known in advance. Results are checked three ways: in the Store's
 * lists, with QSignalSpy on its signals, and in the bytes on disk, often by opening a second Store
 * on the same folder. The data-driven tests pair a _data slot that adds rows with a test slot that
 * reads them through QFETCH.
 */
#include "journal/journalcoding.h"
#include "journal/store.h"
#include "journal/storefixture.h"
#include "journal/uuidtext.h"
#include "journal/weekmarkdown.h"
#include "testsupport/entrytexts.h"
#include "testsupport/tempfolder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

// Registers Entry with the meta-type system so that QTest::addColumn<Entry> and QFETCH(Entry, ...)
// compile for the lineage and descendants rows.
Q_DECLARE_METATYPE(kesu::Entry)

using namespace kesu;
using testsupport::readAll;
using testsupport::texts;
using testsupport::writeAll;

namespace {

// Builds a fixed UUID whose last group is n as a 12-digit zero-padded decimal, so n = 7 gives
// 00000000-0000-0000-0000-000000000007. This lets data rows refer to entries by number, and
// reloading gives back the same ids.
QUuid fixedId(int n)
{
    return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// The text defaults to "entry N", so texts() of any result reads as a list of ids. The parent is
// set only when one is given, and the date defaults to 0.
Entry entry(int id, std::optional<int> parent = std::nullopt, double date = 0, const QString &text = {})
{
    Entry e;
    e.id = fixedId(id);
    // An empty text argument is replaced, so this helper cannot build an entry with empty text.
    e.text = text.isEmpty() ? QStringLiteral("entry %1").arg(id) : text;
    e.date = date;
    if (parent)
        e.parentID = fixedId(*parent);
    return e;
}

// A journal file holding exactly these records, so that a test can set up
// threads with known ids.
void writeJournal(const QString &folder, const QList<Entry> &entries, const QList<Project> &projects = {})
{
    Journal journal;
    journal.entries = entries;
    journal.projects = projects;
    journal.boards = QList<TaskBoard>();
    QString error;
    // QVERIFY returns only from this helper on failure, so the calling test goes on and fails
    // later at its own checks. The error text from encodeJournal is not inspected.
    QVERIFY(writeAll(folder + QStringLiteral("/entries.json"), *encodeJournal(journal, &error)));
}

} // namespace

// QTest runs each private slot as a test function, and each slot ending in _data supplies the rows
// for the slot of the same name without the suffix.
class TestStoreEntries : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addTrimsTheTextAndStoresTheRestAsPassed();
    void addRefusesBlankTextAndReadOnlyJournals();
    void changesArePublishedOnceAndOnlyAfterTheSave();
    void failedSaveLeavesEverythingAsBefore_data();
    void failedSaveLeavesEverythingAsBefore();
    void updateWorksOnTheStoredEntry();
    void updateKeepsTheIdAndTrimsAChangedText();
    void projectsAreTrimmedAndTheirAliasesCleaned();
    void updateProjectRefusals();
    void projectLookup();
    void lineage_data();
    void lineage();
    void descendants_data();
    void descendants();
    void markdownBuildsOneItemPerEntry();
    void markdownDateFollowsLocaleAndZone_data();
    void markdownDateFollowsLocaleAndZone();
};

// add trims whitespace, newlines included, from both ends of the text but keeps inner spacing.
// Every other argument, including the untrimmed link, is stored exactly as passed.
void TestStoreEntries::addTrimsTheTextAndStoresTheRestAsPassed()
{
    QTemporaryDir tmp;
    Store store(tmp.path());
    // A random id that names no stored project or entry is still accepted as both projectID and
    // parentID, so add does not check references.
    const QUuid nowhere = QUuid::createUuid();
    QVERIFY(store.add(QStringLiteral("  \n word  here \n "), Kind::resume, 12.5, nowhere, nowhere,
                      QStringLiteral(" https://example.org "), QStringLiteral("A.png"), QStringLiteral("ab12")));
    QCOMPARE(store.entries().size(), 1);
    const Entry e = store.entries().first();
    QCOMPARE(e.text, QStringLiteral("word  here"));
    QCOMPARE(e.kind, Kind::resume);
    QCOMPARE(e.date, 12.5);
    QCOMPARE(e.projectID, nowhere);
    QCOMPARE(e.parentID, nowhere);
    QCOMPARE(e.link, QStringLiteral(" https://example.org "));
    QCOMPARE(e.imageName, QStringLiteral("A.png"));
    QCOMPARE(e.fetchID, QStringLiteral("ab12"));
    QVERIFY(!e.completed && !e.archived);
    QVERIFY(!e.id.isNull());

    // A second entry gets its own id, lands at the end, and both are on disk.
    const double before = dateStampNow();
    QVERIFY(store.add(QStringLiteral("second"), Kind::note));
    QCOMPARE(store.entries().size(), 2);
    QVERIFY(store.entries().at(1).id != e.id);
    QVERIFY(store.entries().at(1).date >= before - 1);
    // When no link argument is passed, the stored link is absent rather than an empty string.
    QVERIFY(!store.entries().at(1).link);
    // A second Store on the same folder proves both entries and the untrimmed link reached the
    // file.
    const Store reloaded(tmp.path());
    QCOMPARE(texts(reloaded.entries()), (QStringList{"word  here", "second"}));
    QCOMPARE(reloaded.entries().first().link, QStringLiteral(" https://example.org "));
}

// Two kinds of refusal are checked. Blank input changes nothing and creates no file. A journal
// that failed to parse opens read-only and refuses every write.
void TestStoreEntries::addRefusesBlankTextAndReadOnlyJournals()
{
    QTemporaryDir tmp;
    {
        Store store(tmp.path());
        QSignalSpy entries(&store, &Store::entriesChanged);
        // U+2028 (line separator) counts as blank along with spaces, newlines and tabs.
        QVERIFY(!store.add(QStringLiteral(" \n\t\u2028 "), Kind::note));
        QVERIFY(store.entries().isEmpty());
        QCOMPARE(entries.count(), 0);
        QVERIFY(!QFile::exists(store.url()));
        QVERIFY(!store.addProject(QStringLiteral("  \n"), 0, QStringLiteral("leaf")));
        QVERIFY(store.projects().isEmpty());
    }

    // Unparseable JSON makes the store read-only with an error already set.
    QVERIFY(writeAll(tmp.path() + QStringLiteral("/entries.json"), "{broken"));
    Store store(tmp.path());
    QVERIFY(store.readOnly());
    const QString message = *store.error();
    QSignalSpy errors(&store, &Store::errorChanged);
    QVERIFY(!store.add(QStringLiteral("good text"), Kind::idea));
    QVERIFY(!store.addProject(QStringLiteral("Garden"), 1, QStringLiteral("leaf")));
    // Refused writes must keep the earlier error message, emit no errorChanged, and leave the
    // broken bytes untouched.
    QVERIFY(!store.update(Entry{}, [](Entry &e) { e.completed = true; }));
    QVERIFY(store.entries().isEmpty() && store.projects().isEmpty());
    QCOMPARE(*store.error(), message);
    QCOMPARE(errors.count(), 0);
    QCOMPARE(readAll(store.url()), QByteArray("{broken"));
}

void TestStoreEntries::changesArePublishedOnceAndOnlyAfterTheSave()
{
    QTemporaryDir tmp;
    Store store(tmp.path());
    // Whoever hears of a change finds it complete: in the lists and on disk.
    int heard = 0;
    // The slot opens a fresh Store from disk while the signal is being emitted. If entriesChanged
    // fired before the write, these comparisons would see the old file.
    connect(&store, &Store::entriesChanged, this, [&] {
        ++heard;
        const Store onDisk(tmp.path());
        QCOMPARE(onDisk.entries().size(), store.entries().size());
        QCOMPARE(onDisk.entries().last().text, store.entries().last().text);
        QCOMPARE(onDisk.entries().last().completed, store.entries().last().completed);
    });
    QSignalSpy projects(&store, &Store::projectsChanged);
    QVERIFY(store.add(QStringLiteral("one"), Kind::task));
    QCOMPARE(heard, 1);
    QVERIFY(store.update(store.entries().first(), [](Entry &e) { e.completed = true; }));
    QCOMPARE(heard, 2);
    // Entry changes emit only entriesChanged, and project changes only projectsChanged, as the
    // counts on both sides show.
    QCOMPARE(projects.count(), 0);
    QVERIFY(store.addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf")));
    QCOMPARE(projects.count(), 1);
    QCOMPARE(heard, 2);
}

// One row for each of the four operations that write the journal, so the same failure checks run
// against each.
void TestStoreEntries::failedSaveLeavesEverythingAsBefore_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("add") << "add";
    QTest::newRow("update") << "update";
    QTest::newRow("addProject") << "addProject";
    QTest::newRow("updateProject") << "updateProject";
}

void TestStoreEntries::failedSaveLeavesEverythingAsBefore()
{
    QFETCH(QString, operation);
    QTemporaryDir tmp;
    Store store(tmp.path());
    QVERIFY(store.add(QStringLiteral("kept"), Kind::note));
    const auto projectId = store.addProject(QStringLiteral("Garden"), 1, QStringLiteral("leaf"), {"gd"});
    QVERIFY(projectId);
    const QList<Entry> entriesBefore = store.entries();
    const QList<Project> projectsBefore = store.projects();
    const QByteArray fileBefore = readAll(store.url());

    QSignalSpy entries(&store, &Store::entriesChanged);
    QSignalSpy projects(&store, &Store::projectsChanged);
    QSignalSpy errors(&store, &Store::errorChanged);
    {
        // While blocked is alive, every operation below must return failure. fileAside() must
        // still hold the bytes from before the attempt.
        WriteBlocker blocked(store.url());
        if (operation == QLatin1String("add")) {
            QVERIFY(!store.add(QStringLiteral("lost"), Kind::idea));
        } else if (operation == QLatin1String("update")) {
            QVERIFY(!store.update(entriesBefore.first(), [](Entry &e) {
                e.text = QStringLiteral("changed");
                e.archived = true;
            }));
        } else if (operation == QLatin1String("addProject")) {
            QVERIFY(!store.addProject(QStringLiteral("Kitchen"), 2, QStringLiteral("fork")));
        } else {
            QVERIFY(!store.updateProject(projectsBefore.first(), QStringLiteral("Yard"), 3, QStringLiteral("sun"),
                                         {"y"}));
        }
        QCOMPARE(blocked.fileAside(), fileBefore);
    }

    // A failed save sets an error that starts with savePrefix and has more text after it. It emits
    // exactly one errorChanged and neither change signal.
    QVERIFY(store.error() && store.error()->startsWith(savePrefix));
    QVERIFY(store.error()->size() > savePrefix.size());
    QCOMPARE(errors.count(), 1);
    QCOMPARE(entries.count(), 0);
    QCOMPARE(projects.count(), 0);
    QCOMPARE(texts(store.entries()), texts(entriesBefore));
    // The update lambda set archived to true, so this shows the stored entry was left as it was,
    // not edited and then saved.
    QCOMPARE(store.entries().first().archived, false);
    QCOMPARE(store.projects(), projectsBefore);
    QCOMPARE(readAll(store.url()), fileBefore);

    // Once the disk is back, the same operation works and clears the error.
    QVERIFY(store.add(QStringLiteral("again"), Kind::note));
    // Any successful save clears the earlier save error.
    QVERIFY(!store.error());
}

// update finds the target by id alone and passes the stored entry to the lambda. It does not use
// the copy the caller holds.
void TestStoreEntries::updateWorksOnTheStoredEntry()
{
    QTemporaryDir tmp;
    writeJournal(tmp.path(), {entry(1), entry(2), entry(3)});
    Store store(tmp.path());

    // A stale copy names the entry; what it holds besides its id is ignored.
    Entry stale = store.entries().at(1);
    stale.text = QStringLiteral("stale text");
    stale.completed = true;
    QVERIFY(store.update(stale, [](Entry &e) { e.archived = true; }));
    QCOMPARE(texts(store.entries()), (QStringList{"entry 1", "entry 2", "entry 3"}));
    QVERIFY(store.entries().at(1).archived);
    // completed stays false because the stale copy's flag never reaches the store.
    QVERIFY(!store.entries().at(1).completed);
    QVERIFY(!store.entries().at(0).archived && !store.entries().at(2).archived);
    QVERIFY(Store(tmp.path()).entries().at(1).archived);

    // An id that is not stored changes and writes nothing.
    const QByteArray file = readAll(store.url());
    QSignalSpy entries(&store, &Store::entriesChanged);
    bool called = false;
    // For an unknown id the lambda is never called, no signal fires and the file is not rewritten.
    QVERIFY(!store.update(entry(9), [&](Entry &e) {
        called = true;
        e.archived = true;
    }));
    QVERIFY(!called);
    QCOMPARE(entries.count(), 0);
    QCOMPARE(readAll(store.url()), file);
}

// Whatever the lambda does to the id is undone, and a changed text is trimmed. An edit that leaves
// the text blank is refused in full, including its other changes.
void TestStoreEntries::updateKeepsTheIdAndTrimsAChangedText()
{
    QTemporaryDir tmp;
    writeJournal(tmp.path(), {entry(1), entry(2, 1, 0, QStringLiteral(" kept as read "))});
    Store store(tmp.path());

    QVERIFY(store.update(entry(1), [](Entry &e) {
        // The reassigned id is discarded: the entry keeps fixedId(1) in memory and on disk.
        e.id = QUuid::createUuid();
        e.text = QStringLiteral("\n  refined \t");
    }));
    QCOMPARE(store.entries().at(0).id, fixedId(1));
    QCOMPARE(store.entries().at(0).text, QStringLiteral("refined"));
    QCOMPARE(Store(tmp.path()).entries().at(0).id, fixedId(1));

    // A text the edit leaves alone stays as it was read.
    QVERIFY(store.update(entry(2), [](Entry &e) { e.completed = true; }));
    QCOMPARE(store.entries().at(1).text, QStringLiteral(" kept as read "));

    // An entry is never emptied: the whole edit is refused.
    const QByteArray file = readAll(store.url());
    QVERIFY(!store.update(entry(1), [](Entry &e) {
        e.text = QStringLiteral(" \n ");
        e.archived = true;
    }));
    QCOMPARE(store.entries().at(0).text, QStringLiteral("refined"));
    QVERIFY(!store.entries().at(0).archived);
    QCOMPARE(readAll(store.url()), file);
}

// Project names are trimmed. Aliases are cleaned as shown: "  GD " becomes "gd", "g.d" becomes "g
// d", the repeated "gd" and the blank "" are dropped, and "--" cleans to nothing and is dropped,
// leaving {"gd", "g d"}.
void TestStoreEntries::projectsAreTrimmedAndTheirAliasesCleaned()
{
    QTemporaryDir tmp;
    Store store(tmp.path());
    const auto id = store.addProject(QStringLiteral("  Garden \n"), 5, QStringLiteral("leaf"),
                                     {"  GD ", "g.d", "gd", "", "--"});
    QVERIFY(id);
    QCOMPARE(store.projects().size(), 1);
    Project p = store.projects().first();
    QCOMPARE(p.id, *id);
    QCOMPARE(p.name, QStringLiteral("Garden"));
    QCOMPARE(p.color, 5);
    QCOMPARE(p.symbol, QStringLiteral("leaf"));
    QCOMPARE(p.aliases, (QStringList{"gd", "g d"}));

    // Aliases that clean to nothing are still written as a list.
    const auto bare = store.addProject(QStringLiteral("Kitchen"), 0, QStringLiteral("fork"), {" ", "!!"});
    QVERIFY(bare && *bare != *id);
    QCOMPARE(store.projects().at(1).aliases, QStringList());
    // The raw JSON is read to confirm that an alias list which cleans to empty is still saved as
    // an array, not left out.
    const QJsonArray saved = QJsonDocument::fromJson(readAll(store.url())).object().value("projects").toArray();
    QVERIFY(saved.at(1).toObject().value("aliases").isArray());

    // Only the id of the passed project counts; the rest comes from the arguments.
    Project stale = p;
    stale.name = QStringLiteral("Stale");
    stale.aliases = QStringList{"st"};
    QVERIFY(store.updateProject(stale, QStringLiteral(" Yard "), 2, QStringLiteral("sun"), {"Big Yard", "big-yard"}));
    p = store.projects().first();
    QCOMPARE(p.id, *id);
    QCOMPARE(p.name, QStringLiteral("Yard"));
    QCOMPARE(p.color, 2);
    QCOMPARE(p.symbol, QStringLiteral("sun"));
    QCOMPARE(p.aliases, QStringList{"big yard"});
    QCOMPARE(Store(tmp.path()).projects(), store.projects());
}

// A blank name and an unknown id are both refused without touching memory, disk or signals.
// Neither sets an error, unlike a failed save.
void TestStoreEntries::updateProjectRefusals()
{
    QTemporaryDir tmp;
    Store store(tmp.path());
    QVERIFY(store.addProject(QStringLiteral("Garden"), 1, QStringLiteral("leaf"), {"gd"}));
    const Project before = store.projects().first();
    const QByteArray file = readAll(store.url());
    QSignalSpy projects(&store, &Store::projectsChanged);

    QVERIFY(!store.updateProject(before, QStringLiteral(" \n "), 2, QStringLiteral("sun"), {}));
    Project unknown = before;
    unknown.id = QUuid::createUuid();
    QVERIFY(!store.updateProject(unknown, QStringLiteral("Other"), 2, QStringLiteral("sun"), {}));

    QCOMPARE(store.projects().first(), before);
    QCOMPARE(projects.count(), 0);
    QCOMPARE(readAll(store.url()), file);
    QVERIFY(!store.error());
}

// With two projects sharing id 7, lookup returns the first in stored order. A null id and an
// unknown id both give nothing.
void TestStoreEntries::projectLookup()
{
    QTemporaryDir tmp;
    Project first{fixedId(7), QStringLiteral("First"), 0, QStringLiteral("leaf"), std::nullopt};
    Project twin{fixedId(7), QStringLiteral("Twin"), 1, QStringLiteral("leaf"), std::nullopt};
    Project other{fixedId(8), QStringLiteral("Other"), 2, QStringLiteral("leaf"), QStringList{}};
    writeJournal(tmp.path(), {}, {first, twin, other});
    const Store store(tmp.path());
    QVERIFY(!store.project(std::nullopt));
    QVERIFY(!store.project(fixedId(9)));
    QCOMPARE(store.project(fixedId(7))->name, QStringLiteral("First"));
    // other has an empty alias list rather than none, and it must come back equal after the round
    // trip through the file.
    QCOMPARE(*store.project(fixedId(8)), other);
}

// lineage lists the thread from its oldest reachable ancestor down to the given entry. The walk
// goes up by parentID and stops at a missing parent or at an id already visited. For the two-entry
// cycle, 1 leads to 2 and then back to 1, so it stops and gives "entry 2", "entry 1".
void TestStoreEntries::lineage_data()
{
    // Entries are numbered: entry(id, parent, date, text). Each row gives the
    // stored journal, the entry asked about and the expected thread.
    QTest::addColumn<QList<Entry>>("stored");
    QTest::addColumn<Entry>("given");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("no parent") << QList<Entry>{entry(1), entry(2)} << entry(1) << QStringList{"entry 1"};
    QTest::newRow("missing parent") << QList<Entry>{entry(1, 9)} << entry(1, 9) << QStringList{"entry 1"};
    QTest::newRow("chain") << QList<Entry>{entry(1), entry(2, 1), entry(3, 2), entry(4, 3)} << entry(3, 2)
                           << QStringList{"entry 1", "entry 2", "entry 3"};
    QTest::newRow("chain ends at a missing step")
        << QList<Entry>{entry(2, 1), entry(3, 2)} << entry(3, 2) << QStringList{"entry 2", "entry 3"};
    QTest::newRow("two-entry cycle") << QList<Entry>{entry(1, 2), entry(2, 1)} << entry(1, 2)
                                     << QStringList{"entry 2", "entry 1"};
    QTest::newRow("longer cycle") << QList<Entry>{entry(1, 3), entry(2, 1), entry(3, 2), entry(4, 3)} << entry(4, 3)
                                  << QStringList{"entry 1", "entry 2", "entry 3", "entry 4"};
    QTest::newRow("own parent") << QList<Entry>{entry(1, 1)} << entry(1, 1) << QStringList{"entry 1"};
    QTest::newRow("parent is its own parent")
        << QList<Entry>{entry(1, 1), entry(2, 1)} << entry(2, 1) << QStringList{"entry 1", "entry 2"};
    // The value passed in comes last as it is, even when the journal holds
    // another version of it.
    QTest::newRow("given value, not the stored one")
        << QList<Entry>{entry(1), entry(2, 1)} << entry(2, 1, 0, QStringLiteral("edited copy"))
        << QStringList{"entry 1", "edited copy"};
    // Lookup by id takes the first stored match, so the "later twin" never appears in the result.
    QTest::newRow("duplicate ids: the first is followed")
        << QList<Entry>{entry(1), entry(2, 1), entry(2, std::nullopt, 0, QStringLiteral("later twin")), entry(3, 2)}
        << entry(3, 2)
        << QStringList{"entry 1", "entry 2", "entry 3"};
    // A chain of 41 entries, 0 through 40, each the child of the one before, which shows the walk
    // has no depth cap below 41.
    QList<Entry> longThread{entry(0)};
    QStringList longExpected{"entry 0"};
    for (int i = 1; i <= 40; ++i) {
        longThread.append(entry(i, i - 1));
        longExpected.append(QStringLiteral("entry %1").arg(i));
    }
    // A later entry with a repeated id leads elsewhere; the first one is followed.
    longThread.append(entry(0, 41, 0, QStringLiteral("later twin")));
    longThread.append(entry(41, std::nullopt, 0, QStringLiteral("never reached")));
    // The stored 0 has no parent, so the walk ends there and never reaches 41 or the twin that
    // points to it.
    QTest::newRow("long thread") << longThread << entry(40, 39) << longExpected;
}

void TestStoreEntries::lineage()
{
    QFETCH(QList<Entry>, stored);
    QFETCH(Entry, given);
    QFETCH(QStringList, expected);
    QTemporaryDir tmp;
    writeJournal(tmp.path(), stored);
    const Store store(tmp.path());
    // Asserting not read-only confirms the seeded journal parsed, so an empty result cannot come
    // from a failed load.
    QVERIFY(!store.readOnly());
    QCOMPARE(texts(store.lineage(given)), expected);
}

// descendants collects every entry reachable through child links, leaves out the given entry, and
// sorts by date with ties in journal order. In the "equal dates" row, 5, 3 and 2 are children of 1
// and 4 is a child of 5. Sorting by date gives 2 (date 6), then 5, 3 and 4 (all date 7, in stored
// order).
void TestStoreEntries::descendants_data()
{
    QTest::addColumn<QList<Entry>>("stored");
    QTest::addColumn<Entry>("given");
    QTest::addColumn<QStringList>("expected");

    const QList<Entry> thread{entry(1, std::nullopt, 10), entry(2, 1, 20), entry(3, 2, 30), entry(4, std::nullopt, 5)};
    QTest::newRow("nothing continues it") << thread << thread.at(3) << QStringList{};
    QTest::newRow("children and grandchildren") << thread << thread.at(0) << QStringList{"entry 2", "entry 3"};
    QTest::newRow("from the middle") << thread << thread.at(1) << QStringList{"entry 3"};
    QTest::newRow("last step") << thread << thread.at(2) << QStringList{};
    QTest::newRow("by date, not by journal order")
        << QList<Entry>{entry(1, std::nullopt, 10), entry(2, 1, 50), entry(3, 1, 20), entry(4, 2, 30)} << entry(1)
        << QStringList{"entry 3", "entry 4", "entry 2"};
    QTest::newRow("equal dates keep journal order")
        << QList<Entry>{entry(1), entry(5, 1, 7), entry(3, 1, 7), entry(4, 5, 7), entry(2, 1, 6)} << entry(1)
        << QStringList{"entry 2", "entry 5", "entry 3", "entry 4"};
    // Only the given id matters, not its date or parent. Starting from 2, the walk reaches 3, then
    // 1 and 4, and then 2 again, which is dropped. By date that gives 1, 3, 4.
    QTest::newRow("cycle") << QList<Entry>{entry(1, 3, 1), entry(2, 1, 2), entry(3, 2, 3), entry(4, 3, 4)} << entry(2)
                           << QStringList{"entry 1", "entry 3", "entry 4"};
    QTest::newRow("cycle not through the entry")
        << QList<Entry>{entry(1, std::nullopt, 1), entry(2, 3, 2), entry(3, 2, 3), entry(4, 1, 4)} << entry(1)
        << QStringList{"entry 4"};
    QTest::newRow("own parent is no descendant")
        << QList<Entry>{entry(1, 1, 1), entry(2, 1, 2)} << entry(1) << QStringList{"entry 2"};
    // Entry 2 names 1 as its parent, but 1 is not stored, so the result is empty.
    QTest::newRow("an entry that is not stored")
        << QList<Entry>{entry(2, 1, 2), entry(3, 2, 3)} << entry(1) << QStringList{};
}

void TestStoreEntries::descendants()
{
    QFETCH(QList<Entry>, stored);
    QFETCH(Entry, given);
    QFETCH(QStringList, expected);
    QTemporaryDir tmp;
    writeJournal(tmp.path(), stored);
    const Store store(tmp.path());
    QVERIFY(!store.readOnly());
    QCOMPARE(texts(store.descendants(given)), expected);
}

// Items are ordered by date, and equal dates keep the order in which they were passed, so done
// comes before reflection. Each item is a bold kind label, a project name or "Unsorted", and the
// date, followed by the text indented two spaces. A present link adds its own line, and items are
// separated by a blank line with no trailing newline.
void TestStoreEntries::markdownBuildsOneItemPerEntry()
{
    QTemporaryDir tmp;
    const Project garden{fixedId(50), QStringLiteral("Garden *plot*"), 0, QStringLiteral("leaf"), std::nullopt};
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    // The test depends on the system holding zone data for this IANA id, so validity is checked
    // first.
    const QTimeZone zone("Europe/Helsinki");
    QVERIFY(zone.isValid());

    Entry done = entry(1, std::nullopt, 3000, QStringLiteral("Shipped it"));
    done.kind = Kind::done;
    done.projectID = garden.id;
    Entry insight = entry(2, std::nullopt, 1000, QStringLiteral("first line\nsecond line"));
    insight.kind = Kind::insight;
    insight.link = QStringLiteral(" https://example.org/a b ");
    Entry reflection = entry(3, std::nullopt, 3000, QStringLiteral("Same moment, passed later"));
    reflection.kind = Kind::reflection;
    reflection.projectID = fixedId(99); // a project that no longer exists
    Entry resume = entry(4, std::nullopt, 2000, QStringLiteral("Pick up here"));
    resume.kind = Kind::resume;
    // An empty but present link still produces a line of two spaces, as the expected "  \n" shows.
    // An absent link produces no line.
    resume.link = QString();
    writeJournal(tmp.path(), {}, {garden});
    const Store store(tmp.path());

    const auto date = [&](double stamp) { return markdownDate(stamp, locale, zone); };
    // Only the first text line is indented, the project name is not escaped, and the link keeps
    // its inner and outer spaces.
    const QString expected =
        QStringLiteral("- **Insight** · Unsorted · ") + date(1000) +
        QStringLiteral("\n  first line\nsecond line\n   https://example.org/a b \n\n") +
        QStringLiteral("- **Continue from here** · Unsorted · ") + date(2000) +
        QStringLiteral("\n  Pick up here\n  \n\n") + QStringLiteral("- **Created** · Garden *plot* · ") + date(3000) +
        QStringLiteral("\n  Shipped it\n\n") + QStringLiteral("- **Reflection** · Unsorted · ") + date(3000) +
        QStringLiteral("\n  Same moment, passed later");
    QCOMPARE(store.markdown({done, insight, reflection, resume}, locale, zone), expected);
    // An empty list gives an empty string when markdown is called with its default locale and
    // zone.
    QCOMPARE(store.markdown({}), QString());
}

// Each row gives a locale, an IANA zone id and a regular expression that the formatted date must
// fully match.
void TestStoreEntries::markdownDateFollowsLocaleAndZone_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("pattern");
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    // Newer locale data puts a narrow no-break space before "PM".
    QTest::newRow("en_US") << american << "UTC" << QStringLiteral("^Jan 5, 2024, 3:30[ \u202F]PM$");
    // The C locale reads as American English rather than as bare numbers.
    QTest::newRow("C") << QLocale::c() << "UTC" << QStringLiteral("^Jan 5, 2024, 3:30[ \u202F]PM$");
    // The zone moves the day and the hour.
    QTest::newRow("en_US in Tokyo") << american << "Asia/Tokyo" << QStringLiteral("^Jan 6, 2024, 12:30[ \u202F]AM$");
    // Each locale's own order and 24-hour clock, with the month by name.
    QTest::newRow("fi_FI") << QLocale(QLocale::Finnish, QLocale::Finland) << "UTC"
                           << QStringLiteral("^5\\. tammik\\. 2024 klo 15\\.30$");
    QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << "UTC"
                           << QStringLiteral("^5\\. Jan\\. 2024, 15:30$");
    // Helsinki is UTC+2 in January, so 15:30 UTC is shown as 17:30.
    QTest::newRow("de_DE in Helsinki") << QLocale(QLocale::German, QLocale::Germany) << "Europe/Helsinki"
                                       << QStringLiteral("^5\\. Jan\\. 2024, 17:30$");
    QTest::newRow("ja_JP") << QLocale(QLocale::Japanese, QLocale::Japan) << "UTC"
                           << QStringLiteral("^2024年1月5日 15:30$");
}

void TestStoreEntries::markdownDateFollowsLocaleAndZone()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, zone);
    QFETCH(QString, pattern);
    // 2024-01-05 15:30 UTC.
    const DateStamp stamp = dateStampFrom(QDateTime(QDate(2024, 1, 5), QTime(15, 30), QTimeZone::utc()));
    // QTimeZone takes the id as bytes, so the QString from the row is converted to Latin-1.
    const QTimeZone timeZone(zone.toLatin1());
    QVERIFY(timeZone.isValid());
    const QString shown = markdownDate(stamp, locale, timeZone);
    // QVERIFY2 prints the actual formatted string on failure, since a regex mismatch alone does
    // not show what was produced.
    QVERIFY2(QRegularExpression(pattern).match(shown).hasMatch(), qPrintable(shown));
}

// Creates a QCoreApplication-based main that runs the test slots. The .moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestStoreEntries)
#include "test_storeentries.moc"
