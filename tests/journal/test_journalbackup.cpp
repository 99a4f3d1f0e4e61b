/*
 * Tests JournalBackup's export and import against real folders in temporary directories. The
 * helpers start one backup, wait for its finished signal and read its Outcome; others build
 * entries, projects and backup folders on disk, and Filled sets up a populated journal. Each test
 * prepares or damages a journal or a backup folder, runs an export or import, and then checks the
 * store's lists, its saved file, its Images folder, its error text and its change signals.
 * oneBackupAtATime holds an export in the middle of a write with WriteLatch, which shows that a
 * second start is refused and that cancel removes the half-made folder.
 */
#include "imagefixture.h"
#include "storefixture.h"

#include "journal/journalbackup.h"
#include "journal/taskboards.h"
#include "journal/uuidtext.h"
#include "platform/qt/dialogfilepicker.h"
#include "platform/qt/qtimageconverter.h"
#include "testsupport/filedialogs.h"
#include "testsupport/writelatch.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace kesu;
using testsupport::encoded;
using testsupport::makeFifo;
using testsupport::namesIn;
using testsupport::readAll;
using testsupport::twoHalves;
using testsupport::writeAll;
using testsupport::WriteLatch;

namespace {

// Every failed export must put an error starting with this text, and the tests also require more
// than 10 characters after it, so the message carries a reason.
const QString backupPrefix = QStringLiteral("Backup failed: ");
const QString importPrefix = QStringLiteral("Import failed: ");

using Outcome = JournalBackup::Outcome;

// Starts one backup and waits for its end; none when it could not start.
std::optional<Outcome> run(JournalBackup &backup, const std::function<bool()> &start)
{
    // The spy is made before start() so that a finished signal emitted inside start() is still
    // caught; that is why the wait is skipped when the spy already holds an emission.
    QSignalSpy finished(&backup, &JournalBackup::finished);
    if (!start())
        return std::nullopt;
    // A timeout after 60 seconds is treated like a refused start, so the caller's comparison with
    // an Outcome fails instead of reading an empty spy.
    if (finished.isEmpty() && !finished.wait(60000))
        return std::nullopt;
    // The first argument of the first finished emission is the Outcome, held in a QVariant.
    return finished.first().first().value<Outcome>();
}

// True only when the export starts and ends as Outcome::done; a refused start, a failure or a
// cancel all give false, because std::nullopt is unequal to every Outcome.
bool exported(Store &store, const QString &location)
{
    JournalBackup backup(store);
    return run(backup, [&] { return backup.startExport(location); }) == Outcome::done;
}

// Same as exported(), for an import of an existing backup folder.
bool imported(Store &store, const QString &folder)
{
    JournalBackup backup(store);
    return run(backup, [&] { return backup.startImport(folder); }) == Outcome::done;
}

// Makes a character device node readable and writable by its owner; mknod needs privileges, so
// callers skip their row when this returns false.
bool makeDevice(const QString &path)
{
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
}

// Encodes the store's in-memory entries, projects and boards the same way entries.json is written,
// so tests can compare memory with the file on disk byte for byte, or compare memory before and
// after an import.
QByteArray journalBytes(const Store &store)
{
    Journal journal;
    journal.entries = store.entries();
    journal.projects = store.projects();
    journal.boards = store.boards();
    return *encodeJournal(journal, nullptr);
}

// Each call gets a new random id unless one is passed; passing the same id twice builds the
// duplicate-id cases. The date is fixed, so entries differ only by id, text and picture name.
Entry entry(const QString &text, std::optional<QString> imageName = std::nullopt, QUuid id = QUuid::createUuid())
{
    Entry e;
    e.id = id;
    e.text = text;
    e.date = 3;
    e.imageName = std::move(imageName);
    return e;
}

Project project(const QString &name, QUuid id = QUuid::createUuid())
{
    Project p;
    p.id = id;
    p.name = name;
    return p;
}

// Lays out a backup folder in the shape import reads: an Images subfolder, made even when the map
// is empty, plus entries.json; each map key is a file name inside Images.
void writeBackup(const QString &folder, const Journal &journal, const QMap<QString, QByteArray> &images = {})
{
    QDir().mkpath(folder + QStringLiteral("/Images"));
    writeAll(folder + QStringLiteral("/entries.json"), *encodeJournal(journal, nullptr));
    for (auto it = images.cbegin(); it != images.cend(); ++it)
        writeAll(folder + QStringLiteral("/Images/") + it.key(), it.value());
}

// A journal in base/data with a project, its board with a card, two
// entries and one attached picture (made from base/in.png).
struct Filled
{
    // The store keeps a pointer to this converter, so it is declared before the store, built first
    // and destroyed last.
    QtImageConverter converter;
    OpenStore store;
    // Name of the attached picture inside store.images(); empty when attaching failed, which every
    // test using it checks first.
    QString image;

