// The entry sheet in its three modes: what it starts with, what it stores,
// what it refuses, and how it goes away.
#include "capture/voicecapture.h"
#include "journal/storefixture.h"
#include "journal/uuidtext.h"
#include "platform/qt/qtimageconverter.h"
#include "platform/settings.h"
#include "testsupport/fakedictation.h"
#include "testsupport/fakefilepicker.h"
#include "ui/plainlabel.h"
#include "ui/projectpicker.h"
#include "ui/projectsuggestions.h"

#include <QAccessible>
#include "window/sheets/entryeditor.h"

#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace kesu;

namespace {

// The tests build dates in UTC so that a stamp made from a date and the midnight QDateTime values
// compared against it name the same day on any machine.
const QTimeZone utc = QTimeZone::utc();
// A Friday.
const QDateTime friday({2026, 12, 18}, {10, 0}, utc);

// Fixture for one sheet: a store in a temporary folder, fresh settings, fake dictation and file
// picker, and one project "Garden" with the shortcut "gd". Members start in declaration order, so
// dir comes before the store that uses its path and fakes before the VoiceCapture built from its
// backends. The editor is declared last, so it is destroyed first, before the store it edits.
struct Sheet
{
    QTemporaryDir dir;
    OpenStore store{dir.path()};
    Settings settings;
    testsupport::FakeDictation fakes;
    VoiceCapture voice{fakes.backends()};
    FakeFilePicker picker;
    QtImageConverter converter;
    // Id of the "Garden" project the constructor adds; tests compare stored project ids and picker
    // selections against it.
    QUuid garden;
    // Each call to open replaces this pointer and destroys the previous sheet, so a reference
    // returned by an earlier open must not be used after the next one.
    std::unique_ptr<EntryEditor> editor;

    Sheet()
    {
        // The converter is in place before any test attaches an image, since attaching goes
        // through the store.
        store.setImageConverter(&converter);
        // The call names Store's addProject explicitly, and the returned optional is dereferenced,
        // so the fixture relies on the add succeeding in an empty store.
        garden = *store.Store::addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"), {QStringLiteral("gd")});
    }

    // A given entry opens the sheet in refine mode, and a given parent opens it as a next step;
    // otherwise it catches a new entry. The date defaults to the Friday above and becomes a day
    // stamp. Preset tells the sheet the caller fixed the project, so typed text may not pick one.
    // The sheet is shown through QDialog::open before the reference is returned.
    EntryEditor &open(std::optional<Entry> entry = std::nullopt, std::optional<Entry> parent = std::nullopt,
                      Kind kind = Kind::note, std::optional<QUuid> projectID = std::nullopt, QDateTime date = friday,
                      bool preset = false)
    {
        editor = std::make_unique<EntryEditor>(store, voice, settings, picker, entry, parent, kind, projectID,
                                               dateStampFrom(date), preset);
        editor->open();
        return *editor;
    }

    // Adds an entry with just its text, applies the optional edit through the store, then reads it
    // back, so the returned copy holds the stored id and every edited field.
    Entry add(const QString &text, const std::function<void(Entry &)> &edit = {})
    {
        const QUuid id = store.addEntry(text);
        if (edit)
            store.update(stored(id), edit);
        return stored(id);
    }
    // Linear search over the stored entries; an id that is not stored gives a default Entry, which
    // tests use to see that nothing was written.
    Entry stored(const QUuid &id) const
    {
        for (const Entry &e : store.entries()) {
            if (e.id == id)
                return e;
        }
        return {};
    }
    // Holds dictation in its preparing state until the test lets it go.
    void busyDictation()
    {
        // Holding the fake speech answers keeps the capture in its preparing state after start, so
        // isBusy stays true while the test runs against the open sheet.
        fakes.speech->holdAnswers = true;
        voice.start(QStringLiteral("en-US"), QUuid::createUuid());
        QVERIFY(voice.isBusy());
    }
};

// Built from the current locale's long date format, so the expected label matches on any locale
// the tests run under.
QString continueText(const QDate &day)
{
    return QStringLiteral("Continue on ") + QLocale().toString(day, QLocale::LongFormat);
}

} // namespace

class TestEntryEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The insight and reflection kinds are no longer offered in the picker and show as a Thought
    // (note); a task shows as itself.
    void refineShowsTheEntryAndStoresThoughtForOldKinds_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Kind>("shown");
        QTest::newRow("insight") << Kind::insight << Kind::note;
        QTest::newRow("reflection") << Kind::reflection << Kind::note;
        QTest::newRow("task") << Kind::task << Kind::task;
    }

    // The entry carries its own kind, link, date and completed mark but no project. It is opened
    // with the current time and the Garden project, so the test sees the entry's Friday date win
    // over the passed date and the passed project fill the empty one. Saving in refine mode stores
    // the shown kind and keeps completed.
    void refineShowsTheEntryAndStoresThoughtForOldKinds()
    {
        QFETCH(Kind, kind);
        QFETCH(Kind, shown);
        Sheet s;
        const Entry entry = s.add(QStringLiteral("Old\nthought"), [&](Entry &e) {
            e.kind = kind;
            e.link = QStringLiteral("https://x.org");
            e.date = dateStampFrom(friday);
            e.completed = true;
        });
        EntryEditor &sheet = s.open(entry, std::nullopt, Kind::note, s.garden, QDateTime::currentDateTime());
        QCOMPARE(sheet.mode(), EditorMode::refine);
        QCOMPARE(sheet.titleLabel()->text(), QStringLiteral("Refine your thought."));
        QCOMPARE(sheet.textArea()->toPlainText(), QStringLiteral("Old\nthought"));
        QCOMPARE(sheet.typePicker()->currentText(), displayName(shown));
        QCOMPARE(sheet.linkField()->text(), QStringLiteral("https://x.org"));
        // No project of its own: the one passed in.
        QCOMPARE(sheet.project(), uuidText(s.garden));
        QCOMPARE(sheet.date(), friday);

        // The spy is created before save so the single accepted emission from a successful save is
        // counted.
        QSignalSpy accepted(&sheet, &QDialog::accepted);
        sheet.save();
        QCOMPARE(accepted.count(), 1);
        const Entry saved = s.stored(entry.id);
        QCOMPARE(saved.kind, shown);
        QCOMPARE(saved.text, QStringLiteral("Old\nthought"));
        QCOMPARE(saved.projectID, s.garden);
        QVERIFY(saved.completed);
    }

    // The sheet opens on Friday 18 December 2026. With weekends off, the next thread day is Monday
    // the 21st; with weekends on, it is Saturday the 19th.
    void newContinuationStartsOnTheNextThreadDay_data()
    {
        QTest::addColumn<bool>("weekends");
        QTest::addColumn<QDate>("day");
        QTest::newRow("weekdays") << false << QDate(2026, 12, 21);
        QTest::newRow("weekends on") << true << QDate(2026, 12, 19);
    }

    // The weekend flag is set before the sheet opens, because a new Continue sheet picks its start
    // date when it opens. The start is midnight UTC of that day, and the date picker and "Continue
    // on" label show the same day.
    void newContinuationStartsOnTheNextThreadDay()
    {
        QFETCH(bool, weekends);
        QFETCH(QDate, day);
        Sheet s;
        s.settings.setFlag(QStringLiteral("threadIncludeWeekends"), weekends);
        EntryEditor &sheet = s.open(std::nullopt, std::nullopt, Kind::resume);
        QCOMPARE(sheet.date(), QDateTime(day, QTime(0, 0), utc));
        QCOMPARE(sheet.titleLabel()->text(), QStringLiteral("Leave yourself a starting point."));
        QVERIFY(sheet.continueLabel()->isVisibleTo(&sheet));
        QCOMPARE(sheet.continueLabel()->text(), continueText(day));
        QCOMPARE(sheet.datePicker()->date(), day);
    }

    // Choosing Continue moves the date one thread day from the date the sheet holds now. Choosing
    // another kind does not move it back, so the second switch goes Friday → Monday 21 → Tuesday
    // 22. This fixture's settings leave weekends off.
    void everySwitchToContinueMovesTheDateOnce()
    {
        Sheet s;
        EntryEditor &sheet = s.open();
        QCOMPARE(sheet.titleLabel()->text(), QStringLiteral("Catch a thought."));
        QVERIFY(!sheet.continueLabel()->isVisibleTo(&sheet));
        sheet.pickKind(Kind::resume);
        QCOMPARE(sheet.date().date(), QDate(2026, 12, 21));
        QCOMPARE(sheet.titleLabel()->text(), QStringLiteral("Leave yourself a starting point."));
        sheet.pickKind(Kind::idea);
        QCOMPARE(sheet.titleLabel()->text(), QStringLiteral("Catch a thought."));
        sheet.pickKind(Kind::resume);
        QCOMPARE(sheet.date().date(), QDate(2026, 12, 22));

        // Typed: the flag switches once; more letters after it do not.
        Sheet t;
        // A fresh fixture, so the typed case starts from Friday again rather than from the dates
        // moved above.
        EntryEditor &typed = t.open();
        // The "-c" flag selects Continue from here as the kind and moves the date once, to Monday
        // the 21st.
        typed.setText(QStringLiteral("pick up -c"));
        QCOMPARE(typed.kind(), Kind::resume);
        QCOMPARE(typed.typePicker()->currentText(), QStringLiteral("Continue from here"));
        QCOMPARE(typed.date().date(), QDate(2026, 12, 21));
        // The text still ends in a flag after more letters, but the kind is already Continue, so
        // the date stays on the 21st instead of moving to the 22nd.
        typed.setText(QStringLiteral("pick up -c here"));
        QCOMPARE(typed.date().date(), QDate(2026, 12, 21));
        QCOMPARE(typed.continueLabel()->text(), continueText(QDate(2026, 12, 21)));
    }

    // In refine mode the entry keeps its Friday date whether Continue comes from a typed flag or
    // from the picker. The title stays on refine rather than becoming the Continue prompt.
    void refineNeverMovesTheDate()
    {
        Sheet s;
        const Entry entry = s.add(QStringLiteral("Notes"), [&](Entry &e) { e.date = dateStampFrom(friday); });
        EntryEditor &sheet = s.open(entry);
        sheet.setText(QStringLiteral("Notes -c"));
        QCOMPARE(sheet.kind(), Kind::resume);
        QCOMPARE(sheet.date(), friday);
        QCOMPARE(sheet.titleLabel()->text(), QStringLiteral("Refine your thought."));
        sheet.pickKind(Kind::note);
        sheet.pickKind(Kind::resume);
        QCOMPARE(sheet.date(), friday);
    }

    // Columns: typed text, kind chosen in the picker after typing, whether Garden is picked, the
    // text saved and the kind saved. With a flag, the flag and the "gd" shortcut are taken out and
    // the lines are joined with a space. Without a flag, the text is only trimmed, so "gd" and the
    // line break stay. A flag outranks a picker choice made after it.
    void savesAsTypedOrAsFlagged_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Kind>("picked");
        QTest::addColumn<bool>("garden");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<Kind>("kind");
        QTest::newRow("shortcut and flag") << "gd -i plant roses" << Kind::note << true << "plant roses" << Kind::idea;
        QTest::newRow("flagged two lines") << "plant\nroses -i" << Kind::note << false << "plant roses" << Kind::idea;
        QTest::newRow("no flag") << "  gd plant\nroses  " << Kind::task << true << "gd plant\nroses" << Kind::task;
        QTest::newRow("flag beats picker")
            << "water -e beds" << Kind::task << false << "water beds" << Kind::experiment;
    }

    void savesAsTypedOrAsFlagged()
    {
        QFETCH(QString, text);
        QFETCH(Kind, picked);
        QFETCH(bool, garden);
        QFETCH(QString, saved);
        QFETCH(Kind, kind);
        Sheet s;
        // Opened with preset set, so the text cannot choose a project and the project comes only
        // from pickProject.
        EntryEditor &sheet = s.open(std::nullopt, std::nullopt, Kind::note, std::nullopt, friday, true);
        sheet.setText(text);
        sheet.pickKind(picked);
        sheet.pickProject(garden ? uuidText(s.garden) : QString());
        QSignalSpy accepted(&sheet, &QDialog::accepted);
        sheet.save();
        QCOMPARE(accepted.count(), 1);
        // A new sheet adds exactly one entry. It carries the sheet's Friday date and no parent.
        QCOMPARE(s.store.entries().size(), 1);
        const Entry entry = s.store.entries().constLast();
        QCOMPARE(entry.text, saved);
        QCOMPARE(entry.kind, kind);
        QCOMPARE(entry.projectID, garden ? std::optional(s.garden) : std::nullopt);
        QCOMPARE(entry.date, dateStampFrom(friday));
        QVERIFY(!entry.parentID);
    }

    // "Garden: prune the roses" names the project in its text. The sheet picks it only when the
    // caller left the project open, and the picker widget always mirrors the sheet's project.
    void theTextPicksAProjectOnlyWhereTheCallerLeftItOpen_data()
    {
        QTest::addColumn<bool>("preset");
        QTest::addColumn<bool>("picked");
        QTest::newRow("open") << false << true;
        QTest::newRow("preset") << true << false;
    }

    void theTextPicksAProjectOnlyWhereTheCallerLeftItOpen()
    {
        QFETCH(bool, preset);
        QFETCH(bool, picked);
        Sheet s;
        EntryEditor &sheet = s.open(std::nullopt, std::nullopt, Kind::note, std::nullopt, friday, preset);
        sheet.setText(QStringLiteral("Garden: prune the roses"));
        QCOMPARE(sheet.project(), picked ? uuidText(s.garden) : QString());
        QCOMPARE(sheet.projectPicker()->selection(), sheet.project());
    }

    // A next step of an idea gets the idea prompt and a "From: " line quoting its parent. It
    // inherits the parent's Garden project. Its title stays on the next-step prompt even when the
    // kind becomes Continue. The saved step links back through parentID.
    void nextStepContinuesTheParent()
    {
        Sheet s;
        const Entry parent = s.add(QStringLiteral("Seed idea"), [&](Entry &e) {
            e.kind = Kind::idea;
            e.projectID = s.garden;
        });
        EntryEditor &sheet = s.open(std::nullopt, parent, Kind::experiment);
        QCOMPARE(sheet.titleLabel()->text(), QStringLiteral("Where did this idea lead?"));
        QCOMPARE(sheet.findChild<PlainLabel *>(QStringLiteral("parentText"))->text(),
                 QStringLiteral("From: Seed idea"));
        QCOMPARE(sheet.project(), uuidText(s.garden));
        sheet.pickKind(Kind::resume);
        QCOMPARE(sheet.titleLabel()->text(), QStringLiteral("Where did this idea lead?"));
        sheet.setText(QStringLiteral("Tried it"));
        sheet.save();
        QCOMPARE(sheet.result(), int(QDialog::Accepted));
        const Entry step = s.store.entries().constLast();
        QCOMPARE(step.parentID, parent.id);
        QCOMPARE(step.projectID, s.garden);
        QCOMPARE(step.kind, Kind::resume);
    }

    // Typed key by key, a shortcut passed on the way ("ga" in "gate") takes
    // the step's project for a moment; once the text no longer names it,
    // the step goes back to the project it started with.
    void aProjectTypedPastGivesBackTheOneBefore_data()
    {
        // In the first two rows the parent idea sits in Garden Plan, and "ga" is made a second
        // shortcut of Garden. Typing "gate" passes through "ga", then names nothing, so Garden
        // Plan comes back. "ga" left as a word keeps Garden. A new entry had no project before, so
        // it ends with none.
        QTest::addColumn<bool>("nextStep");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // the stored project's name, "" for none
        QTest::newRow("next step, typed past") << true << QStringLiteral("third gate try") << QStringLiteral("Garden Plan");
        QTest::newRow("next step, still named") << true << QStringLiteral("third ga try") << QStringLiteral("Garden");
        QTest::newRow("new entry, typed past") << false << QStringLiteral("third gate try") << QString();
    }

    void aProjectTypedPastGivesBackTheOneBefore()
    {
        QFETCH(bool, nextStep);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        Sheet s;
        const Project garden = *s.store.project(s.garden);
        // Gives Garden the second shortcut "ga" while keeping its name, color and symbol.
        QVERIFY(s.store.updateProject(garden, garden.name, garden.color, garden.symbol,
                                      {QStringLiteral("gd"), QStringLiteral("ga")}));
        const QUuid plan =
            *s.store.Store::addProject(QStringLiteral("Garden Plan"), 1, QStringLiteral("leaf"), {QStringLiteral("gp")});
        const Entry idea = s.add(QStringLiteral("A gate in the hedge"), [&](Entry &e) {
            e.kind = Kind::idea;
            e.projectID = plan;
        });
        EntryEditor &sheet = nextStep ? s.open(std::nullopt, idea) : s.open();
        // keyClicks sends one character at a time, so the sheet sees every partial text, such as
        // "third ga", on the way.
        QTest::keyClicks(sheet.textArea(), typed);
        QCOMPARE(sheet.text(), typed);
        // The picker widget shows the same project the sheet holds after the last key.
        QCOMPARE(sheet.projectPicker()->selection(), sheet.project());
        sheet.save();
        QCOMPARE(sheet.result(), int(QDialog::Accepted));
        // The project is looked up from the saved entry's project id; the comparison treats no
        // project as an empty name.
        const std::optional<Project> project = s.store.project(s.store.entries().constLast().projectID);
        QCOMPARE(project ? project->name : QString(), stored);
    }

    // Only https and file links pass, and "HTTPS" in capitals is refused. Surrounding blanks are
    // trimmed before the check, and a blank field means no link.
    void linkIsCheckedOnSave_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("stored"); // "" for no link
        QTest::newRow("ftp") << "ftp://x" << false << "";
        QTest::newRow("capitals") << "HTTPS://x.org" << false << "";
        QTest::newRow("bare host") << "example.com" << false << "";
        QTest::newRow("blanks around") << " https://x.org " << true << "https://x.org";
        QTest::newRow("file") << "file:///d/plan.pdf" << true << "file:///d/plan.pdf";
        QTest::newRow("blank") << "   " << true << "";
    }

    void linkIsCheckedOnSave()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, stored);
        Sheet s;
        // In refine mode, so a blank field is seen to remove the stored link.
        const Entry entry = s.add(QStringLiteral("Read"), [](Entry &e) { e.link = QStringLiteral("https://old.org"); });
        EntryEditor &sheet = s.open(entry);
        // The field starts with the stored old link, so it is cleared first to make the typed text
        // the whole field.
        sheet.linkField()->clear();
        QTest::keyClicks(sheet.linkField(), typed);
        // link() returns the field as typed, blanks included; trimming happens only on save.
        QCOMPARE(sheet.link(), typed);
        // The store file's bytes are taken before saving, so a refused link can be shown to write
        // nothing at all.
        const QByteArray before = testsupport::readAll(s.store.url());
        sheet.save();
        QCOMPARE(sheet.result(), int(accepted ? QDialog::Accepted : QDialog::Rejected));
        if (!accepted) {
            QCOMPARE(sheet.messageLabel()->text(), QStringLiteral("Use a full https:// link or choose a local file."));
            QVERIFY(sheet.messageLabel()->isVisibleTo(&sheet));
            QCOMPARE(testsupport::readAll(s.store.url()), before);
            return;
        }
        QCOMPARE(s.stored(entry.id).link.value_or(QString()), stored);
        // A blank field removes the link, leaving no value rather than an empty string.
        QCOMPARE(s.stored(entry.id).link.has_value(), !stored.isEmpty());
    }

    // The chosen path becomes a file URL with the space percent-encoded as %20. No name filters
    // are passed when picking a file to link. A cancelled picker, with its answer reset, leaves
    // the earlier link in place.
    void linkAFileTakesItsFileUrl()
    {
        Sheet s;
        EntryEditor &sheet = s.open();
        s.picker.fileAnswer = QStringLiteral("/d/my plan.pdf");
        sheet.linkFile();
        QCOMPARE(sheet.linkField()->text(), QStringLiteral("file:///d/my%20plan.pdf"));
        QVERIFY(s.picker.lastNameFilters.isEmpty());
        s.picker.fileAnswer.reset();
        sheet.linkFile();
        QCOMPARE(sheet.link(), QStringLiteral("file:///d/my%20plan.pdf"));
        sheet.setText(QStringLiteral("The plan"));
        sheet.save();
        QCOMPARE(s.store.entries().constLast().link, QStringLiteral("file:///d/my%20plan.pdf"));
    }

    // The picture is a real 64×48 image saved as JPEG in the temporary folder. The entry starts
    // without an image, so the image row starts hidden.
    void attachShowsTheImageRowAndRemoveDropsIt()
    {
        Sheet s;
        const QString picture = s.dir.filePath(QStringLiteral("photo.jpg"));
        QVERIFY(QImage(64, 48, QImage::Format_RGB32).save(picture));
        const Entry entry = s.add(QStringLiteral("With picture"));
        EntryEditor &sheet = s.open(entry);
        QVERIFY(!sheet.imageRow()->isVisibleTo(&sheet));

        // A cancelled panel attaches nothing; the panel offers PNG, JPEG and HEIC.
        sheet.attachImage();
        // With no file answer set, the fake picker acts as a cancelled panel.
        QVERIFY(!sheet.imageName());
        QVERIFY(!sheet.imageRow()->isVisibleTo(&sheet));
        QVERIFY(QDir(s.store.images()).isEmpty());
        // The filters are joined into one string so each pattern can be looked for anywhere in the
        // list.
        const QString filters = s.picker.lastNameFilters.join(u' ');
        for (const char *pattern : {"*.png", "*.jpg", "*.jpeg", "*.heic"})
            QVERIFY2(filters.contains(QLatin1String(pattern)), pattern);

        s.picker.fileAnswer = picture;
        // A picked file is copied into the store's images folder at once, before save, and the row
        // appears.
        sheet.attachImage();
        QVERIFY(sheet.imageName());
        QVERIFY(QFile::exists(*s.store.imageURL(*sheet.imageName())));
        QVERIFY(sheet.imageRow()->isVisibleTo(&sheet));
        sheet.save();
        QCOMPARE(s.stored(entry.id).imageName, sheet.imageName());

        // Reopening from the stored entry replaces the first sheet. The image row shows again
        // because the stored entry now has an image name.
        EntryEditor &again = s.open(s.stored(entry.id));
        QVERIFY(again.imageRow()->isVisibleTo(&again));
        // Remove only hides the row and drops the name from the sheet; the stored entry loses its
        // image when the sheet is saved.
        QTest::mouseClick(again.removeButton(), Qt::LeftButton);
        QVERIFY(!again.imageRow()->isVisibleTo(&again));
        again.save();
        QVERIFY(!s.stored(entry.id).imageName);
    }

    // A file named .png that holds plain words cannot be attached. The sheet keeps the entry's
    // earlier image name and shows the store's error after the "Could not attach image: " prefix.
    void aFailedAttachShowsTheStoresErrorAndKeepsTheImage()
    {
        Sheet s;
        const QString notPicture = s.dir.filePath(QStringLiteral("notes.png"));
        QVERIFY(testsupport::writeAll(notPicture, "plain words"));
        const Entry entry = s.add(QStringLiteral("x"), [](Entry &e) { e.imageName = QStringLiteral("kept.png"); });
        EntryEditor &sheet = s.open(entry);
        s.picker.fileAnswer = notPicture;
        sheet.attachImage();
        QCOMPARE(sheet.imageName(), QStringLiteral("kept.png"));
        QVERIFY(sheet.messageLabel()->text().startsWith(QStringLiteral("Could not attach image: ")));
    }

    // Return breaks the line in the text area; "Save" tells the key that
    // saves from there, as the task sheet's "Save task" does, and the key
    // does what it tells.
    void saveTellsItsKeyAndTheKeySaves()
    {
        // The window must be exposed before real key events and accessibility queries reach it.
        Sheet s;
        EntryEditor &sheet = s.open();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QPushButton *save = sheet.saveButton();
        // The shortcut is told twice: as a tooltip for the pointer and as the accessible
        // description for a screen reader.
        QCOMPARE(save->toolTip(), QStringLiteral("Ctrl+Return"));
        QCOMPARE(QAccessible::queryAccessibleInterface(save)->text(QAccessible::Description),
                 QStringLiteral("Ctrl+Return"));
        QTest::keyClicks(sheet.textArea(), QStringLiteral("first"));
        QSignalSpy accepted(&sheet, &QDialog::accepted);
        QTest::keyClick(sheet.textArea(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(s.store.entries().size(), 1);
        QCOMPARE(s.store.entries().constFirst().text, QStringLiteral("first"));
    }

    // Plain Return in the text area inserts a line break and saves nothing. Return in the link
    // field saves exactly once. A single entriesChanged emission shows there was a single write.
    void returnSavesOnceOutsideTheTextArea()
    {
        Sheet s;
        EntryEditor &sheet = s.open();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QTest::keyClicks(sheet.textArea(), QStringLiteral("first"));
        QTest::keyClick(sheet.textArea(), Qt::Key_Return);
        QTest::keyClicks(sheet.textArea(), QStringLiteral("second"));
        QCOMPARE(sheet.text(), QStringLiteral("first\nsecond"));
        QVERIFY(s.store.entries().isEmpty());

        QSignalSpy accepted(&sheet, &QDialog::accepted);
        QSignalSpy changed(&s.store, &Store::entriesChanged);
        // Focus is moved to the link field so the Return key is handled outside the text area.
        sheet.linkField()->setFocus();
        QTest::keyClick(sheet.linkField(), Qt::Key_Return);
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(s.store.entries().size(), 1);
        QCOMPARE(s.store.entries().constFirst().text, QStringLiteral("first\nsecond"));
    }

    // While dictation is busy, the text area and the Save button are disabled. Return in the link
    // field and a direct call to save both do nothing.
    void busyDictationLocksTheTextAndSaving()
    {
        Sheet s;
        EntryEditor &sheet = s.open();
        sheet.setText(QStringLiteral("Dictated"));
        QVERIFY(sheet.saveButton()->isEnabled());
        s.busyDictation();
        QVERIFY(!sheet.textArea()->isEnabled());
        QVERIFY(!sheet.saveButton()->isEnabled());
        QTest::keyClick(sheet.linkField(), Qt::Key_Return);
        sheet.save();
        QVERIFY(s.store.entries().isEmpty());
        // Rejected is also the result of a dialog that has not finished, so the visible sheet is
        // what shows it stayed open.
        QCOMPARE(sheet.result(), int(QDialog::Rejected));
        QVERIFY(sheet.isVisible());
    }

    // how picks the way out: 0 clicks Cancel, 1 presses Escape, 2 calls close().
    void goingAwayStopsDictationAndStoresNothing_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("Cancel") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("closed") << 2;
    }

    // Each way out rejects the sheet once, hides it, stops the busy dictation and writes none of
    // the typed text.
    void goingAwayStopsDictationAndStoresNothing()
    {
        QFETCH(int, how);
        Sheet s;
        EntryEditor &sheet = s.open();
        sheet.setText(QStringLiteral("Not kept"));
        s.busyDictation();
        QSignalSpy rejected(&sheet, &QDialog::rejected);
        if (how == 0)
            QTest::mouseClick(sheet.cancelButton(), Qt::LeftButton);
        else if (how == 1)
            QTest::keyClick(&sheet, Qt::Key_Escape);
        else
            sheet.close();
        QCOMPARE(rejected.count(), 1);
        QVERIFY(!sheet.isVisible());
        QVERIFY(!s.voice.isBusy());
        QVERIFY(s.store.entries().isEmpty());
    }

    // WriteBlocker blocks writes to the store file for as long as it lives; savePrefix is the
    // start of the store's save error message.
    void storeErrorsShowAndKeepTheSheetOpen()
    {
        Sheet s;
        {
            WriteBlocker blocked(s.store.url());
            // The braces end this blocker before the sheet opens, so the message the sheet shows
            // comes from the earlier failed add.
            QVERIFY(!s.store.add(QStringLiteral("lost"), Kind::note));
        }
        // An error from before the sheet opened shows at once.
        EntryEditor &sheet = s.open();
        QVERIFY(sheet.messageLabel()->text().startsWith(savePrefix));
        QVERIFY(sheet.messageLabel()->isVisibleTo(&sheet));

        // This blocker lasts to the end of the test, so the save below fails. The sheet stays open
        // with the typed text kept.
        WriteBlocker blocked(s.store.url());
        sheet.setText(QStringLiteral("Kept in the sheet"));
        sheet.save();
        QCOMPARE(sheet.result(), int(QDialog::Rejected));
        QVERIFY(sheet.isVisible());
        QVERIFY(sheet.messageLabel()->text().startsWith(savePrefix));
        QCOMPARE(sheet.text(), QStringLiteral("Kept in the sheet"));
    }

    // First a refused link puts the link message up. Then a valid link with a blocked write must
    // replace it with the store's error. An empty validation() shows the link check passed this
    // time.
    void afterAFixedLinkAFailedWriteShowsItsError()
    {
        Sheet s;
        const Entry entry = s.add(QStringLiteral("Read"));
        EntryEditor &sheet = s.open(entry);
        sheet.setLink(QStringLiteral("example.com"));
        sheet.save();
        QCOMPARE(sheet.messageLabel()->text(), QStringLiteral("Use a full https:// link or choose a local file."));

        sheet.setLink(QStringLiteral("https://example.com"));
        WriteBlocker blocked(s.store.url());
        sheet.save();
        QVERIFY(!sheet.validation());
        QVERIFY2(sheet.messageLabel()->text().startsWith(savePrefix), qPrintable(sheet.messageLabel()->text()));
        QCOMPARE(sheet.result(), int(QDialog::Rejected));
    }

    // Text that is only a flag leaves nothing to store once the flag is taken out. Save is enabled
    // because the field is not empty, but saving is refused without any message. The file and the
    // refined entry's text stay unchanged.
    void aLoneFlagIsRefusedQuietlyInEveryMode_data()
    {
        QTest::addColumn<bool>("refine");
        QTest::newRow("new") << false;
        QTest::newRow("refine") << true;
    }

    void aLoneFlagIsRefusedQuietlyInEveryMode()
    {
        QFETCH(bool, refine);
        Sheet s;
        const Entry entry = s.add(QStringLiteral("Keep me"));
        EntryEditor &sheet = refine ? s.open(entry) : s.open();
        sheet.setText(QStringLiteral("-i"));
        QVERIFY(sheet.saveButton()->isEnabled());
        const QByteArray before = testsupport::readAll(s.store.url());
        sheet.save();
        QCOMPARE(sheet.result(), int(QDialog::Rejected));
        QVERIFY(sheet.isVisible());
        QVERIFY(sheet.messageLabel()->isHidden());
        QCOMPARE(testsupport::readAll(s.store.url()), before);
        QCOMPARE(s.stored(entry.id).text, QStringLiteral("Keep me"));
    }

    // An entry that is not in the store opens in refine mode. The store cannot update it, so save
    // leaves the sheet open.
    void aRefineTheStoreRefusesKeepsTheSheetOpen()
    {
        Sheet s;
        Entry gone;
        gone.id = QUuid::createUuid();
        gone.text = QStringLiteral("Not in the journal");
        EntryEditor &sheet = s.open(gone);
        sheet.save();
        QCOMPARE(sheet.result(), int(QDialog::Rejected));
        QVERIFY(sheet.isVisible());
    }

    // The entry has an image name so that the image row's buttons are among those checked. No push
    // button is default or auto-default, so QDialog's default-button handling never takes the
    // Return key. Every button has visible text or an accessible name.
    void everyControlIsNamedAndNoButtonIsDefault()
    {
        Sheet s;
        const Entry entry = s.add(QStringLiteral("x"), [](Entry &e) { e.imageName = QStringLiteral("a.png"); });
        EntryEditor &sheet = s.open(entry);
        QCOMPARE(sheet.windowModality(), Qt::WindowModal);
        for (QPushButton *button : sheet.findChildren<QPushButton *>()) {
            QVERIFY(!button->autoDefault());
            QVERIFY(!button->isDefault());
        }
        for (QAbstractButton *button : sheet.findChildren<QAbstractButton *>())
            QVERIFY(!button->text().isEmpty() || !button->accessibleName().isEmpty());
        QCOMPARE(sheet.typePicker()->accessibleName(), QStringLiteral("Type"));
        QCOMPARE(sheet.datePicker()->accessibleName(), QStringLiteral("Date"));
        QCOMPARE(sheet.linkField()->placeholderText(), QStringLiteral("Link to a page or file (optional)"));
        QStringList kinds;
        for (int i = 0; i < sheet.typePicker()->count(); ++i)
            kinds << sheet.typePicker()->itemText(i);
        // Six kinds are offered in this order; the insight and reflection kinds are not among
        // them.
        QCOMPARE(kinds, (QStringList{"Thought", "Plan", "Idea", "Experiment", "Done", "Continue from here"}));
    }
};

// QTEST_MAIN creates the application object the widgets need and runs each private slot, with its
// data rows, in turn.
QTEST_MAIN(TestEntryEditor)
#include "test_entryeditor.moc"
