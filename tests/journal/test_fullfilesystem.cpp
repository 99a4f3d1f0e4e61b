// Every file the program writes, written when there is no room for it: the
// call says so with the system's text, the file that was there stays byte
// for byte, nothing is left beside it, and the same call succeeds once there
// is room again.
#include "journal/journalbackup.h"
#include "journal/journalcoding.h"
#include "journal/store.h"
#include "platform/qt/qtimageconverter.h"
#include "platform/settings.h"
#include "testsupport/fulldisk.h"
#include "testsupport/tempfolder.h"

#include <QBuffer>
#include <QDirIterator>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace kesu;
using testsupport::readAll;
using testsupport::writeAll;

namespace {

// Each value names a call that writes one kind of file; the test runs every one of them against
// every Shortage and size.
enum class Writer { journalSave, versionOneCopy, backupExport, attach, importCopy, settings };
// fullFileSystem fills a 16 MiB tmpfs, so writes fail with ENOSPC. fileSizeLimit lowers
// RLIMIT_FSIZE, so writes fail with EFBIG.
enum class Shortage { fullFileSystem, fileSizeLimit };

// A journal of about `size` bytes: entries of some 300 bytes each.
QList<Entry> entriesOfSize(qsizetype size)
{
    QList<Entry> entries;
    // Steps of 300 from zero, so a size of 300 gives 1 entry, 16384 gives 55 (made reaches 16200)
    // and 1 MiB gives 3496.
    for (qsizetype made = 0; made < size; made += 300) {
        Entry e;
        e.id = QUuid::createUuid();
        e.text = QStringLiteral("A thought worth keeping, number %1, with enough words around it to make an entry of "
                                "the usual length, which in a journal is a sentence or two and sometimes more.")
                     .arg(entries.size());
        // Each entry gets a distinct date, one second after the one before.
        e.date = 700000000 + double(entries.size());
        entries.append(e);
    }
    return entries;
}

QByteArray journalBytes(const QList<Entry> &entries)
{
    Journal j;
    j.entries = entries;
    // Boards is set to an empty list rather than left unset.
    j.boards = QList<TaskBoard>();
    // No error text is asked for, and the encoder's result is taken as given.
    return *encodeJournal(j, nullptr);
}

// A PNG of noise of about `size` bytes: noise does not compress.
QByteArray pngOfSize(qsizetype size)
{
    // Noise in RGB32 costs about three bytes a pixel once saved, so the side is the square root of
    // a third of the size. For example, 16384 gives 73 and 300 gives 10, never less than 4.
    const int side = std::max(4, int(std::sqrt(double(size) / 3.0)));
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, QRandomGenerator::global()->generate() | 0xff000000u);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return buffer.data();
}

// Every file below the folder with its bytes, hidden ones too.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // The listing recurses into subfolders and takes hidden and system files. Keys are paths
    // relative to the folder, so two snapshots of the same folder compare equal when nothing
    // changed.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readAll(path));
    }
    return files;
}

