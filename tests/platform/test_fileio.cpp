/*
 * Checks the file helpers: writing a file atomically by path or inside a folder held open by a
 * descriptor, making folders, opening a subfolder, staging a file before it lands, and reading a
 * whole regular file under a size limit. The cases check the permission bits that result under
 * several umasks, how a symbolic link is followed or replaced, and that no temporary file is left
 * after a failure or a dropped staged write. They also use setAtomicWriteHook to swap a folder
 * mid-write and check that the write stays in the folder it settled on. A Umask object sets the
 * umask a case runs under, and namesIn lists hidden entries so that any leftover shows.
 */
#include "platform/fileio.h"
#include "testsupport/tempfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

using namespace kesu;
using testsupport::readAll;
using testsupport::Umask;
using testsupport::writeAll;

namespace {

// Uses lstat, so a link reports its own mode rather than its target's; a path that cannot be
// stat'ed gives 0.
mode_t modeOf(const QString &path)
{
    struct stat info
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}

// Everything in the folder, hidden files too: a temporary file left behind shows here.
QStringList namesIn(const QString &folder)
{
    // Sorted by name so the result can be compared with a fixed list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestFileIO : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void modeOfTheWrittenFile_data();
    void modeOfTheWrittenFile();
    void foldersAreNeverWritableByOthers_data();
    void foldersAreNeverWritableByOthers();
    void linksAreFollowedOrReplaced_data();
    void linksAreFollowedOrReplaced();
    void failureLeavesEverythingAsItWas();
    void stagedFileLandsOrLeavesNoTrace_data();
    void stagedFileLandsOrLeavesNoTrace();
    void writeStaysInTheFolderItSettledOn_data();
    void writeStaysInTheFolderItSettledOn();
    void subfolderIsOpenedOnlyAsAFolderOfItsOwn_data();
    void subfolderIsOpenedOnlyAsAFolderOfItsOwn();
    void readingTakesTheWholeFile_data();
    void readingTakesTheWholeFile();
};

void TestFileIO::modeOfTheWrittenFile_data()
{
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("existing"); // 0: no file yet
    QTest::addColumn<int>("asked");    // 0: none asked for
    QTest::addColumn<int>("expected");
    // A new file takes 0666 less the umask: 0666 & ~022 = 0644.
    QTest::newRow("new, umask 022") << 022 << 0 << 0 << 0644;
    // 0666 & ~077 = 0600.
    QTest::newRow("new, umask 077") << 077 << 0 << 0 << 0600;
    // Nobody else may write what Kesu makes, whatever the umask.
    QTest::newRow("new, no umask") << 0 << 0 << 0 << 0644;
    // A file being replaced keeps its own mode, here 0666, even where a new file would get 0644.
    QTest::newRow("replacing a shared file, no umask") << 0 << 0666 << 0 << 0666;
    // The existing 0600 is kept although umask 022 alone would give 0644.
    QTest::newRow("replacing a private file") << 022 << 0600 << 0 << 0600;
    QTest::newRow("replacing a shared file") << 077 << 0664 << 0 << 0664;
    // An asked mode beats both the existing file's 0644 and the umask's 0600.
    QTest::newRow("asked for, umask ignored") << 077 << 0644 << 0640 << 0640;
}

void TestFileIO::modeOfTheWrittenFile()
{
    QFETCH(int, umask);
    QFETCH(int, existing);
    QFETCH(int, asked);
    QFETCH(int, expected);
    QTemporaryDir tmp;
    const QString path = tmp.path() + QStringLiteral("/settings.json");
    if (existing) {
        QVERIFY(writeAll(path, "old"));
        // chmod after writing, so the set-up mode is exact whatever umask was in force.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(existing)), 0);
    }
    // The umask is set only after the existing file is prepared, so it shapes just the write under
    // test.
    const Umask mask{mode_t(umask)};
    QString description;
    // Default options ask for no mode.
    AtomicWrite options;
    if (asked)
        options.mode = mode_t(asked);
    QVERIFY2(writeFileAtomically(path, "new", &description, options), qPrintable(description));
    QCOMPARE(readAll(path), QByteArray("new"));
    // Masked with 07777 so only permission bits, not the file-type bits, are compared.
    QCOMPARE(int(modeOf(path) & 07777), expected);
    // Only the target is left, so the temporary file is gone.
    QCOMPARE(namesIn(tmp.path()), QStringList{QStringLiteral("settings.json")});
}

void TestFileIO::foldersAreNeverWritableByOthers_data()
{
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("expected");
    // Even with no umask, others and the group get no write: 0755.
    QTest::newRow("no umask") << 0 << 0755;
    QTest::newRow("umask 022") << 022 << 0755;
    // 0777 & ~077 = 0700.
    QTest::newRow("umask 077") << 077 << 0700;
}

void TestFileIO::foldersAreNeverWritableByOthers()
{
    QFETCH(int, umask);
    QFETCH(int, expected);
    QTemporaryDir tmp;
    const Umask mask{mode_t(umask)};
    QString description;
    QVERIFY2(makeFolders(tmp.path() + QStringLiteral("/a/b"), &description), qPrintable(description));
    QCOMPARE(int(modeOf(tmp.path() + QStringLiteral("/a")) & 07777), expected);
    // Both levels of the path are made, each with the same mode.
    QCOMPARE(int(modeOf(tmp.path() + QStringLiteral("/a/b")) & 07777), expected);
    // Already there is fine; a file in the way is not.
    QVERIFY(makeFolders(tmp.path() + QStringLiteral("/a/b"), &description));
    QVERIFY(writeAll(tmp.path() + QStringLiteral("/f"), "x"));
    QVERIFY(!makeFolders(tmp.path() + QStringLiteral("/f/c"), &description));
    // The message names the path component that failed, followed by the system's error text.
    QCOMPARE(description, QStringLiteral("The folder “f” couldn’t be created (Not a directory)."));
}

void TestFileIO::linksAreFollowedOrReplaced_data()
{
    QTest::addColumn<Links>("links");
    QTest::addColumn<bool>("dangling");
    QTest::newRow("followed") << Links::follow << false;
    QTest::newRow("followed, dangling") << Links::follow << true;
    QTest::newRow("replaced") << Links::refuse << false;
    QTest::newRow("replaced, dangling") << Links::refuse << true;
}

void TestFileIO::linksAreFollowedOrReplaced()
{
    QFETCH(Links, links);
    QFETCH(bool, dangling);
    QTemporaryDir tmp;
    const QString here = tmp.path() + QStringLiteral("/here");
    const QString elsewhere = tmp.path() + QStringLiteral("/elsewhere");
    QVERIFY(QDir().mkpath(here) && QDir().mkpath(elsewhere));
    const QString target = elsewhere + QStringLiteral("/real.json");
    if (!dangling) {
        QVERIFY(writeAll(target, "old"));
        // Made 0600 so that a followed write can be seen keeping the target's own mode.
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0600), 0);
    }
    const QString link = here + QStringLiteral("/file.json");
    // A relative link, resolved from the link's folder to elsewhere/real.json.
    QVERIFY(QFile::link(QStringLiteral("../elsewhere/real.json"), link));

    const Umask mask(022);
    QString description;
    // Links as given, with no mode asked.
    QVERIFY2(writeFileAtomically(link, "new", &description, {links, std::nullopt}), qPrintable(description));
    if (links == Links::follow) {
        // The link stays; what it names is written, with its own mode.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readAll(target), QByteArray("new"));
        // Following a dangling link makes the target as a new file, 0644 under umask 022.
        QCOMPARE(int(modeOf(target) & 07777), dangling ? 0644 : 0600);
    } else {
        // The link goes; what it named is untouched, and lends no mode.
        QVERIFY(!QFileInfo(link).isSymLink());
        QCOMPARE(readAll(link), QByteArray("new"));
        // The replacement takes the default mode, not the 0600 of what the link named.
        QCOMPARE(int(modeOf(link) & 07777), 0644);
        QCOMPARE(QFile::exists(target), !dangling);
        if (!dangling)
            QCOMPARE(readAll(target), QByteArray("old"));
    }
    QCOMPARE(namesIn(here), QStringList{QStringLiteral("file.json")});
    // Only a dangling link that is replaced leaves elsewhere empty; following it makes real.json
    // there.
    QCOMPARE(namesIn(elsewhere),
             dangling && links == Links::refuse ? QStringList() : QStringList{QStringLiteral("real.json")});
}

