// The journal menu's "Export backup…" and "Import backup…": the place asked
// for, the pictures copied while the window answers, the progress shown,
// a cancel that leaves nothing half-written, refusals shown as before.
#include "windowtesthelpers.h"

#include "journal/journalcoding.h"
#include "testsupport/tempfolder.h"
#include "testsupport/writelatch.h"

#include <QProgressBar>
#include <QSignalSpy>

using namespace kesu;
using namespace testsupport;

namespace {

// The number of pictures in the journal's Images folder and in the backup alike. It is large
// enough that the latch can stop a copy part way, at 3 or 4 of 12.
constexpr int pictures = 12;

// Finds a journal menu entry by its exact text, or returns nullptr. It dereferences the
// journalMenu button, so that button must exist.
QAction *menuAction(ContentView &window, const QString &text)
{
    auto *menu = window.findChild<QToolButton *>(QStringLiteral("journalMenu"));
    for (QAction *action : menu->menu()->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

QStringList namesIn(const QString &folder)
{
    // Sorted and including hidden and system entries, so a temporary file left behind would break
    // an equality check.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

QString pictureName(int i)
{
    // Two digits, zero-padded, so sorted names follow the index: 3 gives "picture-03.png" and 11
    // gives "picture-11.png".
    return QStringLiteral("picture-%1.png").arg(i, 2, 10, QLatin1Char('0'));
}

QByteArray pictureBytes(int i)
{
    // Each picture holds different bytes, so a content check spots a file copied under the wrong
    // name.
    return QByteArray("picture ") + QByteArray::number(i);
}

// A backup folder of `pictures` new entries, each with its picture.
void writeBackup(const QString &folder)
{
    // Each entry names its own picture and shares date 5. A QVERIFY failing here records the
    // failure and returns from this helper only.
    Journal journal;
    for (int i = 0; i < pictures; ++i) {
        Entry entry;
        entry.id = QUuid::createUuid();
        entry.text = QStringLiteral("Imported %1").arg(i);
        entry.date = 5;
        entry.imageName = pictureName(i);
        journal.entries.append(entry);
        QVERIFY(writeAll(folder + QStringLiteral("/Images/") + pictureName(i), pictureBytes(i)));
    }
    // The journal is written after the pictures, at the backup's top level beside Images.
    QVERIFY(writeAll(folder + QStringLiteral("/entries.json"), *encodeJournal(journal, nullptr)));
}

// The window with three entries to search and `pictures` pictures in its
// journal's Images; a backup of as many new pictured entries beside it.
struct Rig
{
    Rig()
    {
        // Three entries give the search something to narrow; "GA" later matches two of them.
        for (const QString &text :
             {QStringLiteral("Water the garden"), QStringLiteral("Gather seeds"), QStringLiteral("Call Ann")})
            f.store.add(text, Kind::note);
        for (int i = 0; i < pictures; ++i)
            writeAll(f.store.images() + QStringLiteral("/own-") + pictureName(i), pictureBytes(i));
        writeBackup(backup);
        window = &f.make();
        window->resize(1150, 800);
        window->show();
        // Looked up once. It may be nullptr, which the tests check before using it.
        bar = window->findChild<QProgressBar *>(QStringLiteral("backupProgress"));
    }

    void start(const QString &what)
    {
        // The fake file panels answer from these fields, so each must be set before the action
        // asks. The export gets a path that does not exist yet, and the import gets the backup
        // folder.
        if (what == QLatin1String("export")) {
            f.files.saveAnswer = location;
            menuAction(*window, QStringLiteral("Export backup…"))->trigger();
        } else {
            f.files.folderAnswer = backup;
            menuAction(*window, QStringLiteral("Import backup…"))->trigger();
        }
    }

    QString status() const
    {
        auto *label = window->findChild<QLabel *>(QStringLiteral("backupStatus"));
        return label ? label->text() : QString();
    }

    // Declared first, so location and backup, which are built from it, can use it; it is also
    // destroyed after the fixture.
    QTemporaryDir outside;
    // Not created here: the export must make it, and the refusal test makes it so that it is
    // refused.
    const QString location = outside.filePath(QStringLiteral("Kesu-backup"));
    const QString backup = outside.filePath(QStringLiteral("backup"));
    WindowFixture f;
    ContentView *window = nullptr;
    QProgressBar *bar = nullptr;
};

} // namespace

class TestBackupBar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void copiesWhileTheWindowAnswers_data();
    void copiesWhileTheWindowAnswers();
    void cancelLeavesNothingHalfWritten_data();
    void cancelLeavesNothingHalfWritten();
    void panelsAndRefusals();
};

void TestBackupBar::copiesWhileTheWindowAnswers_data()
{
    QTest::addColumn<QString>("what");
    // The export writes its journal before the pictures; the import only pictures.
    QTest::addColumn<int>("writesBefore");
    QTest::addColumn<QString>("doing");
    QTest::newRow("export") << "export" << 1 << "Exporting backup…";
    QTest::newRow("import") << "import" << 0 << "Importing backup…";
}

void TestBackupBar::copiesWhileTheWindowAnswers()
{
    QFETCH(QString, what);
    QFETCH(int, writesBefore);
    QFETCH(QString, doing);
    Rig rig;
    // A snapshot of the journal file, used to show that the copy never rewrites it while it runs.
    const QByteArray journal = readAll(rig.f.store.url());
    // An import must signal its new entries once, at the end, and never part way.
    QSignalSpy entries(&rig.f.store, &Store::entriesChanged);
    // From here on, file writes wait on the latch: release(n) lets n of them through, and held()
    // counts the writes waiting.
    WriteLatch latch;
    rig.start(what);

    // The menu's action came back with the first write held: the copying
    // runs elsewhere, and the window shows it.
    const QString first = what == QLatin1String("export") ? rig.location + QStringLiteral("/entries.json")
                                                          : *rig.f.store.imageURL(pictureName(0));
    // The first file the copy writes: the export's journal, or the import's first picture.
    QVERIFY2(!QFileInfo::exists(first), "the copying ran before the menu's action came back");
    QVERIFY2(rig.bar && rig.bar->isVisible(), "no progress while the backup runs");
    // Exactly one write is waiting, so the copy has started and is parked at its first file.
    QTRY_COMPARE(latch.held(), 1);
    QVERIFY(rig.status().startsWith(doing));
    // Both backup actions are off while one runs, so a second cannot start; Settings stays
    // available.
    QVERIFY(!menuAction(*rig.window, QStringLiteral("Export backup…"))->isEnabled());
    QVERIFY(!menuAction(*rig.window, QStringLiteral("Import backup…"))->isEnabled());
    QVERIFY(menuAction(*rig.window, QStringLiteral("Settings…"))->isEnabled());
    QAbstractButton *cancel = button(rig.window, what == QLatin1String("export") ? QStringLiteral("Cancel the export")
                                                                                 : QStringLiteral("Cancel the import"));
    // The cancel button must be a Tab stop so it can be reached without a mouse.
    QVERIFY(cancel && (cancel->focusPolicy() & Qt::TabFocus));
    QCOMPARE(rig.bar->accessibleName(), doing);

    // Meanwhile the window takes input and redraws its page.
    QTRY_COMPARE(cardCount(*rig.window), 3);
    // Typing into the search refilters the page from 3 cards to 2 while the copy is still parked,
    // and the journal file stays untouched.
    auto *search = rig.window->findChild<QLineEdit *>(QStringLiteral("search"));
    QTest::keyClicks(search, QStringLiteral("GA"));
    QTRY_COMPARE(cardCount(*rig.window), 2);
    QCOMPARE(readAll(rig.f.store.url()), journal);

    // Each picture counts as it lands.
    latch.release(writesBefore + 3);
    // writesBefore + 3 writes were let through: the export's journal plus three pictures, or three
    // pictures for the import. The status therefore reads "3 of 12 pictures".
    QTRY_COMPARE(rig.status(), doing + QStringLiteral("\n3 of %1 pictures").arg(pictures));
    QCOMPARE(rig.bar->maximum(), pictures);
    QCOMPARE(rig.bar->value(), 3);
    // No entries are added to the store before the import finishes.
    QCOMPARE(entries.count(), 0);

    // More than the nine writes still to come, so the copy runs to its end.
    latch.release(pictures);
    QTRY_VERIFY(!rig.bar->isVisible());
    QVERIFY(!rig.f.store.error());
    QVERIFY(menuAction(*rig.window, QStringLiteral("Export backup…"))->isEnabled());
    if (what == QLatin1String("export")) {
        // The export copies the journal byte for byte, and every own- picture with its content.
        QCOMPARE(readAll(rig.location + QStringLiteral("/entries.json")), journal);
        QCOMPARE(namesIn(rig.location + QStringLiteral("/Images")), namesIn(rig.f.store.images()));
        for (int i = 0; i < pictures; ++i)
            QCOMPARE(readAll(rig.location + QStringLiteral("/Images/own-") + pictureName(i)), pictureBytes(i));
    } else {
        // One change signal covers the whole import. It adds all 12 entries to the 3 existing
        // ones, 15 in all, the last with picture-11.png.
        QCOMPARE(entries.count(), 1);
        QCOMPARE(rig.f.store.entries().size(), 3 + pictures);
        QCOMPARE(rig.f.store.entries().last().imageName, pictureName(pictures - 1));
        for (int i = 0; i < pictures; ++i)
            QCOMPARE(readAll(*rig.f.store.imageURL(pictureName(i))), pictureBytes(i));
    }
}

void TestBackupBar::cancelLeavesNothingHalfWritten_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("writesBefore");
    QTest::newRow("export") << "export" << 1;
    QTest::newRow("import") << "import" << 0;
}

void TestBackupBar::cancelLeavesNothingHalfWritten()
{
    QFETCH(QString, what);
    QFETCH(int, writesBefore);
    Rig rig;
    const QByteArray journal = readAll(rig.f.store.url());
    const QStringList images = namesIn(rig.f.store.images());
    auto *menu = rig.window->findChild<QToolButton *>(QStringLiteral("journalMenu"));
    WriteLatch latch;
    rig.start(what);
    QVERIFY2(rig.bar && rig.bar->isVisible(), "no progress while the backup runs");
    // Four pictures land, and then the fifth write is the one held, matching the "4 of 12" status.
    latch.release(writesBefore + 4);
    QTRY_COMPARE(latch.held(), 1);
    QTRY_VERIFY(rig.status().endsWith(QStringLiteral("\n4 of %1 pictures").arg(pictures)));

    // Cancelled from the keyboard, with the fifth picture on its way.
    QAbstractButton *cancel = button(rig.window, what == QLatin1String("export") ? QStringLiteral("Cancel the export")
                                                                                 : QStringLiteral("Cancel the import"));
    // The window is activated and the button focused with a Tab reason, so the Space key reaches
    // it the way a keyboard user would press it.
    rig.window->activateWindow();
    cancel->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(cancel->hasFocus());
    QTest::keyClick(cancel, Qt::Key_Space);
    // The status changes at once, before the held write is let go.
    QCOMPARE(rig.status(), QStringLiteral("Cancelling…"));
    // Lets the held write and any later ones through, so the cancelled copy can wind down.
    latch.release(pictures);
    QTRY_VERIFY(!rig.bar->isVisible());
    // The keyboard goes back to the menu it came from.
    QVERIFY(menu->hasFocus());

    QVERIFY(!rig.f.store.error());
    // For both export and import, the journal file and its three entries are as they were.
    QCOMPARE(readAll(rig.f.store.url()), journal);
    QCOMPARE(rig.f.store.entries().size(), 3);
    if (what == QLatin1String("export")) {
        // The export folder is removed entirely; only the backup folder remains in the outer
        // folder.
        QVERIFY(!QFileInfo::exists(rig.location));
        QCOMPARE(namesIn(rig.outside.path()), QStringList{QStringLiteral("backup")});
        QCOMPARE(namesIn(rig.f.store.images()), images);
    } else {
        // The pictures copied before the cancel stay, whole, as after a
        // failure; no temporary file is left beside them.
        QStringList expected = images;
        // The four released pictures plus the fifth that was in flight: picture-00 to picture-04.
        for (int i = 0; i < 5; ++i)
            expected << pictureName(i);
        expected.sort();
        QCOMPARE(namesIn(rig.f.store.images()), expected);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(readAll(*rig.f.store.imageURL(pictureName(i))), pictureBytes(i));
    }
}

void TestBackupBar::panelsAndRefusals()
{
    Rig rig;
    auto *error = rig.window->findChild<QLabel *>(QStringLiteral("storeError"));

    // Cancelled panels start nothing and show nothing.
    menuAction(*rig.window, QStringLiteral("Export backup…"))->trigger();
    // No answer is set on the fake panels, so both are cancelled; each panel is still asked once.
    menuAction(*rig.window, QStringLiteral("Import backup…"))->trigger();
    QCOMPARE(rig.f.files.calls, 2);
    // The save panel proposes the name and carries the title; the folder panel carries the
    // message.
    QCOMPARE(rig.f.files.lastProposedName, QStringLiteral("Kesu-backup"));
    QCOMPARE(rig.f.files.lastTitle, QStringLiteral("Export backup"));
    QCOMPARE(rig.f.files.lastMessage, QStringLiteral("Import backup"));
    QVERIFY(rig.bar && !rig.bar->isVisible());
    QCOMPARE(namesIn(rig.outside.path()), QStringList{QStringLiteral("backup")});
    QVERIFY(!rig.f.store.error());

    // A place that exists is refused at once, in the error line, as before.
    QVERIFY(QDir().mkpath(rig.location));
    // The destination already exists, so the export fails before any progress shows.
    rig.start(QStringLiteral("export"));
    QVERIFY(!rig.bar->isVisible());
    QVERIFY(rig.f.store.error()->startsWith(QStringLiteral("Backup failed: ")));
    QTRY_VERIFY(error->isVisible());
    QCOMPARE(error->text(), *rig.f.store.error());
    // Nothing is written into the existing folder.
    QVERIFY(namesIn(rig.location).isEmpty());

    // A backup without its journal fails once it is read.
    QVERIFY(QFile::remove(rig.backup + QStringLiteral("/entries.json")));
    // The import does start, so the failure comes only once the missing journal is read; hence the
    // polling. The bar then hides and no entries are added.
    rig.start(QStringLiteral("import"));
    QTRY_VERIFY(rig.f.store.error()->startsWith(QStringLiteral("Import failed: ")));
    QTRY_VERIFY(!rig.bar->isVisible());
    QCOMPARE(error->text(), *rig.f.store.error());
    QCOMPARE(rig.f.store.entries().size(), 3);
}

QTEST_MAIN(TestBackupBar)
#include "test_backupbar.moc"