    explicit Filled(const QString &base)
        : store(base + QStringLiteral("/data"))
    {
        // A real PNG on disk for attachImageFile to read.
        writeAll(base + QStringLiteral("/in.png"), encoded(twoHalves(), "png"));
        // Set before attachImageFile, so the attach runs with a converter in place.
        store.setImageConverter(&converter);
        const QUuid p = store.addProject();
        image = store.attachImageFile(base + QStringLiteral("/in.png")).value_or(QString());
        store.addEntry(QStringLiteral("first"), image);
        store.addEntry(QStringLiteral("second"));
        // A card on the project's board, so the boards list that gets exported is not empty.
        TaskBoards(store).addTask(p, std::nullopt, QStringLiteral("card"));
    }
};

} // namespace

class TestJournalBackup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exportWritesTheJournalAndItsImages();
    void exportNeverReplacesOrLoops_data();
    void exportNeverReplacesOrLoops();
    void exportWhileReadOnlyCopiesThePreservedFile();
    void exportedBackupImportsBack();
    void importMergesWhatIsNew();
    void importNeedsImagesOnlyForAPictureToCopy_data();
    void importNeedsImagesOnlyForAPictureToCopy();
    void importFailsAndChangesNothing_data();
    void importFailsAndChangesNothing();
    void importWhoseSaveFailsPutsTheListsBack();
    void importIntoReadOnlyJournalOnlyCopiesImages();
    void oneBackupAtATime();
};

void TestJournalBackup::exportWritesTheJournalAndItsImages()
{
    QTemporaryDir tmp;
    Filled f(tmp.path());
    // With an empty name, the Images path comparisons below would read the folder itself instead
    // of a picture.
    QVERIFY(!f.image.isEmpty());
    // Everything in Images goes along, nested folders too, a linked picture as a file.
    QVERIFY(writeAll(f.store.images() + QStringLiteral("/nested/old.png"), "old"));
    // Export must copy everything in Images, not just attached pictures: a nested file and a
    // symlink that points outside the journal.
    QVERIFY(QFile::link(tmp.path() + QStringLiteral("/in.png"), f.store.images() + QStringLiteral("/linked.png")));

    const QString backup = tmp.path() + QStringLiteral("/Kesu-backup");
    QVERIFY(exported(f.store, backup));
    QVERIFY(!f.store.error());
    // The backup holds exactly these two names and nothing else.
    QCOMPARE(namesIn(backup), (QStringList{"Images", "entries.json"}));
    QCOMPARE(readAll(backup + QStringLiteral("/entries.json")), journalBytes(f.store));
    // Together with the line above, this shows that the file on disk, the memory and the backup
    // all agree.
    QCOMPARE(readAll(backup + QStringLiteral("/entries.json")), readAll(f.store.url()));
    QCOMPARE(namesIn(backup + QStringLiteral("/Images")), namesIn(f.store.images()));
    QCOMPARE(readAll(backup + QStringLiteral("/Images/") + f.image), readAll(*f.store.imageURL(f.image)));
    QCOMPARE(readAll(backup + QStringLiteral("/Images/nested/old.png")), QByteArray("old"));
    // The link arrives as a regular file holding its target's bytes.
    QVERIFY(!QFileInfo(backup + QStringLiteral("/Images/linked.png")).isSymLink());
    QCOMPARE(readAll(backup + QStringLiteral("/Images/linked.png")), readAll(tmp.path() + QStringLiteral("/in.png")));
}

