// The main window's requests, offscreen: the new-entry request, the sheets
// an entry card asks for, the task-board request, and the card menu's
// actions that rebuild the page under the running call.
#include "windowtesthelpers.h"

#include "journal/taskboards.h"
#include "tasks/view/tasksview.h"

using namespace kesu;
using namespace testsupport;

class TestWindowRequests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the filter text set on the window state before the request, and whether the
    // composer should then carry the Garden project's id. The "project" and "lower" rows are
    // placeholders that the test body swaps for the id's text.
    void composeCarriesFilterAndDay_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("hasProject");
        QTest::newRow("all") << "all" << false;
        QTest::newRow("unsorted") << "" << false;
        QTest::newRow("project") << "project" << true;
        // The filter here is the project id's text in lower case, yet the composer is still
        // expected to hold the Garden id, so the match must ignore letter case.
        QTest::newRow("lower-case id still reads as one") << "lower" << true;
    }

    // Clicking "Catch a thought" should open a note composer that takes its project from the
    // state's filter and its date from the state's day, with projectIsPreset left false. A second
    // compose then replaces the first, with a new id and a new sheet, and rejecting that sheet
    // clears the composer.
    void composeCarriesFilterAndDay()
    {
        QFETCH(QString, filter);
        QFETCH(bool, hasProject);
        WindowFixture f;
        const auto garden = f.store.addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
        // The swap happens only after addProject, since the id it needs is made there.
        if (filter == QLatin1String("project"))
            filter = uuidText(*garden);
        else if (filter == QLatin1String("lower"))
            filter = uuidText(*garden).toLower();
        ContentView &window = f.make();
        showAt(window, 1150);
        window.state().setProject(filter);
        // Five days back in seconds, 5 × 86400 = 432000, so a composer that took today's date
        // instead of the state's date fails the comparison below.
        const DateStamp past = dateStampNow() - 5 * 86400;
        window.state().setDate(past);
        button(&window, QStringLiteral("Catch a thought"))->click();
        QVERIFY(window.sheets().composer());
        QCOMPARE(window.sheets().composer()->kind, Kind::note);
        QCOMPARE(window.sheets().composer()->projectIsPreset, false);
        // For "all" and the empty filter the expected id is std::nullopt; for both id rows it is
        // garden, whatever the case of the filter text.
        QCOMPARE(window.sheets().composer()->projectID, hasProject ? garden : std::nullopt);
        QCOMPARE(window.sheets().composer()->date, past);
        QDialog *sheet = openSheet(window, "kesu::EntryEditor");
        QVERIFY(sheet);
        // The editor is expected to be window-modal, blocking only this window.
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        // Each request is a fresh one.
        const QUuid first = window.sheets().composer()->id;
        // Composing a task while the note composer is still open must give a fresh composer id and
        // a different EntryEditor dialog.
        window.sheets().compose(Kind::task);
        QVERIFY(window.sheets().composer()->id != first);
        QVERIFY(openSheet(window, "kesu::EntryEditor") && openSheet(window, "kesu::EntryEditor") != sheet);
        // Rejecting the editor is expected to clear the composer, and afterwards no EntryEditor is
        // found.
        openSheet(window, "kesu::EntryEditor")->reject();
        QVERIFY(!window.sheets().composer());
        QVERIFY(!openSheet(window, "kesu::EntryEditor"));
    }

    // Each row names a card-menu item by its exact visible text, ellipsis included, and the kind
    // of entry the card shows. "Add next step…" is tried on both an idea and a task.
    void cardCallbacksSetTheirTriggers_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("kind");
        QTest::newRow("edit") << "Edit…" << int(Kind::idea);
        QTest::newRow("next step of an idea") << "Add next step…" << int(Kind::idea);
        QTest::newRow("next step of a plan") << "Add next step…" << int(Kind::task);
        QTest::newRow("journey") << "View idea's journey…" << int(Kind::idea);
    }

    // Triggers one action on a menu the card builds, then checks that the matching sheet slot
    // (editing, following or journey) holds the card's entry, and that rejecting the sheet empties
    // that slot again.
    void cardCallbacksSetTheirTriggers()
    {
        QFETCH(QString, item);
        QFETCH(int, kind);
        WindowFixture f;
        f.store.add(QStringLiteral("Grow beans"), Kind(kind));
        const Entry entry = f.store.entries().first();
        ContentView &window = f.make();
        showAt(window, 1150);
        // Cards are built after the window shows, so the test waits until exactly one exists.
        QTRY_COMPARE(cardCount(window), 1);
        auto *card = qobject_cast<EntryCard *>(window.page()->findChild<QWidget *>(QStringLiteral("entryCard")));
        // The menu is never shown; the unique_ptr owns it and deletes it at the end of the test,
        // and its action is triggered directly.
        std::unique_ptr<QMenu> menu(card->makeMenu(nullptr));
        QAction *action = nullptr;
        // If several actions share the text, the last one found is used.
        for (QAction *a : menu->actions())
            if (a->text() == item)
                action = a;
        QVERIFY(action);
        action->trigger();
        if (item == QStringLiteral("Edit…")) {
            QCOMPARE(window.sheets().editing()->id, entry.id);
            openSheet(window, "kesu::EntryEditor")->reject();
            QVERIFY(!window.sheets().editing());
        } else if (item == QStringLiteral("Add next step…")) {
            QCOMPARE(window.sheets().following()->id, entry.id);
            openSheet(window, "kesu::EntryEditor")->reject();
            QVERIFY(!window.sheets().following());
        } else {
            QCOMPARE(window.sheets().journey()->id, entry.id);
            openSheet(window, "kesu::JourneySheet")->reject();
            QVERIFY(!window.sheets().journey());
        }
    }

    // object picks the request's project id (none, a fresh unknown id, or the second project).
    // section and filter are the expected state afterwards, and cards is the expected total of
    // cards across all boards.
    void taskBoardRequest_data()
    {
        QTest::addColumn<QString>("object"); // "none", "unknown", "second"
        QTest::addColumn<bool>("withProjects");
        QTest::addColumn<bool>("withEntry");
        QTest::addColumn<Section>("section");
        QTest::addColumn<QString>("filter"); // "kept", "first", "second", "unknown"
        QTest::addColumn<int>("cards");

        // With no project id and no projects, no card is made and the empty filter stays as it
        // was, though the section still becomes tasks.
        QTest::newRow("no project id, no projects") << "none" << false << true << Section::tasks << "kept" << 0;
        // With no id but projects present, Garden, the first one added, receives the card and
        // becomes the filter.
        QTest::newRow("no project id: the first project") << "none" << true << true << Section::tasks << "first" << 1;
        QTest::newRow("a project id") << "second" << true << true << Section::tasks << "second" << 1;
        // An id naming no project still becomes the filter, but no card is made.
        QTest::newRow("unknown project id") << "unknown" << true << true << Section::tasks << "unknown" << 0;
        // A random entry id matches no stored entry, so no card is made even though the project
        // exists.
        QTest::newRow("entry gone") << "second" << true << false << Section::tasks << "second" << 0;
    }

    // Starts from the week section with an empty filter, the current day and a "seeds" query, and
    // sends the same request twice. It then checks that only section and filter changed, counts
    // cards in the store, and inspects the board page.
    void taskBoardRequest()
    {
        QFETCH(QString, object);
        QFETCH(bool, withProjects);
        QFETCH(bool, withEntry);
        QFETCH(Section, section);
        QFETCH(QString, filter);
        QFETCH(int, cards);
        WindowFixture f;
        std::optional<QUuid> first, second;
        if (withProjects) {
            first = f.store.addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
            second = f.store.addProject(QStringLiteral("Kitchen"), 1, QStringLiteral("leaf"));
        }
        f.store.add(QStringLiteral("Buy seeds\nand soil"), Kind::note);
        // Without an entry the request carries a fresh random id that no stored entry has.
        const QUuid entryID = withEntry ? f.store.entries().first().id : QUuid::createUuid();
        const QUuid unknown = QUuid::createUuid();
        ContentView &window = f.make();
        showAt(window, 1150);
        window.state().setSection(Section::week);
        window.state().setProject(QStringLiteral(""));
        const DateStamp day = window.state().date();
        window.state().setQuery(QStringLiteral("seeds"));

        const TaskBoardRequest request{object == QLatin1String("none")      ? std::nullopt
                                       : object == QLatin1String("unknown") ? std::optional(unknown)
                                                                            : second,
                                       entryID};
        // Twice: the second request makes no second card.
        for (int i = 0; i < 2; ++i)
            window.showTaskBoard(request);

        QCOMPARE(window.state().section(), section);
        const QString expected = filter == QLatin1String("kept")     ? QString()
                                 : filter == QLatin1String("first")  ? uuidText(*first)
                                 : filter == QLatin1String("second") ? uuidText(*second)
                                                                     : uuidText(unknown);
        QCOMPARE(window.state().project(), expected);
        QCOMPARE(window.state().date(), day);
        QCOMPARE(window.state().query(), QStringLiteral("seeds"));
        int made = 0;
        // Summing over every board catches both a card put on the wrong board and a card made
        // twice.
        for (const TaskBoard &board : f.store.boards())
            made += int(board.cards.size());
        QCOMPARE(made, cards);
        // No row, not even one that makes no card, may leave an error on the store.
        QVERIFY(!f.store.error());
        // The page is swapped after the call returns, hence the QTRY.
        QTRY_COMPARE(window.page()->objectName(),
                     section == Section::tasks ? QStringLiteral("tasksPage") : QStringLiteral("weekPage"));
        if (section == Section::tasks) {
            auto *board = window.page()->findChild<TasksView *>();
            QVERIFY(board);
            // The board takes the request's project; a filter that names none
            // goes back to "all" once the board has looked at it.
            const bool named = filter == QLatin1String("first") || filter == QLatin1String("second");
            // For example, in the "unknown" row the state first holds the unknown id's text, then
            // reads "all" once the TasksView has loaded; the "kept" row's empty filter ends as
            // "all" too.
            QTRY_COMPARE(window.state().project(), named ? expected : QStringLiteral("all"));
            QCOMPARE(board->projectID(), named ? parseUuid(expected) : std::nullopt);
            if (cards == 1) {
                // The new card is expected in the board's first column, pointing back at the note
                // through sourceEntryID.
                const TaskBoard shown = *board->board();
                QCOMPARE(shown.cards.first().columnID, shown.columns.first().id);
                QCOMPARE(shown.cards.first().sourceEntryID, std::optional<QUuid>(entryID));
            }
        }
    }

    // Both items remove the card from the page they were chosen on.
    void archiveAndCreateTaskFromACardMenu_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("Archive") << "Archive";
        QTest::newRow("Create task") << "Create task";
    }

    // The card whose menu runs is gone after the action; the page must be
    // rebuilt afterwards, not inside the call (run under ASan to see it).
    void archiveAndCreateTaskFromACardMenu()
    {
        QFETCH(QString, item);
        WindowFixture f;
        const auto garden = f.store.addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
        f.store.add(QStringLiteral("Sow beans"), Kind::note, dateStampNow(), garden);
        ContentView &window = f.make();
        showAt(window, 1150);
        QTRY_COMPARE(cardCount(window), 1);
        // QPointer turns null when its widget is deleted, so the test can see the card and page go
        // without touching freed memory.
        QPointer<QWidget> card = window.page()->findChild<QWidget *>(QStringLiteral("entryCard"));
        QPointer<QWidget> page = window.page();
        // Opens the real popup from the card's menu button, so the chosen action runs inside the
        // menu's own event handling, as a user's choice would.
        qobject_cast<EntryCard *>(card.data())->menuButton()->click();
        QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QAction *chosen = nullptr;
        for (QAction *a : menu->actions())
            if (a->text() == item)
                chosen = a;
        QVERIFY(chosen);
        // Making the item active and pressing Return chooses it the way the keyboard does.
        menu->setActiveAction(chosen);
        QTest::keyClick(menu, Qt::Key_Return); // returns once the chosen item has run
        // Nothing was rebuilt inside the call: the refresh waits its turn.
        QVERIFY(card && card->isVisible());
        // Right after the call the window still shows the very same page object.
        QCOMPARE(window.page(), page.data());
        if (item == QLatin1String("Archive")) {
            // Archiving is stored at once, while the card disappears only on a later turn of the
            // event loop.
            QVERIFY(entryWithText(f.store, QStringLiteral("Sow beans")).archived);
            QTRY_VERIFY(!card);
            QCOMPARE(cardCount(window), 0);
            QVERIFY(page); // the same page, refreshed
        } else {
            // The switch to the tasks section and the card on Garden's board happen at once; the
            // tasks page itself appears later.
            QCOMPARE(window.state().section(), Section::tasks);
            QCOMPARE(TaskBoards(f.store).taskBoard(*garden)->cards.size(), 1);
            QCOMPARE(TaskBoards(f.store).taskBoard(*garden)->cards.first().sourceEntryID,
                     std::optional(entryWithText(f.store, QStringLiteral("Sow beans")).id));
            QTRY_COMPARE(window.page()->objectName(), QStringLiteral("tasksPage"));
            // The day's page is kept, hidden, for the way back.
            QVERIFY(page && !page->isVisible());
        }
    }
};

QTEST_MAIN(TestWindowRequests)
#include "test_windowrequests.moc"