// A small tmpfs of our own, unmounted when done.
class SmallFileSystem
{
public:
    explicit SmallFileSystem(const QString &at)
        : m_at(QFile::encodeName(at))
    {
        // Mounting needs privilege. On failure the errno text is kept, so the test can report why
        // it cannot make a full disk.
        m_mounted = ::mount("tmpfs", m_at.constData(), "tmpfs", 0, "size=16m,mode=0755") == 0;
        if (!m_mounted)
            m_why = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount2(m_at.constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    QString why() const { return m_why; }

private:
    QByteArray m_at;
    bool m_mounted = false;
    QString m_why;
};

// Takes the room away: fills the file system, or limits how large a file
// this process may write. Gives it back when asked or when it goes.
class Shortfall
{
public:
    Shortfall(Shortage how, const QString &filler)
        : m_how(how)
        , m_filler(filler)
    {
        if (how == Shortage::fullFileSystem) {
            // The filler file lives on the same tmpfs as the journal folder, outside both folders
            // the test watches.
            const int fd = ::open(QFile::encodeName(filler).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            static char block[65536];
            // The filler is written in 64 KiB blocks until a write fails, then in 512-byte pieces,
            // then single bytes. This way not even a byte of room is left. The static block starts
            // zeroed and stays off the stack.
            for (const std::size_t chunk : {sizeof block, std::size_t(512), std::size_t(1)}) {
                while (::write(fd, block, chunk) > 0) {
                }
            }
            ::close(fd);
        } else {
            ::getrlimit(RLIMIT_FSIZE, &m_limit);
            // Some bytes go out before the write fails, as they would on a
            // nearly full disk.
            const rlimit tight{100, m_limit.rlim_max};
            ::setrlimit(RLIMIT_FSIZE, &tight);
        }
    }
    ~Shortfall() { end(); }
    // m_ended makes this idempotent, so an early end() and the destructor do not remove the filler
    // or restore the limit twice.
    void end()
    {
        if (m_ended)
            return;
        m_ended = true;
        if (m_how == Shortage::fullFileSystem)
            QFile::remove(m_filler);
        else
            ::setrlimit(RLIMIT_FSIZE, &m_limit);
    }

private:
    Shortage m_how;
    QString m_filler;
    rlimit m_limit{};
    bool m_ended = false;
};

// One writer's call, its outcome and the text it reported.
struct Outcome
{
    bool succeeded = false;
    QString message;
};

// Runs a backup to its end, as the shortage lasts only for the call.
bool backedUp(Store &store, const std::function<bool(JournalBackup &)> &start)
{
    // The spy exists before start runs, so a finished signal emitted during start is still caught.
    // The isEmpty test skips waiting when it already came.
    JournalBackup backup(store);
    QSignalSpy finished(&backup, &JournalBackup::finished);
    if (!start(backup) || (finished.isEmpty() && !finished.wait(60000)))
        return false;
    // Reads the first argument of the first finished emission; anything but done counts as a
    // failure.
    return finished.first().first().value<JournalBackup::Outcome>() == JournalBackup::Outcome::done;
}

} // namespace

class TestFullFileSystem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void failedWriteKeepsTheOldFile_data();
    void failedWriteKeepsTheOldFile();
};

void TestFullFileSystem::initTestCase()
{
    // Past the limit the kernel would end the process instead of failing the write.
    std::signal(SIGXFSZ, SIG_IGN);
}

void TestFullFileSystem::failedWriteKeepsTheOldFile_data()
{
    QTest::addColumn<Shortage>("shortage");
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<qsizetype>("size");
    const std::pair<Shortage, const char *> shortages[] = {{Shortage::fullFileSystem, "full"},
                                                           {Shortage::fileSizeLimit, "size limit"}};
    const std::pair<Writer, const char *> writers[] = {
        {Writer::journalSave, "journal save"}, {Writer::versionOneCopy, "version-1 copy"},
        {Writer::backupExport, "export"},      {Writer::attach, "attach"},
        {Writer::importCopy, "import copy"},   {Writer::settings, "settings"}};
    const std::pair<qsizetype, const char *> sizes[] = {{300, "300 B"}, {16384, "16 KiB"}, {1 << 20, "1 MiB"}};
    // Every shortage, writer and size together gives 2 × 6 × 3 = 36 rows.
    for (const auto &[shortage, shortageName] : shortages)
        for (const auto &[writer, writerName] : writers)
            for (const auto &[size, sizeName] : sizes)
                QTest::addRow("%s, %s, %s", shortageName, writerName, sizeName) << shortage << writer << size;
}

void TestFullFileSystem::failedWriteKeepsTheOldFile()
{
    QFETCH(Shortage, shortage);
    QFETCH(Writer, writer);
    QFETCH(qsizetype, size);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    std::optional<SmallFileSystem> fileSystem;
    // These are the strerror texts for EFBIG and ENOSPC, the errors each shortage produces.
    QString systemText = QStringLiteral("File too large");
    if (shortage == Shortage::fullFileSystem) {
        // The tmpfs is mounted over the temporary folder, so everything below base lives in its 16
        // MiB.
        fileSystem.emplace(tmp.path());
        if (!fileSystem->mounted())
            KESU_CANNOT_MAKE_A_FULL_DISK(fileSystem->why());
        systemText = QStringLiteral("No space left on device");
    }
    const QString base = tmp.path();
    const QString data = base + QStringLiteral("/data");
    const QString journal = data + QStringLiteral("/entries.json");

    // The state before the call, laid out while there is room.
    const QList<Entry> entries = entriesOfSize(size);
    const QByteArray payload = pngOfSize(size);
    QtImageConverter converter;
    std::optional<Store> store;
    std::optional<Settings> settings;
    const QString settingsPath = base + QStringLiteral("/config/settings.json");
    const QString imageName = QStringLiteral("0A0A0A0A-0000-4000-8000-000000000001.png");
    switch (writer) {
    // The journal is a bare array of entries, the layout that makes a load write
    // entries-before-v2.json, and an older copy already sits there.
    case Writer::versionOneCopy: {
        // A bare list, and the copy an earlier launch made of an earlier file.
        QVERIFY(QDir().mkpath(data + QStringLiteral("/Images")));
        const QByteArray v2 = journalBytes(entries);
        const QJsonArray all = QJsonDocument::fromJson(v2).object().value(QStringLiteral("entries")).toArray();
        QVERIFY(writeAll(journal, QJsonDocument(all).toJson(QJsonDocument::Compact)));
        QVERIFY(writeAll(data + QStringLiteral("/entries-before-v2.json"), QByteArrayLiteral("[]")));
        break;
    }
    case Writer::settings: {
        settings.emplace(settingsPath);
        settings->setText(QStringLiteral("guideLanguage"), QStringLiteral("fi"));
        QVERIFY(settings->writeError().isEmpty());
        break;
    }
    // A backup folder holding one entry with an image. It then falls through so a store is opened
    // on the ordinary journal too.
    case Writer::importCopy: {
        Entry withImage = entries.first();
        withImage.id = QUuid::createUuid();
        withImage.imageName = imageName;
        QVERIFY(writeAll(base + QStringLiteral("/backup/entries.json"), journalBytes({withImage})));
        QVERIFY(writeAll(base + QStringLiteral("/backup/Images/") + imageName, payload));
        [[fallthrough]];
    }
    default:
        QVERIFY(writeAll(journal, journalBytes(entries)));
        QVERIFY(writeAll(base + QStringLiteral("/picture.png"), payload));
        store.emplace(data);
        // A read-only store would refuse every later write, making the failure meaningless.
        QVERIFY(!store->readOnly());
        store->setImageConverter(&converter);
        break;
    }

    // One call of the chosen writer, made once under the shortage and once after it.
    const auto call = [&]() -> Outcome {
        switch (writer) {
        case Writer::journalSave: {
            const bool added = store->add(QStringLiteral("One more thought"), Kind::note);
            return {added, store->error().value_or(QString())};
        }
        case Writer::versionOneCopy: {
            // A fresh store is opened each time, since the copy is written while loading; a failed
            // load leaves it read-only.
            const Store loaded(data);
            return {!loaded.readOnly(), loaded.error().value_or(QString())};
        }
        case Writer::backupExport: {
            const bool exported = backedUp(
                *store, [&](JournalBackup &backup) { return backup.startExport(data + QStringLiteral("/Backup")); });
            return {exported, store->error().value_or(QString())};
        }
        case Writer::attach: {
            const auto name = store->attachImageFile(base + QStringLiteral("/picture.png"));
            return {name.has_value(), store->error().value_or(QString())};
        }
        case Writer::importCopy: {
            const bool imported = backedUp(
                *store, [&](JournalBackup &backup) { return backup.startImport(base + QStringLiteral("/backup")); });
            return {imported, store->error().value_or(QString())};
        }
        case Writer::settings:
            // The note has size characters, so the settings file grows with the row's size.
            settings->setText(QStringLiteral("note"), QString(size, QLatin1Char('n')));
            return {settings->writeError().isEmpty(), settings->writeError()};
        }
        return {};
    };

    // Settings write under config, every other writer under data. The filler sits in neither
    // folder.
    const QString watched = writer == Writer::settings ? base + QStringLiteral("/config") : data;
    const auto before = snapshot(watched);
    const QString filler = base + QStringLiteral("/filler");
    Outcome failed;
    // The store logs a warning when a save fails; the expected text must be registered before the
    // call so the test accepts it.
    if (writer == Writer::journalSave)
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Could not save: ") + systemText));
    {
        // The scope ends the shortfall before any check, so the checks and the retry below run
        // with room again.
        Shortfall shortfall(shortage, filler);
        failed = call();
    }
    QVERIFY(!failed.succeeded);
    const QString expected = [&] {
        switch (writer) {
        case Writer::journalSave:
            return QStringLiteral("Could not save: ") + systemText;
        case Writer::versionOneCopy:
            return QStringLiteral("Could not load your journal. The original file is preserved. The file "
                                  "“entries-before-v2.json” couldn’t be written: ") +
                   systemText;
        case Writer::backupExport:
            return QStringLiteral("Backup failed: The file “entries.json” couldn’t be written: ") + systemText;
        case Writer::attach:
            // Only the prefix and suffix are fixed here. The file name between them is not known
            // in advance, so the branch below checks both ends.
            return QStringLiteral("Could not attach image: ");
        case Writer::importCopy:
            return QStringLiteral("Import failed: The file “%1” couldn’t be written: ").arg(imageName) + systemText;
        case Writer::settings:
            return systemText;
        }
        return QString();
    }();
    if (writer == Writer::attach) {
        QVERIFY2(failed.message.startsWith(expected), qPrintable(failed.message));
        QVERIFY2(failed.message.endsWith(QStringLiteral("couldn’t be written: ") + systemText),
                 qPrintable(failed.message));
    } else {
        QCOMPARE(failed.message, expected);
    }
    // Byte for byte as before, no temporary file or half-made backup beside it.
    QCOMPARE(snapshot(watched), before);
    // Only the writers set up by the default case have a store, and a failed write must not have
    // changed its entries.
    if (store)
        QCOMPARE(store->entries().size(), entries.size());

    // The same call with room again must succeed, showing the failure left nothing behind that
    // blocks it.
    const Outcome retried = call();
    QVERIFY2(retried.succeeded, qPrintable(retried.message));
    // Attaching and exporting leave the journal's message as it was.
    if (writer != Writer::attach && writer != Writer::backupExport)
        QVERIFY(retried.message.isEmpty());
    switch (writer) {
    case Writer::journalSave:
        // A fresh store reads the journal from disk, so the added entry must have reached the
        // file.
        QCOMPARE(Store(data).entries().size(), entries.size() + 1);
        break;
    case Writer::versionOneCopy:
        // The copy must match the journal file now on disk byte for byte.
        QCOMPARE(readAll(data + QStringLiteral("/entries-before-v2.json")), readAll(journal));
        break;
    case Writer::backupExport:
        QCOMPARE(readAll(data + QStringLiteral("/Backup/entries.json")), readAll(journal));
        break;
    case Writer::attach:
        // Exactly one image was stored, with no leftover from the failed attempt.
        QCOMPARE(QDir(data + QStringLiteral("/Images")).entryList(QDir::Files | QDir::Hidden).size(), 1);
        break;
    case Writer::importCopy:
        QCOMPARE(readAll(data + QStringLiteral("/Images/") + imageName), payload);
        // The imported entry is added to the entries already there.
        QCOMPARE(Store(data).entries().size(), entries.size() + 1);
        break;
    case Writer::settings:
        // A fresh Settings reads the file back, proving the long note reached disk.
        QCOMPARE(Settings(settingsPath).text(QStringLiteral("note")), std::optional(QString(size, QLatin1Char('n'))));
        break;
    }
}

QTEST_GUILESS_MAIN(TestFullFileSystem)
#include "test_fullfilesystem.moc"