void TestJournalBackup::exportNeverReplacesOrLoops_data()
{
    QTest::addColumn<QString>("where");
    // Each row names a target the export must refuse or fail on, leaving whatever is already there
    // untouched.
    QTest::newRow("folder of that name exists") << "existing folder";
    QTest::newRow("the default name exists as a folder, chosen in the dialog") << "existing folder in dialog";
    QTest::newRow("file of that name exists") << "existing file";
    QTest::newRow("parent folder missing") << "no parent";
    QTest::newRow("inside the Images folder") << "inside images";
    QTest::newRow("FIFO in the Images folder") << "fifo in images";
}

void TestJournalBackup::exportNeverReplacesOrLoops()
{
    QFETCH(QString, where);
    QTemporaryDir tmp;
    Filled f(tmp.path());
    QVERIFY(!f.image.isEmpty());
    QString location = tmp.path() + QStringLiteral("/Kesu-backup");
    QStringList before;
    // The dialog row starts from the same existing folder as the plain existing-folder row.
    const bool inDialog = where == QLatin1String("existing folder in dialog");
    if (where == QLatin1String("existing folder") || inDialog) {
        QVERIFY(writeAll(location + QStringLiteral("/mine.txt"), "mine"));
        // Snapshot of the folder's listing, so the test can prove the export added nothing to it.
        before = namesIn(location);
    } else if (where == QLatin1String("existing file")) {
        QVERIFY(writeAll(location, "mine"));
    } else if (where == QLatin1String("no parent")) {
        location = tmp.path() + QStringLiteral("/nowhere/Kesu-backup");
    } else if (where == QLatin1String("inside images")) {
        location = f.store.images() + QStringLiteral("/Kesu-backup");
    } else {
        // FIFO row: the location keeps its default name, which does not exist yet; the fault sits
        // in Images instead.
        QVERIFY(makeFifo(f.store.images() + QStringLiteral("/pipe")));
    }

    if (inDialog) {
        // The dialog opens in the home folder, where the first backup went;
        // Return on the proposed name answers it, and the export refuses it.
        const QByteArray home = qgetenv("HOME");
        // HOME points at tmp so the dialog opens where Kesu-backup already exists; it is restored
        // right after saveLocation returns, before any check can leave the function early.
        qputenv("HOME", tmp.path().toUtf8());
        DialogFilePicker picker;
        bool answered = false;
        // When the dialog appears, the proposed name is typed with Return; cancelIfOpen closes it
        // if Return did not, so saveLocation returns and the test cannot hang.
        testsupport::whenShown([&](QFileDialog *dialog) {
            answered = testsupport::typeAndReturn(dialog, QStringLiteral("Kesu-backup"));
            testsupport::cancelIfOpen(dialog);
        });
        const auto chosen = picker.saveLocation(QStringLiteral("Kesu-backup"), QStringLiteral("Export backup"));
        qputenv("HOME", home);
        QVERIFY2(answered, "Return walked into the folder instead of answering it");
        QVERIFY(chosen);
        location = *chosen;
    }
    JournalBackup backup(f.store);
    // The FIFO is found only while Images is copied, so the start succeeds and the run ends as
    // failed.
    if (where == QLatin1String("fifo in images")) {
        // Met only as the pictures are copied.
        QVERIFY(run(backup, [&] { return backup.startExport(location); }) == Outcome::failed);
    } else {
        // Refused before anything is made: nothing runs.
        QVERIFY(!backup.startExport(location));
        // running() being false shows that the refusal left no job behind.
        QVERIFY(!backup.running());
    }
    QVERIFY(f.store.error());
    QVERIFY2(f.store.error()->startsWith(backupPrefix), qPrintable(*f.store.error()));
    QVERIFY(f.store.error()->size() > backupPrefix.size() + 10);
    // Existing targets keep their contents. Every other row needs the location absent, including
    // the FIFO row, whose half-written backup folder must be gone after the failure.
    if (where == QLatin1String("existing folder") || inDialog) {
        QCOMPARE(namesIn(location), before);
        QCOMPARE(readAll(location + QStringLiteral("/mine.txt")), QByteArray("mine"));
    } else if (where == QLatin1String("existing file"))
        QCOMPARE(readAll(location), QByteArray("mine"));
    else
        QVERIFY(!QFileInfo::exists(location));
}

