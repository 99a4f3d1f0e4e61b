// The board and its sheets as a screen reader meets them: every control it
// can reach has a name that says what it does, and every choice's accessible
// actions do what a click does.
#include "boardfixture.h"
#include "tasks/boardrules.h"
#include "tasks/removetaskcolumn.h"
#include "tasks/taskcolumneditor.h"
#include "tasks/taskeditor.h"
#include "testsupport/accessibility.h"

#include <QtTest>

using namespace kesu;
using namespace testsupport;

namespace {

// Picks out card and list widgets. It is handed to verifyNamesAndChoices alongside the widget tree
// it walks.
bool isCard(QWidget *w)
{
    return qobject_cast<TaskCardView *>(w) || qobject_cast<TaskColumnView *>(w);
}

} // namespace

class TestBoardAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function, so every board is built with reduced motion switched on.
    void init() { setReduceMotion(true); }

    void board_data()
    {
        QTest::addColumn<bool>("project");
        QTest::addColumn<bool>("archived");
        QTest::newRow("a board") << true << false;
        QTest::newRow("archived tasks shown") << true << true;
        // With no project the Tasks section is shown without choosing a board, so the empty-board
        // view is the one that is checked.
        QTest::newRow("no project chosen") << false << false;
    }

    void board()
    {
        QFETCH(bool, project);
        QFETCH(bool, archived);
        Board b;
        // Water the beds goes in the first list and has a description. Fix the gate and Paint the
        // shed go in the second, and Paint the shed is archived next, so one card only appears
        // with archived tasks shown.
        b.add(0, QStringLiteral("Water the beds"), QStringLiteral("Both rows"));
        b.add(1, QStringLiteral("Fix the gate"));
        const QUuid old = b.add(1, QStringLiteral("Paint the shed"));
        QVERIFY(b.store.archiveTask(b.project, old, true));
        b.store.addEntry(QStringLiteral("Sow the peas"));
        b.store.taskFromNote(b.store.entries().constLast(), b.project);
        BoardHost host(b.store);
        host.resize(1150, 800);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // The comma operator shows the section first and then yields host.view().
        TasksView *view =
            project ? showBoard(host, b.project) : (host.showSection(QStringLiteral("Tasks")), host.view());
        settle(view);
        if (archived)
            view->setShowArchived(true);
        // Showing archived tasks builds new widgets, so events are flushed and the view is settled
        // again before it is walked.
        settleEvents();
        settle(view);

        verifyNamesAndChoices(
            &host,
            [&] { return host.selection.text() + (view->showArchived() ? QStringLiteral("|archived") : QString()); },
            isCard);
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
        // The sheet removes the list at index 1, and its name appears in the title.
        QTest::newRow("list removal") << "list removal"
                                      << "Remove In progress?";
    }

    void sheets()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, title);
        Board b;
        b.store.addEntry(QStringLiteral("Sow the peas\nin two rows"));
        // The note has two lines, so the sheet opened on its card starts from text that spans more
        // than one line.
        const QUuid note = *b.store.taskFromNote(b.store.entries().constLast(), b.project);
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
        // Checks the name a screen reader announces for the sheet itself, before its controls are
        // walked.
        QCOMPARE(accessibleOf(dialog.get())->text(QAccessible::Name), title);
        verifyNamesAndChoices(
            dialog.get(), [] { return QString(); }, isCard);
    }
};

QTEST_MAIN(TestBoardAccessibility)
#include "test_boardaccessibility.moc"
