// The task, list and list-removal sheets: keys (one Return is one save),
// what each shows, what it saves, and how it fails; and the board opening them.
#include "boardfixture.h"
#include "tasks/boardrules.h"
#include "tasks/view/removetaskcolumn.h"
#include "tasks/view/taskcolumneditor.h"
#include "tasks/view/taskeditor.h"
#include "ui/look.h"
#include "ui/plainlabel.h"
#include "ui/widgets.h"

#include <QAccessible>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace kesu;

namespace {

// Opens the sheet the way the app does, without blocking, then waits until it is the active window
// so that later focus calls and key clicks reach it. A failing QVERIFY here returns only from this
// helper, and the calling test then goes on.
void openSheet(QDialog &sheet)
{
    sheet.open();
    QVERIFY(QTest::qWaitForWindowActive(&sheet));
}

// Collects the picker's item texts in order. Comparing the result with a QStringList therefore
// checks both which lists are offered and their order. An empty box gives an empty list.
QStringList options(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

} // namespace

class TestTaskSheets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function and data row. With reduced motion on, closing and showing
    // happen without waiting for animations, so checks made right after a click or key see the
    // final state.
    void init() { setReduceMotion(true); }

    // Each row names one sheet kind. The test reads the name: the suffix "task" or "list" chooses
    // the editor, and the prefix "existing" chooses editing over creating.
    void oneReturnIsOneSave_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::newRow("new task") << QStringLiteral("new task");
        QTest::newRow("existing task") << QStringLiteral("existing task");
        QTest::newRow("new list") << QStringLiteral("new list");
        QTest::newRow("existing list") << QStringLiteral("existing list");
    }

    // One Return must give exactly one boardsChanged and one finished. A double save or a double
    // close would make either count 2.
    void oneReturnIsOneSave()
    {
        QFETCH(QString, sheet);
        Board b;
        // The card gives the "existing task" row something to edit. The other rows ignore it.
        const QUuid card = b.add(0, QStringLiteral("Water"));
        std::unique_ptr<QDialog> dialog;
        QLineEdit *field = nullptr;
        // For "existing" rows an optional holding the card or the first column is passed, and
        // otherwise nullopt, which makes the sheet create something new.
        if (sheet.endsWith(QLatin1String("task"))) {
            auto *editor = new TaskEditor(b.store, b.project, b.column(0),
                                          sheet.startsWith(QLatin1String("existing")) ? std::optional(b.card(card))
                                                                                      : std::nullopt);
            field = editor->titleField();
            // The unique_ptr owns the parentless dialog and deletes it when the test ends,
            // including after a failed check.
            dialog.reset(editor);
        } else {
            auto *editor = new TaskColumnEditor(
                b.store, b.project,
                sheet.startsWith(QLatin1String("existing")) ? std::optional(b.board().columns.first()) : std::nullopt);
            field = editor->nameField();
            dialog.reset(editor);
        }
        openSheet(*dialog);
        field->setFocus();
        // setFocus only takes effect once the window is active, so focus is polled rather than
        // assumed.
        QTRY_VERIFY(field->hasFocus());
        field->setText(QStringLiteral("Weed"));
        // The spies are made after typing and opening, so only the Return's effects are counted.
        QSignalSpy saves(&b.store, &Store::boardsChanged);
        QSignalSpy finished(dialog.get(), &QDialog::finished);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(saves.count(), 1);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
    }

    void aBlankTitleOrNameIsNeverSaved_data()
    {
        QTest::addColumn<bool>("task");
        QTest::newRow("task") << true;
        QTest::newRow("list") << false;
    }

    // A title or name made only of spaces must leave the Save button disabled, and no key may save
    // it, close the sheet or set a store error.
    void aBlankTitleOrNameIsNeverSaved()
    {
        QFETCH(bool, task);
        Board b;
        std::unique_ptr<QDialog> dialog;
        QLineEdit *field = nullptr;
        QPushButton *save = nullptr;
        if (task) {
            auto *editor = new TaskEditor(b.store, b.project, b.column(0), std::nullopt);
            field = editor->titleField();
            save = editor->saveButton();
            dialog.reset(editor);
        } else {
            auto *editor = new TaskColumnEditor(b.store, b.project, std::nullopt);
            field = editor->nameField();
            save = editor->saveButton();
            dialog.reset(editor);
        }
        openSheet(*dialog);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        // Three spaces is not an empty string, so this checks that the sheet treats
        // whitespace-only text as blank.
        field->setText(QStringLiteral("   "));
        QVERIFY(!save->isEnabled());
        // Even while disabled, the button's label names what the sheet saves, task or list.
        QCOMPARE(save->text(), task ? QStringLiteral("Save task") : QStringLiteral("Save list"));
        // The file's bytes are kept so the later comparison proves nothing was written, not only
        // that no signal fired.
        const QByteArray before = b.file();
        QSignalSpy saves(&b.store, &Store::boardsChanged);
        // Both chords are tried, Ctrl+Return first, and the sheet must still be open and unchanged
        // after both.
        QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(saves.count(), 0);
        QCOMPARE(b.file(), before);
        QVERIFY(dialog->isVisible());
        QVERIFY(!b.store.error());
        // Every button starts without a default: Return never also clicks one.
        for (QPushButton *button : dialog->findChildren<QPushButton *>())
            QVERIFY(!button->autoDefault() && !button->isDefault());
    }

    // In the multi-line details field, Ctrl+Return saves the whole task even with the focus away
    // from the title.
    void ctrlReturnSavesFromTheDetails()
    {
        Board b;
        // Column 1 is used, and the later check expects exactly one live card there: the one this
        // sheet makes.
        TaskEditor editor(b.store, b.project, b.column(1), std::nullopt);
        openSheet(editor);
        editor.titleField()->setText(QStringLiteral("Plant"));
        editor.detailsField()->setFocus();
        QTRY_VERIFY(editor.detailsField()->hasFocus());
        editor.detailsField()->setPlainText(QStringLiteral("rows of three"));
        // The cursor is put at the end so that, if the chord inserted a line break, the saved
        // details would differ from "rows of three" and the check would fail.
        editor.detailsField()->moveCursor(QTextCursor::End);
        QTest::keyClick(editor.detailsField(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        const QList<TaskCard> cards = b.board().liveCards(b.column(1));
        QCOMPARE(cards.size(), 1);
        QCOMPARE(cards.first().details, QStringLiteral("rows of three"));
    }

    // Return and Enter go to the sheet, never to the focused button, and
    // confirm only where that sheet's rule says.
    void returnConfirmsOnlyWhereTheSheetSays_data()
    {
        // The columns are the sheet kind (a "blank" prefix empties the text), the control given
        // focus, the key, whether Ctrl is held, and whether one save and close are expected.
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("control");
        QTest::addColumn<bool>("saves");
        const int ret = Qt::Key_Return;
        const int enter = Qt::Key_Enter;
        // The lambda keeps each row on one line. Its << order must match the addColumn order
        // above.
        const auto row = [](const char *name, const char *sheet, const char *focus, int key, bool control, bool saves) {
            QTest::newRow(name) << QString::fromLatin1(sheet) << QString::fromLatin1(focus) << key << control << saves;
        };
        row("task: Enter in the title", "task", "field", enter, false, true);
        // For the task sheet, plain Return confirms only from the title, not from a focused
        // button. Ctrl+Return or Ctrl+Enter saves from anywhere, as the Cancel row shows.
        row("task: Return on Save task", "task", "confirm", ret, false, false);
        row("task: Return on Cancel", "task", "cancel", ret, false, false);
        row("task: Ctrl+Enter on Cancel", "task", "cancel", enter, true, true);
        // "blank task" still ends with "task", so it takes the task branch with an empty title.
        // Even the Ctrl chord then saves nothing.
        row("task: Ctrl+Return, blank title", "blank task", "cancel", ret, true, false);
        // For the list sheet, plain Return or Enter saves from the done switch or the Save button
        // too.
        row("list: Return on the switch", "list", "switch", ret, false, true);
        row("list: Enter on Save list", "list", "confirm", enter, false, true);
        row("list: Return on the switch, blank name", "blank list", "switch", ret, false, false);
        // The removal sheet never confirms from the keyboard, with or without Ctrl. Only a click
        // on its button removes.
        row("removal: Enter on the picker", "removal", "picker", enter, false, false);
        row("removal: Ctrl+Return on the button", "removal", "confirm", ret, true, false);
    }

    void returnConfirmsOnlyWhereTheSheetSays()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(bool, control);
        QFETCH(bool, saves);
        Board b;
        // "blank task" and "blank list" share this prefix, and the suffix checks below still pick
        // the right editor.
        const bool blank = sheet.startsWith(QLatin1String("blank"));
        std::unique_ptr<QDialog> dialog;
        QWidget *field = nullptr;
        if (sheet.endsWith(QLatin1String("task"))) {
            auto *editor = new TaskEditor(b.store, b.project, b.column(0), std::nullopt);
            editor->titleField()->setText(blank ? QString() : QStringLiteral("Weed"));
            field = editor->titleField();
            dialog.reset(editor);
        } else if (sheet.endsWith(QLatin1String("list"))) {
            auto *editor = new TaskColumnEditor(b.store, b.project, std::nullopt);
            editor->nameField()->setText(blank ? QString() : QStringLiteral("Someday"));
            field =
                focus == QLatin1String("switch") ? static_cast<QWidget *>(editor->doneSwitch()) : editor->nameField();
            dialog.reset(editor);
        } else {
            // The removal sheet is set to remove the first list, with the other lists as its
            // targets.
            auto *removal = new RemoveTaskColumn(b.store, b.project, b.board(), b.board().columns.first());
            field = removal->targetPicker();
            dialog.reset(removal);
        }
        // The buttons are found by object name, so the sheets must name them "confirm" and
        // "cancel". Otherwise findChild gives null and the QVERIFY below fails.
        if (focus == QLatin1String("confirm") || focus == QLatin1String("cancel"))
            field = dialog->findChild<QPushButton *>(focus);
        QVERIFY(field);
        openSheet(*dialog);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QSignalSpy changes(&b.store, &Store::boardsChanged);
        QSignalSpy finished(dialog.get(), &QDialog::finished);
        // The key is kept as an int in the data and cast back to Qt::Key here.
        QTest::keyClick(field, Qt::Key(key), control ? Qt::ControlModifier : Qt::NoModifier);
        QCOMPARE(changes.count(), saves ? 1 : 0);
        QCOMPARE(finished.count(), saves ? 1 : 0);
        // The sheet stays visible exactly when nothing was saved.
        QCOMPARE(dialog->isVisible(), !saves);
        if (saves)
            QCOMPARE(dialog->result(), int(QDialog::Accepted));
        // The fixture starts with four lists, and only a saved list sheet adds a fifth. The "list"
        // row expects 5; the "blank list" and removal rows expect 4.
        QCOMPARE(b.board().columns.size(), sheet.endsWith(QLatin1String("list")) && saves ? 5 : 4);
    }

    void escapeCancelsEverySheetWithoutSaving_data()
    {
        // The rows cover a new task, a new list, an existing list and a list removal.
        QTest::addColumn<QString>("sheet");
        QTest::newRow("new task") << QStringLiteral("new task");
        QTest::newRow("new list") << QStringLiteral("new list");
        QTest::newRow("existing list") << QStringLiteral("existing list");
        QTest::newRow("list removal") << QStringLiteral("list removal");
    }

    // Escape is the sheet's "Cancel", from whichever control has the focus,
    // even with something typed or chosen.
    void escapeCancelsEverySheetWithoutSaving()
    {
        QFETCH(QString, sheet);
        Board b;
        // The card puts content in the first list, which is the one the removal row would remove.
        // An accidental removal would therefore move it and change the file.
        b.add(0, QStringLiteral("Water"));
        std::unique_ptr<QDialog> dialog;
        QWidget *focus = nullptr;
        if (sheet == QLatin1String("new task")) {
            auto *editor = new TaskEditor(b.store, b.project, b.column(0), std::nullopt);
            editor->titleField()->setText(QStringLiteral("Weed"));
            focus = editor->detailsField();
            dialog.reset(editor);
        } else if (sheet == QLatin1String("list removal")) {
            auto *removal = new RemoveTaskColumn(b.store, b.project, b.board(), b.board().columns.first());
            // Index 1 picks a target other than the preselected one, so cancelling must discard a
            // real choice.
            removal->targetPicker()->setCurrentIndex(1);
            focus = removal->removeButton();
            dialog.reset(removal);
        } else {
            auto *editor = new TaskColumnEditor(
                b.store, b.project,
                sheet.startsWith(QLatin1String("existing")) ? std::optional(b.board().columns.first()) : std::nullopt);
            editor->nameField()->setText(QStringLiteral("Someday"));
            // The done switch is also changed, so cancelling must discard more than the typed
            // name.
            editor->doneSwitch()->setChecked(true);
            focus = editor->nameField();
            dialog.reset(editor);
        }
        openSheet(*dialog);
        focus->setFocus();
        QTRY_VERIFY(focus->hasFocus());
        // The snapshot is taken after typing and choosing, so those edits alone must not have
        // written anything.
        const QByteArray before = b.file();
        QSignalSpy saves(&b.store, &Store::boardsChanged);
        // Only the removal sheet gets a Return first, and the sheet must survive it.
        if (sheet == QLatin1String("list removal")) {
            // Return is no key of this sheet: it neither removes nor closes.
            QTest::keyClick(focus, Qt::Key_Return);
            QVERIFY(dialog->isVisible());
        }
        // The finished spy is created after the Return, so exactly one finish from Escape is
        // expected.
        QSignalSpy finished(dialog.get(), &QDialog::finished);
        QTest::keyClick(focus, Qt::Key_Escape);
        QCOMPARE(finished.count(), 1);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QCOMPARE(saves.count(), 0);
        QCOMPARE(b.file(), before);
        // Still four lists: no new list was added and none was removed.
        QCOMPARE(b.board().columns.size(), 4);
    }

    void taskEditorShowsAndSaves()
    {
        Board b;
        // This entry is added before the note and never used again, so the note is not the
        // journal's only entry.
        const QUuid orphan = b.store.addEntry(QStringLiteral("gone soon"));
        const QUuid noteID = b.store.addEntry(QStringLiteral("The whole note,\nkept as written."));
        // The note was added last, so it is the last entry.
        const Entry note = b.store.entries().last();
        b.store.update(note, [](Entry &e) { e.archived = true; }); // archived still counts

        TaskEditor fresh(b.store, b.project, b.column(1), std::nullopt);
        QCOMPARE(fresh.heading(), QStringLiteral("A next step worth taking."));
        QCOMPARE(fresh.projectLine(), QStringLiteral("Garden"));
        // A new task has no source note, so there is no toggle to show.
        QVERIFY(!fresh.noteToggle());
        openSheet(fresh);
        // The title gets focus when the sheet opens, without any setFocus call.
        QTRY_VERIFY(fresh.titleField()->hasFocus());
        // The title is trimmed on save ("  Buy milk  " becomes "Buy milk"), while the details keep
        // their spaces, blank line and tab exactly.
        fresh.titleField()->setText(QStringLiteral("  Buy milk  "));
        const QString details = QStringLiteral("  two litres\n\n\toat, not cow  ");
        fresh.detailsField()->setPlainText(details);
        fresh.saveButton()->click();
        QCOMPARE(fresh.result(), int(QDialog::Accepted));
        const TaskCard made = b.board().liveCards(b.column(1)).first();
        QCOMPARE(made.title, QStringLiteral("Buy milk"));
        QCOMPARE(made.details, details);
        QVERIFY(!made.sourceEntryID);

        // A card from a note: the note shows, folded; an unchanged edit saves.
        const QUuid fromNote = *b.tasks.taskFromNote(*std::find_if(b.store.entries().cbegin(), b.store.entries().cend(),
                                                                   [&](const Entry &e) { return e.id == noteID; }),
                                                     b.project);
        const TaskCard card = b.card(fromNote);
        // An existing card is edited in its own column.
        TaskEditor existing(b.store, b.project, card.columnID, card);
        QCOMPARE(existing.heading(), QStringLiteral("Refine the next step."));
        QCOMPARE(existing.titleField()->text(), card.title);
        QCOMPARE(existing.detailsField()->toPlainText(), card.details);
        QVERIFY(existing.noteToggle());
        QCOMPARE(existing.noteToggle()->text(), QStringLiteral("Original note · kept separately"));
        QVERIFY(!existing.noteToggle()->isOpen());
        // Accessibility reports the folded note as collapsed before any click.
        QVERIFY(QAccessible::queryAccessibleInterface(existing.noteToggle())->state().collapsed);
        QVERIFY(existing.noteView()->isHidden());
        QCOMPARE(existing.noteView()->findChild<PlainLabel *>()->text(),
                 QStringLiteral("The whole note,\nkept as written."));
        // The note view is at most 140 pixels tall, whatever the note's length.
        QVERIFY(existing.noteView()->maximumHeight() <= 140);
        existing.noteToggle()->click();
        QVERIFY(!existing.noteView()->isHidden());
        // Heard as opened, not as a ticked check box.
        QAccessibleInterface *toggle = QAccessible::queryAccessibleInterface(existing.noteToggle());
        QVERIFY(toggle->state().expanded);
        // The toggle is exposed as expanded and not checkable, so it is not announced as a check
        // box.
        QVERIFY(!toggle->state().checkable);
        openSheet(existing);
        existing.saveButton()->click();
        QCOMPARE(existing.result(), int(QDialog::Accepted));
        // Saving an unchanged card is still accepted. The check allows an equal timestamp as well
        // as a later one.
        QVERIFY(b.card(fromNote).updatedAt >= card.updatedAt);

        // A note no longer in the journal shows nothing; an unknown project reads "Project".
        TaskCard stray = card;
        // No journal entry has this fresh id, so the card's note counts as gone.
        stray.sourceEntryID = QUuid::createUuid();
        QVERIFY(!TaskEditor(b.store, b.project, card.columnID, stray).noteToggle());
        // A project id unknown to the store gives the fallback text "Project".
        QCOMPARE(TaskEditor(b.store, QUuid::createUuid(), card.columnID, std::nullopt).projectLine(),
                 QStringLiteral("Project"));
        // The orphan id is never read; this only silences the unused-variable warning.
        Q_UNUSED(orphan);
    }

    void listEditorSetsTheListsCompletion_data()
    {
        // One row turns the done switch off for the done list, the other leaves it on.
        QTest::addColumn<bool>("marksDone");
        QTest::newRow("switched off") << false;
        QTest::newRow("switched on") << true;
    }

    void listEditorSetsTheListsCompletion()
    {
        QFETCH(bool, marksDone);
        Board b;
        // The fourth list is the fixture's "Done" list, so this card gets a completion time, which
        // is kept to check later that it is not restamped.
        const QUuid done = b.add(3, QStringLiteral("done one"));
        const double doneAt = *b.card(done).completedAt;
        const QUuid open = b.add(0, QStringLiteral("open one"));
        const QUuid archived = b.add(3, QStringLiteral("archived"));
        // An archived card also sits in the done list, and it must follow the switch too.
        b.tasks.archiveTask(b.project, archived, true);
        // Move the open card into the done list's place by hand: a done list
        // with one card lacking a completion, as an older file may hold.
        b.store.editBoard(b.project, [&](TaskBoard &board) {
            for (TaskCard &c : board.cards) {
                if (c.id == open)
                    c.columnID = board.columns.at(3).id;
            }
        });
        const TaskColumn column = b.board().columns.at(3);
        TaskColumnEditor editor(b.store, b.project, column);
        QCOMPARE(editor.heading(), QStringLiteral("Make this list yours."));
        QCOMPARE(editor.nameField()->text(), QStringLiteral("Done"));
        QVERIFY(editor.doneSwitch()->isChecked());
        QCOMPARE(editor.doneSwitch()->text(), QStringLiteral("Tasks in this list count as done"));
        openSheet(editor);
        editor.nameField()->setText(QStringLiteral("  Finished  "));
        // Turning the switch off clears completion on all three cards, archived included. Leaving
        // it on gives every card one, filling in only the missing ones.
        editor.doneSwitch()->setChecked(marksDone);
        editor.saveButton()->click();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QCOMPARE(b.board().columns.at(3).title, QStringLiteral("Finished"));
        QCOMPARE(b.board().columns.at(3).marksDone, marksDone);
        for (const QUuid &id : {done, open, archived})
            QCOMPARE(b.card(id).completedAt.has_value(), marksDone);
        if (marksDone)
            QCOMPARE(*b.card(done).completedAt, doneAt);
    }

    // A new list is added after the existing ones, so the count goes from 4 to 5 and last() is the
    // new list.
    void aNewListGoesToTheRightEnd()
    {
        Board b;
        TaskColumnEditor editor(b.store, b.project, std::nullopt);
        QCOMPARE(editor.heading(), QStringLiteral("Add a list."));
        QCOMPARE(editor.nameField()->text(), QString());
        QVERIFY(!editor.doneSwitch()->isChecked());
        openSheet(editor);
        editor.nameField()->setText(QStringLiteral("Shipped"));
        editor.doneSwitch()->setChecked(true);
        editor.saveButton()->click();
        QCOMPARE(b.board().columns.size(), 5);
        QCOMPARE(b.board().columns.last().title, QStringLiteral("Shipped"));
        QVERIFY(b.board().columns.last().marksDone);
    }

    void removalOffersTheOtherListsAndMovesEveryCard_data()
    {
        // The data gives the removed list's index, the target names offered in board order without
        // that list, and the preselected target, which is the first one offered.
        QTest::addColumn<int>("removed");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QString>("preselected");
        // Removing list 1 offers lists 0, 2 and 3 and preselects "To do". Removing list 0
        // preselects "In progress".
        QTest::newRow("second list") << 1
                                     << QStringList{QStringLiteral("To do"), QStringLiteral("In review"),
                                                    QStringLiteral("Done")}
                                     << QStringLiteral("To do");
        QTest::newRow("first list") << 0
                                    << QStringList{QStringLiteral("In progress"), QStringLiteral("In review"),
                                                   QStringLiteral("Done")}
                                    << QStringLiteral("In progress");
    }

    void removalOffersTheOtherListsAndMovesEveryCard()
    {
        QFETCH(int, removed);
        QFETCH(QStringList, offered);
        QFETCH(QString, preselected);
        Board b;
        // The target is the preselected list: index 1 when the first list is removed, otherwise 0.
        const int target = removed == 0 ? 1 : 0;
        b.add(target, QStringLiteral("t1"));
        const QUuid archivedTarget = b.add(target, QStringLiteral("t2 archived"));
        b.tasks.archiveTask(b.project, archivedTarget, true);
        const QUuid m1 = b.add(removed, QStringLiteral("m1"));
        const QUuid m2 = b.add(removed, QStringLiteral("m2 archived"));
        const QUuid m3 = b.add(removed, QStringLiteral("m3"));
        b.tasks.archiveTask(b.project, m2, true);
        // The archived target card was added last to the target, and the test takes its order as
        // the target's highest, archived cards included.
        const qint64 highest = b.card(archivedTarget).order;
        const TaskColumn column = b.board().columns.at(removed);
        RemoveTaskColumn sheet(b.store, b.project, b.board(), column);
        QCOMPARE(sheet.heading(), QStringLiteral("Remove ") + column.title + QLatin1Char('?'));
        QCOMPARE(options(sheet.targetPicker()), offered);
        QCOMPARE(sheet.targetPicker()->currentText(), preselected);
        // In a Qt button label, "&&" shows as one literal "&" rather than marking a shortcut key.
        QCOMPARE(sheet.removeButton()->text(), QStringLiteral("Move tasks && remove list"));
        QVERIFY(sheet.removeButton()->isEnabled());
        openSheet(sheet);
        sheet.removeButton()->click();
        QCOMPARE(sheet.result(), int(QDialog::Accepted));
        QCOMPARE(b.board().columns.size(), 3);
        // In stored order, after the target's highest order, archived counted.
        QCOMPARE(b.card(m1).order, highest + 1);
        // With, say, highest = 7, m1, m2 and m3 get 8, 9 and 10, each in its stored order, whether
        // archived or not.
        QCOMPARE(b.card(m2).order, highest + 2);
        QCOMPARE(b.card(m3).order, highest + 3);
        QVERIFY(b.card(m2).archived);
        for (const QUuid &id : {m1, m2, m3})
            QCOMPARE(b.card(id).columnID, b.board().columns.at(0).id);
    }

    void aLoneListCannotBeRemoved()
    {
        Board b;
        // mid(0, 1) keeps only the first list, so there is nowhere to move cards to.
        b.store.editBoard(b.project, [](TaskBoard &board) { board.columns = board.columns.mid(0, 1); });
        RemoveTaskColumn sheet(b.store, b.project, b.board(), b.board().columns.first());
        // With no other list, the picker is empty, the target is an empty string and the button is
        // disabled.
        QCOMPARE(sheet.targetPicker()->count(), 0);
        QCOMPARE(sheet.target(), QString());
        QVERIFY(!sheet.removeButton()->isEnabled());
    }

    void aFailedSaveShowsInRedAndTheSheetStays_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::newRow("task") << QStringLiteral("task");
        QTest::newRow("list") << QStringLiteral("list");
        QTest::newRow("removal") << QStringLiteral("removal");
    }

    // A failed write must leave the sheet open, show the save error in the error colour, and keep
    // that error for sheets opened later.
    void aFailedSaveShowsInRedAndTheSheetStays()
    {
        QFETCH(QString, sheet);
        Board b;
        std::unique_ptr<QDialog> dialog;
        PlainLabel *error = nullptr;
        // Each lambda captures the raw dialog pointer. It runs only while the unique_ptr still
        // owns that dialog.
        std::function<void()> confirm;
        if (sheet == QLatin1String("task")) {
            auto *d = new TaskEditor(b.store, b.project, b.column(0), std::nullopt);
            d->titleField()->setText(QStringLiteral("Hoe"));
            error = d->errorLabel();
            confirm = [d] { d->saveButton()->click(); };
            dialog.reset(d);
        } else if (sheet == QLatin1String("list")) {
            auto *d = new TaskColumnEditor(b.store, b.project, std::nullopt);
            d->nameField()->setText(QStringLiteral("Later"));
            error = d->errorLabel();
            confirm = [d] { d->saveButton()->click(); };
            dialog.reset(d);
        } else {
            auto *d = new RemoveTaskColumn(b.store, b.project, b.board(), b.board().columns.at(1));
            error = d->errorLabel();
            confirm = [d] { d->removeButton()->click(); };
            dialog.reset(d);
        }
        openSheet(*dialog);
        QVERIFY(error->isHidden());
        {
            // The confirm runs inside the blocker's scope, so the write is expected to fail. The
            // blocker is gone before the checks below.
            WriteBlocker blocker(b.store.url());
            confirm();
        }
        QVERIFY(dialog->isVisible());
        QVERIFY(!error->isHidden());
        // The message starts with the fixture's savePrefix, and the label's text colour is the
        // palette's error colour.
        QVERIFY(error->text().startsWith(savePrefix));
        QCOMPARE(error->palette().color(QPalette::WindowText), Palette::error());
        // The removal sheet has it under its buttons, the editors above.
        const int errorIndex = dialog->layout()->indexOf(error);
        // For example, with five layout items the removal sheet's error is at index 4, while in
        // the editors it sits earlier.
        QCOMPARE(errorIndex == dialog->layout()->count() - 1, sheet == QLatin1String("removal"));
        // An older error shows as soon as a sheet opens, and stays.
        TaskColumnEditor later(b.store, b.project, std::nullopt);
        QVERIFY(!later.errorLabel()->isHidden());
        QCOMPARE(later.errorLabel()->text(), *b.store.error());
    }

    void theBoardOpensEachSheetAndForgetsItOnClose()
    {
        Board b;
        const QUuid card = b.add(1, QStringLiteral("Water"));
        BoardHost host(b.store);
        host.resize(1150, 800);
        TasksView *view = showBoard(host, b.project);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // The view for the second list, which holds the card added above.
        TaskColumnView *list = view->columnView(b.column(1));

        // Add task: a new card for this list.
        list->findChildren<QToolButton *>().last()->click();
        auto *editor = qobject_cast<TaskEditor *>(view->openSheet());
        QVERIFY(editor);
        QCOMPARE(view->taskEditor()->columnID, b.column(1));
        QVERIFY(!view->taskEditor()->card);
        // Sheets opened from the board are window-modal.
        QCOMPARE(editor->windowModality(), Qt::WindowModal);
        editor->cancelButton()->click();
        // Cancel clears the view's task request at once, while the sheet itself is polled until it
        // is gone.
        QVERIFY(!view->taskEditor());
        QTRY_VERIFY(!view->openSheet());

        // The same card twice: a fresh editor each time.
        QMenu *menu = list->openCardMenu(card);
        // The card menu's first action opens the editor for that card, and its request id is kept
        // for comparison.
        menu->actions().first()->trigger();
        const QUuid firstRequest = view->taskEditor()->id;
        QCOMPARE(view->taskEditor()->card->id, card);
        qobject_cast<TaskEditor *>(view->openSheet())->cancelButton()->click();
        list->cardView(card)->setFocus();
        QTest::keyClick(list->cardView(card), Qt::Key_Return);
        QVERIFY(view->taskEditor());
        // Return on the focused card opens a new request with a different id, not the old one
        // reopened.
        QVERIFY(view->taskEditor()->id != firstRequest);
        qobject_cast<TaskEditor *>(view->openSheet())->cancelButton()->click();

        // The list's own sheets.
        list->openListMenu()->actions().at(0)->trigger();
        QCOMPARE(view->editingColumn()->id, b.column(1));
        auto *columnEditor = qobject_cast<TaskColumnEditor *>(view->openSheet());
        QVERIFY(columnEditor);
        columnEditor->nameField()->setText(QStringLiteral("Doing"));
        columnEditor->saveButton()->click();
        QVERIFY(!view->editingColumn());
        // The columns are rebuilt after a save, so the view is settled before the new title is
        // read.
        settle(view);
        QCOMPARE(view->columnView(b.column(1))->titleLabel()->text(), QStringLiteral("Doing"));

        view->columnView(b.column(1))->openListMenu()->actions().at(3)->trigger();
        auto *removal = qobject_cast<RemoveTaskColumn *>(view->openSheet());
        QVERIFY(removal);
        removal->removeButton()->click();
        QVERIFY(!view->removingColumn());
        settle(view);
        QCOMPARE(view->columnViews().size(), 3);
        // The removal's preselected target for list 1 is list 0, so the card ends up there. The
        // board drops from 4 lists to 3.
        QCOMPARE(b.card(card).columnID, b.column(0));

        view->addListButton()->click();
        QVERIFY(view->addingColumn());
        QVERIFY(qobject_cast<TaskColumnEditor *>(view->openSheet()));
        qobject_cast<TaskColumnEditor *>(view->openSheet())->cancelButton()->click();
        // Cancelling the add-list sheet clears the adding state straight away.
        QVERIFY(!view->addingColumn());
    }
};

// The macro builds the application object and runs every private slot as a test. The moc include
// is needed because Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestTaskSheets)
#include "test_tasksheets.moc"