void TestJournalBackup::exportWhileReadOnlyCopiesThePreservedFile()
{
    QTemporaryDir tmp;
    QByteArray preserved;
    QString image;
    {
        Filled f(tmp.path());
        image = f.image;
        // Changing version 2 to 3 leaves a file the store does not load; once reopened, the store
        // is read-only with empty lists, as the checks below show.
        preserved = readAll(f.store.url()).replace("\"version\":2", "\"version\":3");
        QVERIFY(writeAll(f.store.url(), preserved));
    }
    // Reopened after the block's Filled has been destroyed.
    OpenStore store(tmp.path() + QStringLiteral("/data"));
    QVERIFY(store.readOnly());
    QVERIFY(store.entries().isEmpty());

    // The backup holds every entry the file holds, not the empty journal in memory.
    const QString backup = tmp.path() + QStringLiteral("/Kesu-backup");
    QVERIFY(exported(store, backup));
    // The backup is the preserved file byte for byte, not an encoding of the empty lists in
    // memory.
    QCOMPARE(readAll(backup + QStringLiteral("/entries.json")), preserved);
    QCOMPARE(readAll(backup + QStringLiteral("/Images/") + image), readAll(*store.imageURL(image)));
    // The load error stays; a successful export does not replace it.
    QVERIFY(store.error()->startsWith(QStringLiteral("Could not load your journal.")));

    // Nothing regular to copy: a failure, never an empty backup.
    QTemporaryDir other;
    // entries.json as a folder gives a read-only store with no regular file to copy, so the export
    // must fail and leave no folder behind.
    QVERIFY(QDir().mkpath(other.path() + QStringLiteral("/entries.json")));
    OpenStore broken(other.path());
    QVERIFY(broken.readOnly());
    QVERIFY(!exported(broken, other.path() + QStringLiteral("/Kesu-backup")));
    QVERIFY(broken.error()->startsWith(backupPrefix));
    QVERIFY(!QFileInfo::exists(other.path() + QStringLiteral("/Kesu-backup")));
}

void TestJournalBackup::exportedBackupImportsBack()
{
    QTemporaryDir tmp;
    Filled f(tmp.path());
    QVERIFY(!f.image.isEmpty());
    const QString backup = tmp.path() + QStringLiteral("/Kesu-backup");
    QVERIFY(exported(f.store, backup));

    // Into the same journal: nothing new, nothing copied, saved, error
    // cleared (a second export to the same place leaves one to clear).
    QVERIFY(!exported(f.store, backup));
    QVERIFY(f.store.error());
    const QByteArray before = journalBytes(f.store);
    const QStringList images = namesIn(f.store.images());
    QSignalSpy entries(&f.store, &Store::entriesChanged);
    QSignalSpy boards(&f.store, &Store::boardsChanged);
    // Removing the saved file shows that an import writes it again even when nothing new is
    // merged.
    QVERIFY(QFile::remove(f.store.url()));
    QVERIFY(imported(f.store, backup));
    QVERIFY(!f.store.error());
    QCOMPARE(journalBytes(f.store), before);
    QCOMPARE(readAll(f.store.url()), before);
    QCOMPARE(namesIn(f.store.images()), images);
    // No change signals, because the lists are unchanged.
    QCOMPARE(entries.count(), 0);
    QCOMPARE(boards.count(), 0);

    // Into an empty journal: everything, ids and all.
    QTemporaryDir other;
    OpenStore fresh(other.path());
    QVERIFY(imported(fresh, backup));
    // Equal bytes prove that ids, projects and boards came over unchanged.
    QCOMPARE(journalBytes(fresh), before);
    QCOMPARE(readAll(*fresh.imageURL(f.image)), readAll(*f.store.imageURL(f.image)));
}