void TestFileIO::failureLeavesEverythingAsItWas()
{
    QTemporaryDir tmp;
    QString description;
    // No folder to write in.
    QVERIFY(!writeFileAtomically(tmp.path() + QStringLiteral("/missing/file.json"), "x", &description));
    // Write failures describe themselves as the bare system error text, unlike makeFolders' full
    // sentence.
    QCOMPARE(description, QStringLiteral("No such file or directory"));
    // A folder where the file would go: the rename fails, the folder and
    // what it holds stay, and the temporary file is gone.
    const QString folder = tmp.path() + QStringLiteral("/entries.json");
    QVERIFY(writeAll(folder + QStringLiteral("/inside"), "kept"));
    QVERIFY(!writeFileAtomically(folder, "x", &description));
    QCOMPARE(description, QStringLiteral("Is a directory"));
    QCOMPARE(readAll(folder + QStringLiteral("/inside")), QByteArray("kept"));
    // The failed write's temporary file is gone; only the folder remains.
    QCOMPARE(namesIn(tmp.path()), QStringList{QStringLiteral("entries.json")});
}

void TestFileIO::stagedFileLandsOrLeavesNoTrace_data()
{
    QTest::addColumn<bool>("existing"); // a file stands at the target before
    QTest::addColumn<bool>("landed");   // else dropped after its sync
    QTest::addColumn<bool>("byPath");   // else relative to a folder held open
    QTest::newRow("landed over a file") << true << true << false;
    QTest::newRow("landed as a new file") << false << true << false;
    QTest::newRow("landed by path") << true << true << true;
    QTest::newRow("dropped, a file stays") << true << false << false;
    QTest::newRow("dropped, no file") << false << false << true;
}

