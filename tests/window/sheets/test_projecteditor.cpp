// The project sheet: shortcut suggestion, the conflict warning, saving and
// its failures, as a user drives the real widgets.
#include "journal/storefixture.h"
#include "ui/look.h"
#include "ui/segmentedpicker.h"
#include "window/model/projectkeys.h"
#include "window/sheets/projecteditor.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <functional>

using namespace kesu;

namespace {

// Typed key by key, as textEdited needs; non-ASCII text cannot go through keyClicks.
void type(QWidget *target, const QString &text)
{
    // Each character goes out as its own key click carrying the character as text, so the line
    // edit inserts it as user input and emits textEdited once per character; an empty string sends
    // nothing.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::KeyAction::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Clears the field the way a user would, then types the new text, so the editor sees both steps as
// edits and not as a programmatic setText.
void retype(QLineEdit *field, const QString &text)
{
    field->selectAll();
    // Backspace over a full selection empties the field; with an empty field it does nothing,
    // which leaves retype with an empty text as a plain clear.
    QTest::keyClick(field, Qt::Key_Backspace);
    type(field, text);
}

// Wraps a ProjectEditor for the store, with no project meaning a new one, and finds its widgets by
// object name; findChild yields null for a name the editor does not use.
struct Sheet
{
    explicit Sheet(Store &store, std::optional<Project> project = std::nullopt)
        : editor(store, std::move(project))
    {
        name = editor.findChild<QLineEdit *>(QStringLiteral("name"));
        aliases = editor.findChild<QLineEdit *>(QStringLiteral("aliases"));
        conflicts = editor.findChild<QLabel *>(QStringLiteral("conflicts"));
        confirm = editor.findChild<QPushButton *>(QStringLiteral("confirm"));
        error = editor.findChild<QLabel *>(QStringLiteral("error"));
        symbols = editor.findChild<SegmentedPicker *>(QStringLiteral("symbol"));
        // open() shows the sheet and returns at once, so the test keeps driving the widgets and
        // can read result() afterwards.
        editor.open();
    }
    // Visibility is checked relative to the editor, so a hidden label that still holds old text
    // reads as no warning, e.g. an empty QString when nothing is shared.
    QString conflictText() const { return conflicts->isVisibleTo(&editor) ? conflicts->text() : QString(); }

    // Declared first, so it is built before the pointers are filled in the constructor body; it
    // owns the widgets they point to, which stay valid while the Sheet lives.
    ProjectEditor editor;
    QLineEdit *name;
    QLineEdit *aliases;
    QLabel *conflicts;
    QPushButton *confirm;
    QLabel *error;
    SegmentedPicker *symbols;
};

// Builds the exact warning sentence; names is the comma-joined list in the store's order, e.g.
// "Garden, cafe".
QString usedBy(const QString &names)
{
    return QStringLiteral("Also used by: ") + names +
           QStringLiteral(". Kesu will show the alternatives and let you choose.");
}

} // namespace

// Each slot builds its own Store in a fresh QTemporaryDir, so no test sees another's projects and
// the files go when dir is destroyed.
class TestProjectEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A screen reader reads the sheet's texts as it opens: each sentence
    // once, though the shortcuts' hint repeats on screen what the name's says.
    void theSheetSaysEachSentenceOnce_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("a new project") << false;
        QTest::newRow("a project edited") << true;
    }

    void theSheetSaysEachSentenceOnce()
    {
        QFETCH(bool, existing);
        QTemporaryDir dir;
        Store store(dir.path());
        std::optional<Project> project;
        if (existing) {
            // Colour 0 and symbol "leaf", with no shortcuts; the store holds only this project, so
            // first() is it.
            QVERIFY(store.addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"), {}));
            project = store.projects().first();
        }
        Sheet sheet(store, project);
        // Waits until the sheet is on screen, so the invisible state read below reflects what a
        // user would actually see.
        QVERIFY(QTest::qWaitForWindowExposed(&sheet.editor));
        QStringList read;
        // Held in a std::function so the lambda can call itself; an invisible node is skipped with
        // its whole subtree, since none of it is read aloud.
        std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *iface) {
            if (!iface || iface->state().invisible)
                return;
            if (iface->role() == QAccessible::StaticText) {
                // Splits after each period followed by whitespace; the lookbehind keeps the period
                // with its sentence, so "A. B." gives "A." and "B.".
                static const QRegularExpression end(QStringLiteral("(?<=\\.)\\s+"));
                read += iface->text(QAccessible::Name).split(end, Qt::SkipEmptyParts);
            }
            for (int i = 0; i < iface->childCount(); ++i)
                walk(iface->child(i));
        };
        walk(QAccessible::queryAccessibleInterface(&sheet.editor));
        // Guards against an empty read list, which would let the uniqueness loop below pass
        // without checking anything.
        QVERIFY(read.contains(QStringLiteral("The project name is recognized automatically.")));
        for (const QString &sentence : std::as_const(read))
            QVERIFY2(read.count(sentence) == 1, qPrintable(sentence));
    }

    void aNewNameSuggestsAShortcutUntilTheUserTakesTheFieldOver()
    {
        QTemporaryDir dir;
        Store store(dir.path());
        Sheet sheet(store);
        QCOMPARE(sheet.aliases->text(), QString());

        // Two words give their initials, lowercased: "Big Plan" suggests "bp".
        type(sheet.name, QStringLiteral("Big Plan"));
        QCOMPARE(sheet.aliases->text(), QStringLiteral("bp"));
        // Typing on extends the name to "Big Plan Now", and the suggestion follows to "bpn".
        type(sheet.name, QStringLiteral(" Now"));
        QCOMPARE(sheet.aliases->text(), QStringLiteral("bpn"));
        // A one-word name suggests nothing, so the earlier suggestion is removed rather than left
        // stale.
        retype(sheet.name, QStringLiteral("Garden"));
        QCOMPARE(sheet.aliases->text(), QString());
        retype(sheet.name, QStringLiteral("Garden Plan"));
        QCOMPARE(sheet.aliases->text(), QStringLiteral("gp"));

        // Clearing the field is the user's edit too.
        sheet.aliases->selectAll();
        QTest::keyClick(sheet.aliases, Qt::Key_Backspace);
        // Once the user has edited the shortcuts, even by emptying them, a new two-word name no
        // longer fills the field.
        retype(sheet.name, QStringLiteral("Green House"));
        QCOMPARE(sheet.aliases->text(), QString());

        // Text the user typed survives any later change of the name.
        type(sheet.aliases, QStringLiteral("gh"));
        retype(sheet.name, QStringLiteral("Other Thing"));
        QCOMPARE(sheet.aliases->text(), QStringLiteral("gh"));
    }

    void editingShowsTheStoredShortcutsAndNeverRewritesThem_data()
    {
        QTest::addColumn<std::optional<QStringList>>("stored");
        QTest::addColumn<QString>("shown");
        // Stored shortcuts are shown joined by ", ".
        QTest::newRow("two shortcuts") << std::optional(
                                              QStringList{QStringLiteral("gd"), QStringLiteral("garden notes")})
                                       << QStringLiteral("gd, garden notes");
        // An absent list and an empty one both show as a blank field.
        QTest::newRow("none stored") << std::optional<QStringList>() << QString();
        QTest::newRow("empty list") << std::optional(QStringList()) << QString();
    }

    void editingShowsTheStoredShortcutsAndNeverRewritesThem()
    {
        QFETCH(std::optional<QStringList>, stored);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        OpenStore store(dir.path());
        const QUuid id = store.addProject(QStringLiteral("Garden"));
        // Writes the aliases straight into the stored project, so the sheet opens on exactly the
        // optional list of this row.
        store.change([&](Store::Lists &lists) {
            lists.projects.first().aliases = stored;
            return true;
        });
        Sheet sheet(store, store.projects().first());
        // Editing shows this title and a Save button, where a new project shows Create.
        QCOMPARE(sheet.editor.findChild<QLabel *>(QStringLiteral("title"))->text(),
                 QStringLiteral("Your project, your words."));
        QCOMPARE(sheet.confirm->text(), QStringLiteral("Save"));
        QCOMPARE(sheet.aliases->text(), shown);
        // Renaming to two words would suggest "bp" for a new project; editing keeps what was
        // shown.
        retype(sheet.name, QStringLiteral("Big Plan"));
        QCOMPARE(sheet.aliases->text(), shown);
        // Return in the name field accepts the sheet and saves the new name under the same id.
        QTest::keyClick(sheet.name, Qt::Key_Return);
        QCOMPARE(sheet.editor.result(), int(QDialog::Accepted));
        QCOMPARE(store.project(id)->name, QStringLiteral("Big Plan"));
    }

    void shortcutsAreSplitAtCommasOrElseAtSpaces_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("saved");
        // Without a comma, every space separates two shortcuts.
        QTest::newRow("spaces") << QStringLiteral("gd garden notes")
                                << QStringList{QStringLiteral("gd"), QStringLiteral("garden"), QStringLiteral("notes")};
        // With a comma, only commas separate, so "garden notes" stays one shortcut.
        QTest::newRow("commas") << QStringLiteral("gd, garden notes")
                                << QStringList{QStringLiteral("gd"), QStringLiteral("garden notes")};
        // Shortcuts are lowercased, empty pieces between commas are dropped, and "gd" after "GD"
        // is kept once, in first-seen order.
        QTest::newRow("cleaned") << QStringLiteral("GD, Garden Notes,, gd")
                                 << QStringList{QStringLiteral("gd"), QStringLiteral("garden notes")};
    }

    void shortcutsAreSplitAtCommasOrElseAtSpaces()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, saved);
        QTemporaryDir dir;
        Store store(dir.path());
        Sheet sheet(store);
        // A one-word name suggests no shortcut, so the field holds only what the row types next.
        type(sheet.name, QStringLiteral("Garden"));
        type(sheet.aliases, typed);
        sheet.confirm->click();
        QCOMPARE(sheet.editor.result(), int(QDialog::Accepted));
        QCOMPARE(store.projects().size(), 1);
        // Aliases are stored as an optional list, so the comparison wraps the expected list the
        // same way.
        QCOMPARE(store.projects().first().aliases, std::optional(saved));
    }

    // The warning uses the keys capture matches on, for both sides.
    void projectsSharingAKeyAreListed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shortcuts");
        QTest::addColumn<QString>("listed");
        // Typed "GD" lowercases to "gd", a word of Garden's stored shortcut "gd garden".
        QTest::newRow("capitals against a stored shortcut")
            << QStringLiteral("Other") << QStringLiteral("GD") << QStringLiteral("Garden");
        // The accent is folded, so "Café" meets the project named "cafe".
        QTest::newRow("accented name against a name") << QStringLiteral("Café") << QString() << QStringLiteral("cafe");
        // A typed shortcut is checked against stored names as well as stored shortcuts.
        QTest::newRow("shortcut equal to a name")
            << QStringLiteral("Plan") << QStringLiteral("café") << QStringLiteral("cafe");
        // "Garden" also answers to "gd" through its shortcut "gd garden".
        QTest::newRow("a word of a shortcut holding the name")
            << QStringLiteral("Good Design") << QString() << QStringLiteral("Garden");
        // The typed shortcuts split at the comma into "bed cafe" and "x"; the word "cafe" of the
        // first meets the project named cafe.
        QTest::newRow("typed shortcut holding the typed name")
            << QStringLiteral("Bed") << QStringLiteral("bed cafe, x") << QStringLiteral("cafe");
        // Name "Cafe" meets cafe and shortcut "gd" meets Garden; both are listed, Garden first as
        // stored.
        QTest::newRow("two at once in stored order")
            << QStringLiteral("Cafe") << QStringLiteral("gd") << QStringLiteral("Garden, cafe");
        QTest::newRow("nothing shared") << QStringLiteral("Books") << QStringLiteral("bk") << QString();
        // A nameless project answers to no name; neither does an empty field.
        QTest::newRow("empty name") << QString() << QString() << QString();
        QTest::newRow("punctuation name") << QStringLiteral("!!") << QString() << QString();
    }

    void projectsSharingAKeyAreListed()
    {
        QFETCH(QString, name);
        QFETCH(QString, shortcuts);
        QFETCH(QString, listed);
        QTemporaryDir dir;
        Store store(dir.path());
        QVERIFY(store.addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"), {QStringLiteral("gd garden")}));
        QVERIFY(store.addProject(QStringLiteral("cafe"), 1, QStringLiteral("leaf")));
        QVERIFY(store.addProject(QStringLiteral("???"), 2, QStringLiteral("leaf"), {QStringLiteral("q")}));
        Sheet sheet(store);
        type(sheet.name, name);
        // Typing a two-word name such as "Good Design" fills in "gd", so the field is cleared
        // before typing the row's shortcuts, leaving only those in play.
        sheet.aliases->clear();
        type(sheet.aliases, shortcuts);
        // An empty listed column means no warning is shown at all.
        QCOMPARE(sheet.conflictText(), listed.isEmpty() ? QString() : usedBy(listed));
        if (!listed.isEmpty())
            QCOMPARE(sheet.conflicts->palette().color(QPalette::WindowText), Palette::warning());
    }

    void theEditedProjectIsNeverListedAgainstItself()
    {
        QTemporaryDir dir;
        Store store(dir.path());
        const auto garden =
            store.addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"), {QStringLiteral("gd")});
        QVERIFY(store.addProject(QStringLiteral("Greenhouse"), 1, QStringLiteral("leaf"), {QStringLiteral("gh")}));
        Sheet sheet(store, store.project(garden));
        // Garden's own name and "gd" are its own keys, so opening its sheet warns of nothing.
        QCOMPARE(sheet.conflictText(), QString());
        // Appended to the stored "gd", this gives "gd, GH"; the comma splits it and "gh" meets
        // Greenhouse.
        type(sheet.aliases, QStringLiteral(", GH"));
        QCOMPARE(sheet.conflictText(), usedBy(QStringLiteral("Greenhouse")));
    }

    void aConflictOnlyWarns()
    {
        QTemporaryDir dir;
        Store store(dir.path());
        QVERIFY(store.addProject(QStringLiteral("cafe"), 0, QStringLiteral("leaf")));
        Sheet sheet(store);
        type(sheet.name, QStringLiteral("Café"));
        // The warning is shown, yet the confirm button stays enabled and Return still creates a
        // second project named "Café".
        QVERIFY(!sheet.conflictText().isEmpty());
        QVERIFY(sheet.confirm->isEnabled());
        QTest::keyClick(sheet.name, Qt::Key_Return);
        QCOMPARE(sheet.editor.result(), int(QDialog::Accepted));
        QCOMPARE(store.projects().size(), 2);
        QCOMPARE(store.projects().last().name, QStringLiteral("Café"));
    }

    void aBlankNameCannotBeSaved_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("name");
        QTest::newRow("new, empty") << false << QString();
        // Whitespace-only names count as blank, for a new project and for an edit alike.
        QTest::newRow("new, spaces") << false << QStringLiteral("   ");
        QTest::newRow("edit, spaces") << true << QStringLiteral("  ");
    }

    void aBlankNameCannotBeSaved()
    {
        QFETCH(bool, editing);
        QFETCH(QString, name);
        QTemporaryDir dir;
        Store store(dir.path());
        const auto garden = store.addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
        Sheet sheet(store, editing ? store.project(garden) : std::nullopt);
        QCOMPARE(sheet.confirm->text(), editing ? QStringLiteral("Save") : QStringLiteral("Create"));
        // With an empty name, retype only clears the field.
        retype(sheet.name, name);
        QVERIFY(!sheet.confirm->isEnabled());
        // Both Return in the name field and keypad Enter in the shortcuts field are tried; neither
        // saves nor closes.
        QTest::keyClick(sheet.name, Qt::Key_Return);
        QTest::keyClick(sheet.aliases, Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(sheet.editor.isVisible());
        QCOMPARE(store.projects().size(), 1);
        QCOMPARE(store.projects().first().name, QStringLiteral("Garden"));
    }

    void oneReturnSavesOnceWithColourAndSymbol()
    {
        QTemporaryDir dir;
        Store store(dir.path());
        Sheet sheet(store);
        // Counts store notifications, so a Return handled twice would show here as 2.
        QSignalSpy projects(&store, &Store::projectsChanged);
        // Surrounding spaces are trimmed before saving; the suggestion "bp" comes from the same
        // two words.
        type(sheet.name, QStringLiteral("  Big Plan  "));
        sheet.editor.findChild<QAbstractButton *>(QStringLiteral("color2"))->click();
        QVERIFY(sheet.editor.findChild<QAbstractButton *>(QStringLiteral("color2"))->isChecked());
        // The colour buttons are exclusive: choosing colour 2 unchecks the default colour 0.
        QVERIFY(!sheet.editor.findChild<QAbstractButton *>(QStringLiteral("color0"))->isChecked());
        // The fourth segment, whose stored name is "laptopcomputer", as the saved project checks
        // below.
        sheet.symbols->segments().at(3)->click();
        // Return on a focused button is still the sheet's one Return.
        sheet.confirm->setFocus();
        QTest::keyClick(sheet.confirm, Qt::Key_Return);
        // Exactly one projectsChanged signal, so Return both on the button and through the sheet
        // does not save twice.
        QCOMPARE(projects.count(), 1);
        QCOMPARE(sheet.editor.result(), int(QDialog::Accepted));
        QVERIFY(!sheet.editor.isVisible());
        const Project saved = store.projects().first();
        QCOMPARE(saved.name, QStringLiteral("Big Plan"));
        QCOMPARE(saved.aliases, std::optional(QStringList{QStringLiteral("bp")}));
        QCOMPARE(saved.color, 2);
        QCOMPARE(saved.symbol, QStringLiteral("laptopcomputer"));
    }

    void aSymbolOutsideTheSixIsKept()
    {
        QTemporaryDir dir;
        Store store(dir.path());
        // Neither colour 7 nor "star.fill" is among the sheet's own choices.
        const auto id = store.addProject(QStringLiteral("Garden"), 7, QStringLiteral("star.fill"));
        Sheet sheet(store, store.project(id));
        // A symbol outside the list leaves every segment unchecked rather than picking one.
        for (const QAbstractButton *segment : sheet.symbols->segments())
            QVERIFY2(!segment->isChecked(), qPrintable(segment->accessibleName()));
        // Colour 7 is shown as entry 3 and stored as it was.
        QVERIFY(sheet.editor.findChild<QAbstractButton *>(QStringLiteral("color3"))->isChecked());
        // Typed after the existing text, so the name becomes "Garden Plot".
        type(sheet.name, QStringLiteral(" Plot"));
        sheet.confirm->click();
        QCOMPARE(store.project(id)->name, QStringLiteral("Garden Plot"));
        // Symbol and colour were not touched, so saving writes back the stored values unchanged.
        QCOMPARE(store.project(id)->symbol, QStringLiteral("star.fill"));
        QCOMPARE(store.project(id)->color, 7);
    }

    void aFailedSaveKeepsTheSheetAndItsInput_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::newRow("create") << false;
        QTest::newRow("edit") << true;
    }

    void aFailedSaveKeepsTheSheetAndItsInput()
    {
        QFETCH(bool, editing);
        QTemporaryDir dir;
        Store store(dir.path());
        const auto garden = store.addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
        Sheet sheet(store, editing ? store.project(garden) : std::nullopt);
        // No error is shown before a save has been attempted.
        QVERIFY(!sheet.error->isVisibleTo(&sheet.editor));
        retype(sheet.name, QStringLiteral("Big Plan"));
        {
            // The click happens while the blocker lives, so this save fails; leaving the scope
            // ends the block before the retry below.
            WriteBlocker blocker(store.url());
            sheet.confirm->click();
        }
        QVERIFY(sheet.editor.isVisible());
        // Result stays 0, QDialog::Rejected, because the sheet was neither accepted nor closed.
        QCOMPARE(sheet.editor.result(), 0);
        QCOMPARE(sheet.name->text(), QStringLiteral("Big Plan"));
        QVERIFY(sheet.error->isVisibleTo(&sheet.editor));
        // The message starts with the fixture's savePrefix and carries more text after it.
        QVERIFY2(sheet.error->text().startsWith(savePrefix), qPrintable(sheet.error->text()));
        QVERIFY(sheet.error->text().size() > savePrefix.size());
        QCOMPARE(sheet.error->palette().color(QPalette::WindowText), Palette::error());
        // A failed create adds nothing, and a failed edit leaves the old name.
        QCOMPARE(store.projects().size(), 1);
        QCOMPARE(store.projects().first().name, QStringLiteral("Garden"));

        // Trying again once the disk is back works and closes the sheet.
        sheet.confirm->click();
        QCOMPARE(sheet.editor.result(), int(QDialog::Accepted));
        // A successful save hides the earlier error.
        QVERIFY(!sheet.error->isVisibleTo(&sheet.editor));
    }

    // Each radio row (colour, symbol) is one Tab stop on its chosen button;
    // the arrows choose within the row only, in the order shown, wrapping.
    void radioRowsAreOneTabStopWithArrowsInside_data()
    {
        QTest::addColumn<qint64>("color");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("focused");
        QTest::addColumn<qint64>("colorAfter");
        QTest::addColumn<QString>("symbolAfter");
        // The colour names map to indexes 0 to 3 as Green, Terracotta, Blue and Plum, as the rows
        // below show.
        const QList<int> tab{Qt::Key_Tab};
        QTest::newRow("Tab lands on the chosen colour")
            << qint64(2) << "book" << "Shortcuts" << tab << "Blue colour" << qint64(2) << "book";
        QTest::newRow("Tab from the colours to the chosen symbol")
            << qint64(2) << "book" << "Blue colour" << tab << "Book" << qint64(2) << "book";
        QTest::newRow("Tab from the symbols leaves the row")
            << qint64(2) << "book" << "Book" << tab << "Cancel" << qint64(2) << "book";
        QTest::newRow("Shift+Tab comes back to the chosen symbol")
            << qint64(2) << "book" << "Cancel" << QList<int>{Qt::Key_Backtab} << "Book" << qint64(2) << "book";
        QTest::newRow("Shift+Tab from the symbols to the chosen colour")
            << qint64(1) << "camera" << "Camera" << QList<int>{Qt::Key_Backtab} << "Terracotta colour" << qint64(1)
            << "camera";
        // "star.fill" is not among the symbols, so no segment is checked and Tab lands on the
        // first, Leaf.
        QTest::newRow("no symbol chosen: Tab stops on the first")
            << qint64(0) << "star.fill" << "Green colour" << tab << "Leaf" << qint64(0) << "star.fill";
        QTest::newRow("Right through the colours")
            << qint64(0) << "leaf" << "Green colour" << QList<int>{Qt::Key_Right, Qt::Key_Right} << "Blue colour"
            << qint64(2) << "leaf";
        QTest::newRow("Right from the last colour wraps to the first")
            << qint64(3) << "leaf" << "Plum colour" << QList<int>{Qt::Key_Right} << "Green colour" << qint64(0)
            << "leaf";
        QTest::newRow("Left from the first colour wraps to the last")
            << qint64(0) << "leaf" << "Green colour" << QList<int>{Qt::Key_Left} << "Plum colour" << qint64(3)
            << "leaf";
        // From Terracotta (1), Down, Down, Up moves to 2, then 3, then back to 2, Blue; focus
        // never leaves the colours.
        QTest::newRow("Down and Up stay in the colours")
            << qint64(1) << "leaf" << "Terracotta colour" << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}
            << "Blue colour" << qint64(2) << "leaf";
        // Moving through the segments also chooses: from Leaf, two steps pass Sparkles and end on
        // Pencil tip, "pencil.tip".
        QTest::newRow("Right through the symbols in order")
            << qint64(0) << "leaf" << "Leaf" << QList<int>{Qt::Key_Right, Qt::Key_Right} << "Pencil tip" << qint64(0)
            << "pencil.tip";
        QTest::newRow("Left from the first symbol wraps to the last")
            << qint64(0) << "leaf" << "Leaf" << QList<int>{Qt::Key_Left} << "Book" << qint64(0) << "book";
        QTest::newRow("Right from the last symbol wraps to the first")
            << qint64(0) << "book" << "Book" << QList<int>{Qt::Key_Right} << "Leaf" << qint64(0) << "leaf";
    }

    void radioRowsAreOneTabStopWithArrowsInside()
    {
        QFETCH(qint64, color);
        QFETCH(QString, symbol);
        QFETCH(QString, from);
        QFETCH(QList<int>, keys);
        QFETCH(QString, focused);
        QFETCH(qint64, colorAfter);
        QFETCH(QString, symbolAfter);
        QTemporaryDir dir;
        Store store(dir.path());
        const auto id = store.addProject(QStringLiteral("Garden"), color, symbol);
        Sheet sheet(store, store.project(id));
        QVERIFY(QTest::qWaitForWindowExposed(&sheet.editor));
        // Tab and arrow keys are handled only in the active window, so the test waits until the
        // sheet is active.
        sheet.editor.activateWindow();
        QTRY_VERIFY(sheet.editor.isActiveWindow());
        // Finds the first visible child with that accessible name, or returns null if none has it.
        const auto named = [&](const QString &name) -> QWidget * {
            for (auto *w : sheet.editor.findChildren<QWidget *>())
                if (w->isVisible() && w->accessibleName() == name)
                    return w;
            return nullptr;
        };
        QWidget *start = named(from);
        QVERIFY(start);
        start->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), start);
        // Each key goes to whichever widget holds focus now, since focus may have moved after the
        // previous key.
        for (const int key : keys)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->accessibleName(), focused);
        // Tab only moves focus while arrows also change the choice, so both values are checked
        // after every row.
        QCOMPARE(sheet.editor.color(), colorAfter);
        QCOMPARE(sheet.editor.symbol(), symbolAfter);
        // Each row shows one choice at most, the other row untouched.
        int colours = 0;
        // The colours are the four buttons color0 to color3.
        for (int i = 0; i < 4; ++i)
            colours += sheet.editor.findChild<QAbstractButton *>(QStringLiteral("color%1").arg(i))->isChecked();
        QCOMPARE(colours, 1);
        int symbols = 0;
        for (const QAbstractButton *segment : sheet.symbols->segments())
            symbols += segment->isChecked();
        // A symbol outside the six, such as "star.fill", leaves the symbol row with none checked.
        QCOMPARE(symbols, ProjectEditor::symbols().contains(symbolAfter) ? 1 : 0);
    }

    void everyControlHasANameAndNoButtonIsDefault()
    {
        QTemporaryDir dir;
        Store store(dir.path());
        Sheet sheet(store);
        for (const QAbstractButton *button : sheet.editor.findChildren<QAbstractButton *>()) {
            // A button counts as named through its accessible name or, failing that, its visible
            // text.
            QVERIFY2(!button->accessibleName().isEmpty() || !button->text().isEmpty(),
                     qPrintable(button->objectName()));
            // A radio button is reached through its group's one Tab stop.
            QVERIFY(button->focusPolicy() & (button->autoExclusive() ? Qt::ClickFocus : Qt::TabFocus));
            // No push button may be default or auto-default, so Return is never taken over by a
            // focused button.
            if (const auto *push = qobject_cast<const QPushButton *>(button))
                QVERIFY(!push->autoDefault() && !push->isDefault());
        }
        QStringList symbols;
        QStringList names;
        for (const QAbstractButton *segment : sheet.symbols->segments()) {
            // Each segment carries its symbol under the "symbolName" property, and it must match
            // ProjectEditor::symbols() in order.
            symbols << segment->property("symbolName").toString();
            names << segment->accessibleName();
        }
        QCOMPARE(symbols, ProjectEditor::symbols());
        QCOMPARE(names, (QStringList{"Leaf", "Sparkles", "Pencil tip", "Laptop", "Camera", "Book"}));
    }
};

// QTEST_MAIN creates the application and runs every private slot; the moc include is needed
// because the Q_OBJECT class is declared in this file.
QTEST_MAIN(TestProjectEditor)
#include "test_projecteditor.moc"