void TestJournalBackup::importMergesWhatIsNew()
{
    QTemporaryDir tmp;
    OpenStore store(tmp.path() + QStringLiteral("/data"));
    const QUuid kept = store.addEntry(QStringLiteral("mine"));
    const QUuid home = store.addProject(QStringLiteral("Home"));
    QVERIFY(TaskBoards(store).ensureTaskBoard(home));
    const QUuid homeBoard = TaskBoards(store).taskBoard(home)->id;
    QVERIFY(writeAll(store.images() + QStringLiteral("/present.png"), "mine"));

    const QUuid twice = QUuid::createUuid();
    const QUuid newProject = QUuid::createUuid();
    const QUuid repeatedProject = QUuid::createUuid();
    const QUuid otherProject = QUuid::createUuid();
    Journal backup;
    // The cases are one entry sharing the local entry's id, two backup entries sharing one id, a
    // picture name beginning with "..", and a picture name already present locally.
    backup.entries = {
        entry(QStringLiteral("theirs, same id"), std::nullopt, kept),
        entry(QStringLiteral("new one"), QStringLiteral("new.png")),
        entry(QStringLiteral("first of two"), QStringLiteral("first.png"), twice),
        entry(QStringLiteral("second of two"), QStringLiteral("second.png"), twice),
        entry(QStringLiteral("climbing"), QStringLiteral("..evil.png")),
        entry(QStringLiteral("already there"), QStringLiteral("present.png")),
    };
    // Home reuses the local project's id; Repeated A and B share one id.
    backup.projects = {project(QStringLiteral("Theirs"), home), project(QStringLiteral("New"), newProject),
                       project(QStringLiteral("Repeated A"), repeatedProject),
                       project(QStringLiteral("Repeated B"), repeatedProject),
                       project(QStringLiteral("Other"), otherProject)};
    // sameID takes the local board's id for another project; forHome is a second board for Home;
    // forNobody's project is in neither list; secondForNew is a second board for New; repeatedID
    // reuses forRepeated's id.
    TaskBoard sameID = TaskBoard::empty(newProject);
    sameID.id = homeBoard;
    TaskBoard forHome = TaskBoard::empty(home);
    TaskBoard forNobody = TaskBoard::empty(QUuid::createUuid());
    TaskBoard forNew = TaskBoard::empty(newProject);
    TaskBoard secondForNew = TaskBoard::empty(newProject);
    TaskBoard forRepeated = TaskBoard::empty(repeatedProject);
    TaskBoard repeatedID = TaskBoard::empty(otherProject);
    repeatedID.id = forRepeated.id;
    backup.boards = QList<TaskBoard>{sameID, forHome, forNobody, forNew, secondForNew, forRepeated, repeatedID};
    const QString folder = tmp.path() + QStringLiteral("/backup");
    writeBackup(folder, backup,
                {{QStringLiteral("new.png"), "new"},
                 {QStringLiteral("first.png"), "first"},
                 {QStringLiteral("second.png"), "second"},
                 {QStringLiteral("present.png"), "theirs"}});
    // A file whose name matches the ".." entry really exists in the backup, so the test can show
    // it is still not copied.
    QVERIFY(writeAll(folder + QStringLiteral("/Images/..evil.png"), "evil"));

    QVERIFY(imported(store, folder));
    QVERIFY(!store.error());
    QStringList texts;
    for (const Entry &e : store.entries())
        texts << e.text;
    // The local "mine" wins over the same-id entry, only the first of the two same-id entries
    // comes over, the ".." entry is kept, and local entries come first, then backup order.
    QCOMPARE(texts, (QStringList{"mine", "new one", "first of two", "climbing", "already there"}));
    QStringList names;
    for (const Project &p : store.projects())
        names << p.name;
    // Home keeps its local name and Repeated B is dropped because its id was already taken.
    QCOMPARE(names, (QStringList{"Home", "New", "Repeated A", "Other"}));
    // Only forNew and forRepeated are added; the dropped boards each have an id already present, a
    // project that already has a board, or a project in neither list.
    QCOMPARE(store.boards().size(), 3);
    QCOMPARE(store.boards().at(0).id, homeBoard);
    QCOMPARE(store.boards().at(1), forNew);
    QCOMPARE(store.boards().at(2), forRepeated);

    // second.png is not copied because its entry was dropped; present.png keeps the local "mine"
    // bytes; ..evil.png is never copied.
    QCOMPARE(namesIn(store.images()), (QStringList{"first.png", "new.png", "present.png"}));
    QCOMPARE(readAll(store.images() + QStringLiteral("/present.png")), QByteArray("mine"));
    QCOMPARE(readAll(store.images() + QStringLiteral("/first.png")), QByteArray("first"));
    // Index 3 is "climbing"; it keeps its picture name even though no file was copied for it.
    QCOMPARE(store.entries().at(3).imageName, QStringLiteral("..evil.png"));
    // The merged lists were saved to the journal's file.
    QCOMPARE(readAll(store.url()), journalBytes(store));

    // A backup without pictures needs no Images folder.
    Journal plain;
    plain.entries = {entry(QStringLiteral("plain"))};
    // This backup has entries.json but no Images folder at all.
    const QString bare = tmp.path() + QStringLiteral("/bare");
    QVERIFY(writeAll(bare + QStringLiteral("/entries.json"), *encodeJournal(plain, nullptr)));
    QVERIFY(imported(store, bare));
    QCOMPARE(store.entries().last().text, QStringLiteral("plain"));
}