// Until it lands, a staged file changes nothing at the target; dropped, it
// leaves nothing behind.
void TestFileIO::stagedFileLandsOrLeavesNoTrace()
{
    QFETCH(bool, existing);
    QFETCH(bool, landed);
    QFETCH(bool, byPath);
    QTemporaryDir tmp;
    const QString target = tmp.path() + QStringLiteral("/settings.json");
    if (existing)
        QVERIFY(writeAll(target, "old"));
    const QStringList before = namesIn(tmp.path());
    // An O_PATH folder descriptor, enough to name files relative to it.
    const Descriptor held(::open(QFile::encodeName(tmp.path()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    QVERIFY(held.valid());
    QString description;
    {
        StagedFile staged = byPath ? StagedFile(target, "new")
                                   : StagedFile(held.get(), QStringLiteral("settings.json"), "new");
        // The staged content is synced before any land.
        QVERIFY(staged.sync(&description));
        // Written and synced beside the target, which is as it was.
        QCOMPARE(namesIn(tmp.path()).size(), before.size() + 1);
        // A missing target reads as empty.
        QCOMPARE(readAll(target), existing ? QByteArray("old") : QByteArray());
        // Moved, it is still the one write.
        StagedFile moved = std::move(staged);
        if (landed)
            QVERIFY(moved.land(&description));
    }
    QCOMPARE(readAll(target), landed ? QByteArray("new") : existing ? QByteArray("old") : QByteArray());
    QCOMPARE(namesIn(tmp.path()),
             landed || existing ? QStringList{QStringLiteral("settings.json")} : QStringList());
}

void TestFileIO::writeStaysInTheFolderItSettledOn_data()
{
    QTest::addColumn<bool>("byPath");  // else relative to a folder held open
    QTest::addColumn<bool>("failing"); // the target is a folder, so the rename fails
    QTest::newRow("by path") << true << false;
    QTest::newRow("in a folder held") << false << false;
    QTest::newRow("in a folder held, failing") << false << true;
}

// The folder is moved away and another put at its path just before the
// temporary file is made: the write, and on failure its clean-up, stay in
// the folder it settled on.
void TestFileIO::writeStaysInTheFolderItSettledOn()
{
    QFETCH(bool, byPath);
    QFETCH(bool, failing);
    QTemporaryDir tmp;
    const QString folder = tmp.path() + QStringLiteral("/data");
    const QString moved = tmp.path() + QStringLiteral("/moved");
    QVERIFY(writeAll(folder + QStringLiteral("/entries.json"), "old"));
    // A folder at inbox.json makes the final rename fail.
    if (failing)
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/inbox.json")));
    // Opened before the hook moves the folder, so the descriptor follows it to moved.
    const Descriptor held(::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    QVERIFY(held.valid());
    setAtomicWriteHook([&] {
        QVERIFY(QDir().rename(folder, moved));
        QVERIFY(writeAll(folder + QStringLiteral("/entries.json"), "decoy"));
    });
    // The hook is cleared even when a check returns from the test early.
    const auto unhook = qScopeGuard([] { setAtomicWriteHook({}); });
    const QString name = failing ? QStringLiteral("inbox.json") : QStringLiteral("entries.json");
    QString description;
    // Whether by path or by descriptor, the write is expected in moved, not in the decoy now at
    // the old path.
    const bool written = byPath ? writeFileAtomically(folder + u'/' + name, "new", &description)
                                : writeFileAtomicallyAt(held.get(), name, "new", &description);
    QCOMPARE(written, !failing);
    // The decoy folder holds only its own entries.json, with no temporary file.
    QCOMPARE(namesIn(folder), QStringList{QStringLiteral("entries.json")});
    QCOMPARE(readAll(folder + QStringLiteral("/entries.json")), QByteArray("decoy"));
    QStringList inMoved{QStringLiteral("entries.json")};
    if (failing)
        inMoved.append(QStringLiteral("inbox.json"));
    QCOMPARE(namesIn(moved), inMoved);
    // On failure the old content and the inbox.json folder stay, and nothing else is left in
    // moved.
    QCOMPARE(readAll(moved + QStringLiteral("/entries.json")), QByteArray(failing ? "old" : "new"));
}

void TestFileIO::subfolderIsOpenedOnlyAsAFolderOfItsOwn_data()
{
    QTest::addColumn<QString>("there"); // what stands at the name
    QTest::addColumn<bool>("create");
    QTest::addColumn<bool>("opens");
    QTest::newRow("a folder") << "folder" << false << true;
    // With nothing at the name and no create, opening fails.
    QTest::newRow("nothing") << "" << false << false;
    QTest::newRow("nothing, made") << "" << true << true;
    // A link to a folder is refused even when asked to create.
    QTest::newRow("a link to a folder") << "link" << true << false;
    QTest::newRow("a file") << "file" << true << false;
}

void TestFileIO::subfolderIsOpenedOnlyAsAFolderOfItsOwn()
{
    QFETCH(QString, there);
    QFETCH(bool, create);
    QFETCH(bool, opens);
    QTemporaryDir tmp;
    QTemporaryDir elsewhere;
    const QString path = tmp.path() + QStringLiteral("/Images");
    if (there == u"folder")
        QVERIFY(QDir().mkpath(path));
    else if (there == u"link")
        QVERIFY(QFile::link(elsewhere.path(), path));
    else if (there == u"file")
        QVERIFY(writeAll(path, "x"));
    const Descriptor dir(::open(QFile::encodeName(tmp.path()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    QString description;
    const Descriptor images = openFolderAt(dir.get(), QStringLiteral("Images"), create, &description);
    QCOMPARE(images.valid(), opens);
    if (!opens) {
        // On failure the description starts with this sentence and ends with the reason in
        // parentheses.
        QVERIFY2(description.startsWith(QStringLiteral("The folder “Images” couldn’t be opened (")),
                 qPrintable(description));
        return;
    }
    // A write through the returned descriptor lands inside Images.
    QVERIFY(writeFileAtomicallyAt(images.get(), QStringLiteral("a.png"), "png", &description));
    QCOMPARE(readAll(path + QStringLiteral("/a.png")), QByteArray("png"));
    QVERIFY(namesIn(elsewhere.path()).isEmpty());
}

void TestFileIO::readingTakesTheWholeFile_data()
{
    // Sizes around the first buffer and around the point where a read would
    // need a second one.
    QTest::addColumn<qsizetype>("size");
    // Sizes sit on both sides of 4096 and of 65536, and the largest is 1048579 bytes.
    for (const qsizetype size : {0, 1, 4095, 4096, 4097, 65536, 65537, (1 << 20) + 3})
        QTest::addRow("%lld bytes", qlonglong(size)) << size;
}

void TestFileIO::readingTakesTheWholeFile()
{
    QFETCH(qsizetype, size);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data"));
    QByteArray content(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        content[i] = char(i * 7 + i / 251);
    QVERIFY(writeAll(path, content));
    QByteArray read;
    QString description;
    QVERIFY2(readRegularFile(path, Links::refuse, &read, &description), qPrintable(description));
    QCOMPARE(read, content);
    // A limit equal to the file's size still reads it.
    QVERIFY(readRegularFile(path, Links::refuse, &read, &description, size));
    if (size > 0) {
        // One byte under the size fails and says the file is too large.
        QVERIFY(!readRegularFile(path, Links::refuse, &read, &description, size - 1));
        QVERIFY2(description.contains(QStringLiteral("too large")), qPrintable(description));
    }

    // A file the system measures as empty and that is longer than any first
    // guess: read whole all the same, as a file that grew since it was measured.
    if (size == 0) {
        // Followed, because /proc/self is itself a link.
        QVERIFY2(readRegularFile(QStringLiteral("/proc/self/maps"), Links::follow, &read, &description),
                 qPrintable(description));
        QVERIFY(read.size() > 4096);
        // Ending with a newline shows the read was not cut short.
        QVERIFY(read.endsWith('\n'));
        QVERIFY(read.contains("[stack]"));
        // The limit holds for such a file too, though the system measured it as empty.
        QVERIFY(!readRegularFile(QStringLiteral("/proc/self/maps"), Links::follow, &read, &description, 4096));
    }
}

QTEST_GUILESS_MAIN(TestFileIO)
#include "test_fileio.moc"
