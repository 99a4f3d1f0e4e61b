// The board and its sheets as a screen reader meets them: every control it
// can reach has a name that says what it does, and every choice's accessible
// actions do what a click does.
#include "boardfixture.h"
#include "tasks/boardrules.h"
#include "tasks/view/removetaskcolumn.h"
#include "tasks/view/taskcolumneditor.h"
#include "tasks/view/taskeditor.h"
#include "testsupport/accessibility.h"
#include "testsupport/listfields.h"
#include "ui/symbolwidgets.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

using namespace kesu;
using namespace testsupport;

namespace {

// Picks out card views and list views; it is handed to verifyNamesAndChoices as its predicate.
bool isCard(QWidget *w)
{
    return qobject_cast<TaskCardView *>(w) || qobject_cast<TaskColumnView *>(w);
}

} // namespace

class TestBoardAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function, so every test here runs with reduced motion.
    void init() { setReduceMotion(true); }

    // The rows are a board for a chosen project, the same board with archived tasks shown, and the
    // section entered while the selection still reads "all".
    void board_data()
    {
        QTest::addColumn<bool>("project");
        QTest::addColumn<bool>("archived");
        QTest::newRow("a board") << true << false;
        QTest::newRow("archived tasks shown") << true << true;
        QTest::newRow("no project chosen") << false << false;
    }

    void board()
    {
        QFETCH(bool, project);
        QFETCH(bool, archived);
        // Both lists get cards, one card is archived and one is made from a note, so the checks
        // meet each kind of card.
        Board b;
        b.add(0, QStringLiteral("Water the beds"), QStringLiteral("Both rows"));
        b.add(1, QStringLiteral("Fix the gate"));
        const QUuid old = b.add(1, QStringLiteral("Paint the shed"));
        QVERIFY(b.tasks.archiveTask(b.project, old, true));
        b.store.addEntry(QStringLiteral("Sow the peas"));
        b.tasks.taskFromNote(b.store.entries().constLast(), b.project);
        BoardHost host(b.store);
        host.resize(1150, 800);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Without a project only the section changes, and the view shows with the selection at its
        // starting text.
        TasksView *view =
            project ? showBoard(host, b.project) : (host.showSection(QStringLiteral("Tasks")), host.view());
        settle(view);
        if (archived)
            view->setShowArchived(true);
        // Pending events and any refresh queued after the toggle are run before the controls are
        // read.
        settleEvents();
        settle(view);

        // The second argument joins the selection text with "|archived" whenever archived tasks
        // are shown.
        verifyNamesAndChoices(
            &host,
            [&] { return host.selection.text() + (view->showArchived() ? QStringLiteral("|archived") : QString()); },
            isCard);
        // The Tasks page's project picker among them.
        QVERIFY(view->picker()->isVisible());
        verifyListFields(&host);
    }

    // A card is an item of its list, named by its title, whose actions open
    // its editor and its menu as clicks on its title and menu button do; each
    // "Add task" names the list it adds to, and follows a new name.
    void cardsAndAddButtonsSayWhatTheyDo()
    {
        Board b;
        const QUuid id = b.add(1, QStringLiteral("Fix the gate"), QStringLiteral("Both hinges"));
        BoardHost host(b.store);
        host.resize(1150, 800);
        TasksView *view = showBoard(host, b.project);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        settle(view);
        TaskCardView *card = view->columnView(b.column(1))->cardView(id);
        QAccessibleInterface *iface = accessibleOf(card);
        // The card reads as a focusable list item, named by its title and described by its
        // details, and it offers both press and show-menu actions.
        QCOMPARE(iface->role(), QAccessible::ListItem);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Fix the gate"));
        QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("Both hinges"));
        QVERIFY(iface->state().focusable);
        QAccessibleActionInterface *actions = iface->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::showMenuAction()));

        // Pressing opens the task editor on this very card, with the card's title in its title
        // field. Cancelling closes the sheet, and QTRY allows for the close to finish over later
        // events.
        actions->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(view->taskEditor());
        QCOMPARE(view->taskEditor()->card->id, id);
        auto *editor = qobject_cast<TaskEditor *>(view->openSheet());
        QVERIFY(editor);
        QCOMPARE(editor->titleField()->text(), QStringLiteral("Fix the gate"));
        editor->cancelButton()->click();
        QTRY_VERIFY(!view->openSheet());

        // The menu action opens a QMenu owned by the card, whose first entry is "Edit task…".
        actions->doAction(QAccessibleActionInterface::showMenuAction());
        auto *menu = card->findChild<QMenu *>();
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Edit task…"));
        menu->close();

        // Each add button names its list's title in curly quotes.
        for (TaskColumnView *list : view->columnViews())
            QCOMPARE(accessibleOf(list->addButton())->text(QAccessible::Name),
                     QStringLiteral("Add task to “%1”").arg(list->column().title));
        // After list 1 is renamed to "Doing" and the view is refreshed, its add button's name
        // follows the new title.
        QVERIFY(b.tasks.editTaskColumn(b.project, b.column(1), QStringLiteral("Doing"), false));
        settle(view);
        QCOMPARE(accessibleOf(view->columnView(b.column(1))->addButton())->text(QAccessible::Name),
                 QStringLiteral("Add task to “Doing”"));
    }

    // The cards of a list are heard as a list named by the list's title,
    // holding the cards alone, in the order they show: a screen reader
    // tells the place of a card from it ("2 of 3"), also after a move.
    void cardsAreItemsOfTheirList()
    {
        Board b;
        const QUuid gate = b.add(0, QStringLiteral("Fix the gate"));
        const QUuid beds = b.add(0, QStringLiteral("Water the beds"));
        b.add(0, QStringLiteral("Sow the peas"));
        BoardHost host(b.store);
        host.resize(1150, 800);
        TasksView *view = showBoard(host, b.project);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        settle(view);
        // Rebuilds what a screen reader hears for one list. It gives a header "<list name> of
        // <child count>", then "<position> <card name>" for each card in shown order, with the
        // position taken from the parent's indexOfChild. If a card's parent is not a List, or is
        // not the same parent as the first card's, the result is a single "not in the list" line.
        // Children of the list that are not list items add "not a card" lines.
        const auto heard = [&](int list) {
            TaskColumnView *column = view->columnView(b.column(list));
            QStringList names;
            QAccessibleInterface *first = nullptr;
            for (TaskCardView *card : column->cardsArea()->cardViews()) {
                QAccessibleInterface *item = accessibleOf(card);
                QAccessibleInterface *parent = item->parent();
                if (!first)
                    first = parent;
                if (parent->role() != QAccessible::List || parent->object() != first->object())
                    return QStringList{QStringLiteral("not in the list: ") + item->text(QAccessible::Name)};
                names.append(QStringLiteral("%1 %2").arg(parent->indexOfChild(item) + 1).arg(item->text(QAccessible::Name)));
            }
            // With no cards there is no parent to read, so an empty list is heard as nothing.
            if (first) {
                names.prepend(QStringLiteral("%1 of %2").arg(first->text(QAccessible::Name)).arg(first->childCount()));
                for (int i = 0; i < first->childCount(); ++i)
                    if (first->child(i)->role() != QAccessible::ListItem)
                        names.append(QStringLiteral("not a card: ") + first->child(i)->text(QAccessible::Name));
            }
            return names;
        };
        // Cards start in the order they were added. Moving "Water the beds" up swaps the first
        // two. Moving "Fix the gate" to list 1 leaves two cards here and one there, and each count
        // follows.
        QCOMPARE(heard(0), (QStringList{"To do of 3", "1 Fix the gate", "2 Water the beds", "3 Sow the peas"}));
        view->columnView(b.column(0))->moveUp(beds);
        settle(view);
        QCOMPARE(heard(0), (QStringList{"To do of 3", "1 Water the beds", "2 Fix the gate", "3 Sow the peas"}));
        view->columnView(b.column(0))->moveTo(gate, b.column(1));
        settle(view);
        QCOMPARE(heard(0), (QStringList{"To do of 2", "1 Water the beds", "2 Sow the peas"}));
        QCOMPARE(heard(1), (QStringList{"In progress of 1", "1 Fix the gate"}));
    }

    void sheets_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("title");
        QTest::newRow("new task") << "new task"
                                  << "A next step worth taking.";
        QTest::newRow("task from a note") << "task from a note"
                                          << "Refine the next step.";
        QTest::newRow("new list") << "new list"
                                  << "Add a list.";
        QTest::newRow("existing list") << "existing list"
                                       << "Make this list yours.";
        QTest::newRow("list removal") << "list removal"
                                      << "Remove In progress?";
    }

    void sheets()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, title);
        Board b;
        b.store.addEntry(QStringLiteral("Sow the peas\nin two rows"));
        const QUuid note = *b.tasks.taskFromNote(b.store.entries().constLast(), b.project);
        // The entry becomes a card first, so the "task from a note" row can open that card. The
        // removal sheet is for list 1, whose name appears in its title.
        std::unique_ptr<QDialog> dialog;
        if (sheet == QLatin1String("new task"))
            dialog = std::make_unique<TaskEditor>(b.store, b.project, b.column(0), std::nullopt);
        else if (sheet == QLatin1String("task from a note"))
            dialog = std::make_unique<TaskEditor>(b.store, b.project, b.column(0), b.card(note));
        else if (sheet == QLatin1String("new list"))
            dialog = std::make_unique<TaskColumnEditor>(b.store, b.project, std::nullopt);
        else if (sheet == QLatin1String("existing list"))
            dialog = std::make_unique<TaskColumnEditor>(b.store, b.project, b.board().columns.first());
        else
            dialog = std::make_unique<RemoveTaskColumn>(b.store, b.project, b.board(), b.board().columns.at(1));
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        // The sheet's accessible name is the question or prompt it opens with.
        QCOMPARE(accessibleOf(dialog.get())->text(QAccessible::Name), title);
        verifyNamesAndChoices(
            dialog.get(), [] { return QString(); }, isCard);
        verifyListFields(dialog.get());
    }
};

QTEST_MAIN(TestBoardAccessibility)
#include "test_boardaccessibility.moc"