void TestJournalBackup::importNeedsImagesOnlyForAPictureToCopy_data()
{
    QTest::addColumn<QString>("images");
    QTest::newRow("Images is a file") << "file";
    QTest::newRow("Images is a FIFO") << "fifo";
    QTest::newRow("Images is a link") << "link";
    QTest::newRow("Images is missing") << "missing";
}

void TestJournalBackup::importNeedsImagesOnlyForAPictureToCopy()
{
    QFETCH(QString, images);
    QTemporaryDir tmp;
    OpenStore store(tmp.path() + QStringLiteral("/data"));
    QVERIFY(writeAll(store.images() + QStringLiteral("/present.png"), "mine"));

    // New entries without a picture, one whose picture the journal has, and
    // one whose name is never copied: none of them needs the backup's Images.
    Journal journal;
    journal.entries = {entry(QStringLiteral("plain")), entry(QStringLiteral("pictured"), QStringLiteral("present.png")),
                       entry(QStringLiteral("climbing"), QStringLiteral("../x.png"))};
    const QString folder = tmp.path() + QStringLiteral("/backup");
    writeBackup(folder, journal);
    const QString imagesFolder = folder + QStringLiteral("/Images");
    // Removed, then replaced by a file, a FIFO or a link; the "missing" row leaves it absent.
    QVERIFY(QDir(imagesFolder).removeRecursively());
    if (images == QLatin1String("file"))
        QVERIFY(writeAll(imagesFolder, "not a folder"));
    else if (images == QLatin1String("fifo"))
        QVERIFY(makeFifo(imagesFolder));
    else if (images == QLatin1String("link"))
        QVERIFY(QFile::link(tmp.path(), imagesFolder));

    QVERIFY(imported(store, folder));
    QVERIFY(!store.error());
    QCOMPARE(store.entries().size(), 3);
    // Nothing was copied, and the local picture is still the only one.
    QCOMPARE(namesIn(store.images()), QStringList{QStringLiteral("present.png")});
    QCOMPARE(readAll(store.url()), journalBytes(store));
}

void TestJournalBackup::importFailsAndChangesNothing_data()
{
    QTest::addColumn<QString>("damage");
    // Each row damages one part of an otherwise good backup; every one must end with the journal,
    // its file and its signals untouched.
    QTest::newRow("no entries.json") << "no journal";
    QTest::newRow("version-1 list") << "bare list";
    QTest::newRow("version 3") << "version 3";
    QTest::newRow("bad JSON") << "bad JSON";
    QTest::newRow("entries.json is a link") << "journal link";
    QTest::newRow("entries.json is a FIFO") << "journal fifo";
    QTest::newRow("entries.json is a device") << "journal device";
    QTest::newRow("entries.json is a folder") << "journal folder";
    QTest::newRow("Images is a link") << "images link";
    QTest::newRow("Images is a FIFO") << "images fifo";
    QTest::newRow("Images is missing") << "images missing";
    QTest::newRow("image is a link") << "image link";
    QTest::newRow("image is a FIFO") << "image fifo";
    QTest::newRow("image is a device") << "image device";
    QTest::newRow("image is missing") << "image missing";
    QTest::newRow("chosen path is a FIFO") << "chosen fifo";
}

void TestJournalBackup::importFailsAndChangesNothing()
{
    QFETCH(QString, damage);
    QTemporaryDir tmp;
    OpenStore store(tmp.path() + QStringLiteral("/data"));
    store.addEntry(QStringLiteral("mine"));
    const QUuid p = store.addProject();
    TaskBoards(store).addTask(p, std::nullopt, QStringLiteral("card"));

    // A good backup with two new pictured entries, a project and a board,
    // and a copy of it outside for links to point at.
    const QUuid theirProject = QUuid::createUuid();
    Journal journal;
    // Both entries have pictures, so damage to b.png alone must fail the whole import even though
    // a.png is fine.
    journal.entries = {entry(QStringLiteral("a"), QStringLiteral("a.png")),
                       entry(QStringLiteral("b"), QStringLiteral("b.png"))};
    journal.projects = {project(QStringLiteral("Theirs"), theirProject)};
    journal.boards = QList<TaskBoard>{TaskBoard::empty(theirProject)};
    const QMap<QString, QByteArray> images{{QStringLiteral("a.png"), "a"}, {QStringLiteral("b.png"), "b"}};
    QString folder = tmp.path() + QStringLiteral("/backup");
    // A full, valid copy, so links point at good content and any failure comes from the link
    // itself.
    const QString outside = tmp.path() + QStringLiteral("/outside");
    writeBackup(folder, journal, images);
    writeBackup(outside, journal, images);
    const QString json = folder + QStringLiteral("/entries.json");
    const QString imagesFolder = folder + QStringLiteral("/Images");
    const QString image = imagesFolder + QStringLiteral("/b.png");

    if (damage == QLatin1String("no journal")) {
        QVERIFY(QFile::remove(json));
    } else if (damage == QLatin1String("bare list")) {
        QVERIFY(writeAll(json, "[]"));
    } else if (damage == QLatin1String("version 3")) {
        QVERIFY(writeAll(json, readAll(json).replace("\"version\":2", "\"version\":3")));
    } else if (damage == QLatin1String("bad JSON")) {
        QVERIFY(writeAll(json, "{\"version\":2,"));
    } else if (damage.startsWith(QLatin1String("journal"))) {
        QVERIFY(QFile::remove(json));
        if (damage.endsWith(QLatin1String("link")))
            QVERIFY(QFile::link(outside + QStringLiteral("/entries.json"), json));
        else if (damage.endsWith(QLatin1String("fifo")))
            QVERIFY(makeFifo(json));
        else if (damage.endsWith(QLatin1String("folder")))
            QVERIFY(QDir().mkpath(json));
        else if (!makeDevice(json))
            QSKIP("Device nodes cannot be made here.");
    } else if (damage.startsWith(QLatin1String("images"))) {
        QVERIFY(QDir(imagesFolder).removeRecursively());
        if (damage.endsWith(QLatin1String("link")))
            QVERIFY(QFile::link(outside + QStringLiteral("/Images"), imagesFolder));
        else if (damage.endsWith(QLatin1String("fifo")))
            QVERIFY(makeFifo(imagesFolder));
    } else if (damage.startsWith(QLatin1String("image "))) {
        QVERIFY(QFile::remove(image));
        if (damage.endsWith(QLatin1String("link")))
            QVERIFY(QFile::link(outside + QStringLiteral("/Images/b.png"), image));
        else if (damage.endsWith(QLatin1String("fifo")))
            QVERIFY(makeFifo(image));
        else if (damage.endsWith(QLatin1String("device")) && !makeDevice(image))
            QSKIP("Device nodes cannot be made here.");
    } else {
        folder = tmp.path() + QStringLiteral("/pipe");
        QVERIFY(makeFifo(folder));
    }

    // Snapshots are taken after the damage and before the import, so only the import's effects are
    // compared.
    const QByteArray lists = journalBytes(store);
    const QByteArray file = readAll(store.url());
    QSignalSpy entries(&store, &Store::entriesChanged);
    QSignalSpy projects(&store, &Store::projectsChanged);
    QSignalSpy boards(&store, &Store::boardsChanged);
    QVERIFY(!imported(store, folder));
    QVERIFY(store.error());
    QVERIFY2(store.error()->startsWith(importPrefix), qPrintable(*store.error()));
    QVERIFY(store.error()->size() > importPrefix.size() + 10);
    QCOMPARE(journalBytes(store), lists);
    QCOMPARE(readAll(store.url()), file);
    // A failed import must emit none of the three change signals.
    QCOMPARE(entries.count() + projects.count() + boards.count(), 0);
    // Nothing is taken from a special file or through a link.
    QVERIFY(!QFileInfo::exists(store.images() + QStringLiteral("/b.png")));
}

void TestJournalBackup::importWhoseSaveFailsPutsTheListsBack()
{
    QTemporaryDir tmp;
    OpenStore store(tmp.path() + QStringLiteral("/data"));
    store.addEntry(QStringLiteral("mine"));
    Journal journal;
    journal.entries = {entry(QStringLiteral("a"), QStringLiteral("a.png"))};
    journal.projects = {project(QStringLiteral("Theirs"))};
    const QString folder = tmp.path() + QStringLiteral("/backup");
    writeBackup(folder, journal, {{QStringLiteral("a.png"), "a"}});

    const QByteArray lists = journalBytes(store);
    // While blocked exists, the import's save to store.url() is expected to fail, as the
    // savePrefix check shows.
    WriteBlocker blocked(store.url());
    QVERIFY(!imported(store, folder));
    QVERIFY(store.error()->startsWith(savePrefix));
    // After the failed save, the in-memory lists are back to their state before the import.
    QCOMPARE(journalBytes(store), lists);
    // The copied picture stays; it is harmless and the next import skips it.
    QCOMPARE(readAll(store.images() + QStringLiteral("/a.png")), QByteArray("a"));
}

void TestJournalBackup::importIntoReadOnlyJournalOnlyCopiesImages()
{
    QTemporaryDir tmp;
    const QString data = tmp.path() + QStringLiteral("/data");
    // "{" cannot be parsed, so the store opens read-only with a load error.
    QVERIFY(writeAll(data + QStringLiteral("/entries.json"), "{"));
    OpenStore store(data);
    QVERIFY(store.readOnly());
    const auto message = store.error();
    Journal journal;
    journal.entries = {entry(QStringLiteral("a"), QStringLiteral("a.png"))};
    const QString folder = tmp.path() + QStringLiteral("/backup");
    writeBackup(folder, journal, {{QStringLiteral("a.png"), "a"}});

    QSignalSpy errors(&store, &Store::errorChanged);
    QVERIFY(!imported(store, folder));
    QVERIFY(store.entries().isEmpty());
    // The load error stays as it was with no errorChanged signal, the file is untouched, and the
    // picture is still copied into Images.
    QCOMPARE(store.error(), message);
    QCOMPARE(errors.count(), 0);
    QCOMPARE(readAll(store.url()), QByteArray("{"));
    QCOMPARE(readAll(store.images() + QStringLiteral("/a.png")), QByteArray("a"));
}

void TestJournalBackup::oneBackupAtATime()
{
    QTemporaryDir tmp;
    Filled f(tmp.path());
    const QString location = tmp.path() + QStringLiteral("/Kesu-backup");
    const QString other = tmp.path() + QStringLiteral("/other");
    JournalBackup backup(f.store);
    QSignalSpy finished(&backup, &JournalBackup::finished);
    // latch.held() counts writes being held, and release() lets them go, which pauses the export
    // partway through.
    WriteLatch latch;
    QVERIFY(backup.startExport(location));
    // Waits until the export is held in its write.
    QTRY_COMPARE(latch.held(), 1);

    // A second start, while the journal is written into the backup, is
    // turned away without a word.
    QVERIFY(!backup.startExport(other));
    QVERIFY(!backup.startImport(location));
    QVERIFY(!f.store.error());
    QVERIFY(!QFileInfo::exists(other));

    // Cancelled before its pictures: the folder goes, whatever was in it.
    backup.cancel();
    latch.release();
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().value<Outcome>(), Outcome::cancelled);
    QVERIFY(!backup.running());
    QVERIFY(!QFileInfo::exists(location));
    QVERIFY(!f.store.error());

    // Then the next one runs to its end.
    latch.release(1000);
    QVERIFY(run(backup, [&] { return backup.startExport(location); }) == Outcome::done);
    QCOMPARE(namesIn(location + QStringLiteral("/Images")), namesIn(f.store.images()));
}

// QTEST_MAIN makes the application and runs each private slot as a test; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestJournalBackup)
#include "test_journalbackup.moc"
