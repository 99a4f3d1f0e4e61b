// The board screen and its lists, hosted as the window hosts them: preparing
// the selection, the request road, cards, menus, moves, the archived view,
// refreshes that never pull a widget from under its own call, the focus
// after a move or a restore, and motion.
#include "boardfixture.h"
#include "tasks/boardrules.h"
#include "tasks/view/cardtravel.h"
#include "tasks/view/taskcardsarea.h"
#include "tasks/view/taskcardview.h"
#include "tasks/view/taskcolumnview.h"
#include "tasks/view/taskeditor.h"
#include "ui/focushelpers.h"
#include "ui/look.h"
#include "ui/plainlabel.h"
#include "ui/symbolwidgets.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpontaneKeyEvent>
#include <QtTest>

using namespace kesu;

namespace {

// Returns the first action in the menu whose stored text equals the given text exactly, with any
// "&&" escape still in it, or nullptr when none matches.
QAction *actionNamed(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

// Collects the menu's action texts in menu order and skips separators, so comparisons ignore where
// separators fall; a submenu appears under its own action's text, such as "Move to".
QStringList actionTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *a : menu->actions()) {
        if (!a->isSeparator())
            texts << a->text();
    }
    return texts;
}

// The project's board in a shown and active host of the window's usual size.
TasksView *showActive(BoardHost &host, const QUuid &project)
{
    // Both waits below must succeed before the view is handed back: QApplication::focusWidget()
    // follows keyboard focus only in the active window, so the focus checks in the callers need an
    // exposed, active host.
    host.resize(1150, 800);
    TasksView *view = showBoard(host, project);
    host.show();
    host.activateWindow();
    // A null return lets a caller fail with QVERIFY(view) instead of running its focus and scroll
    // checks in a window that never became active.
    if (!QTest::qWaitForWindowExposed(&host) || !QTest::qWaitFor([&host] { return host.isActiveWindow(); }))
        return nullptr;
    return view;
}

} // namespace

// Qt Test runs each private slot as a test function and calls init() before each one; every slot
// ending in "_data" fills the rows for the slot of the same name, read there with QFETCH.
class TestTasksView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each test starts with reduced motion, so moves land at once and settle() sees final
    // positions; the tests that check motion or the focus during motion switch it back off
    // themselves.
    void init() { setReduceMotion(true); }

    // Tab goes down a list as it shows: its actions, its cards from the top
    // (also after a card moved), then "Add task", then the next list.
    void tabFollowsTheListDownwards()
    {
        Board b;
        // The id of "Water the beds" is kept because the second walk moves that card and checks
        // where Tab meets it afterwards.
        const QUuid water = b.add(0, QStringLiteral("Water the beds"));
        b.add(0, QStringLiteral("Fix the gate"));
        b.add(1, QStringLiteral("Paint the shed"));
        BoardHost host(b.store);
        host.resize(1150, 800);
        TasksView *view = showBoard(host, b.project);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        host.activateWindow();
        QTRY_VERIFY(host.isActiveWindow());
        settle(view);
        // The list titles are read from the stored board, so the accessible names built below
        // match whatever the fixture called its lists.
        const QString first = b.board().columns.at(0).title;
        const QString second = b.board().columns.at(1).title;

        // The names Tab meets from the first list's actions to the next list's.
        const auto walk = [&] {
            QStringList met;
            QWidget *actions = nullptr;
            QStringList seen;
            // Finds the visible actions button of the first list; the names of all buttons, marked
            // when hidden, are gathered only to explain a failure.
            for (auto *w : host.findChildren<QAbstractButton *>()) {
                seen << w->accessibleName() + (w->isVisible() ? QString() : QStringLiteral(" (hidden)"));
                if (w->isVisible() && w->accessibleName() == QStringLiteral("List actions for “%1”").arg(first))
                    actions = w;
            }
            // A one-entry diagnostic list in place of the walk makes the QVERIFY2 checks below
            // fail with that text and a dereference of null never happens.
            if (!actions)
                return QStringList{QStringLiteral("no list actions among: ") + seen.join(u'|')};
            // TabFocusReason makes this start look like a keyboard user's.
            actions->setFocus(Qt::TabFocusReason);
            // At most 30 presses, so a focus chain that never reaches the second list ends the
            // walk instead of looping; each stop records the accessible name of the widget that
            // took focus, or an empty name when nothing has focus.
            for (int stop = 0; stop < 30; ++stop) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QWidget *now = QApplication::focusWidget();
                const QString name = now ? QAccessible::queryAccessibleInterface(now)->text(QAccessible::Name) : QString();
                met << name;
                // The walk stops on the second list's actions button, which makes that name the
                // last entry of the result.
                if (name.startsWith(QStringLiteral("List actions for “%1”").arg(second)))
                    break;
            }
            return met;
        };
        // Where the first name holding each text was met.
        const auto at = [](const QStringList &met, const QString &text) {
            for (qsizetype i = 0; i < met.size(); ++i)
                if (met.at(i).contains(text))
                    return i;
            return qsizetype(-1);
        };
        QStringList met = walk();
        const QString add = QStringLiteral("Add task to “%1”").arg(first);
        // This check comes first because a missing title gives -1, which would pass the "comes
        // before" comparisons below without proving anything.
        QVERIFY2(at(met, QStringLiteral("Water the beds")) >= 0, qPrintable(met.join(u'|')));
        QVERIFY2(at(met, QStringLiteral("Water the beds")) < at(met, QStringLiteral("Fix the gate")),
                 qPrintable(met.join(u'|')));
        QVERIFY2(at(met, QStringLiteral("Fix the gate")) < at(met, add), qPrintable(met.join(u'|')));
        // "Add task" must be the second-last stop, so nothing comes between it and the next list's
        // actions button, which is the last.
        QCOMPARE(at(met, add), met.size() - 2);
        QVERIFY(met.constLast().startsWith(QStringLiteral("List actions for “%1”").arg(second)));

        // Moving a card into the list it already sits in sends it to the end of that list, as the
        // menu test's "to its own list" row also expects; so Tab must now meet "Water the beds"
        // after "Fix the gate" but still before "Add task".
        QVERIFY(b.tasks.moveTask(b.project, water, b.column(0)));
        settle(view);
        met = walk();
        QVERIFY2(at(met, QStringLiteral("Fix the gate")) < at(met, QStringLiteral("Water the beds")),
                 qPrintable(met.join(u'|')));
        QVERIFY2(at(met, QStringLiteral("Water the beds")) < at(met, add), qPrintable(met.join(u'|')));
    }

    void preparingTheSelection_data()
    {
        QTest::addColumn<QString>("selection"); // "project": Garden's id; "stale": an unknown id
        QTest::addColumn<QString>("journal");   // "ok", "unreadable" or "unwritable"
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("boardShown");
        const QString ok = QStringLiteral("ok"), project = QStringLiteral("project");
        // An empty selection counts as no project: the board writes "all" back and shows the
        // no-project view, with the toggle and "Add list" hidden.
        QTest::newRow("unsorted") << QString() << ok << QStringLiteral("all") << false;
        QTest::newRow("all") << QStringLiteral("all") << ok << QStringLiteral("all") << false;
        QTest::newRow("stale id") << QStringLiteral("stale") << ok << QStringLiteral("all") << false;
        QTest::newRow("not an id") << QStringLiteral("Garden") << ok << QStringLiteral("all") << false;
        // A known project that has no board yet gets one prepared with the four default lists,
        // which the test checks by title below.
        QTest::newRow("project without board") << project << ok << project << true;
        // An unreadable journal knows no project at all.
        QTest::newRow("read-only") << project << QStringLiteral("unreadable") << QStringLiteral("all") << false;
        // The board cannot be saved: the picker still names the project.
        QTest::newRow("failed save") << project << QStringLiteral("unwritable") << project << false;
    }

    // Each row seeds a journal holding one project, optionally damages or blocks the journal,
    // shows the Tasks section with the row's selection, and checks what was written back, which
    // view shows and whether the file changed.
    void preparingTheSelection()
    {
        QFETCH(QString, selection);
        QFETCH(QString, journal);
        QFETCH(QString, after);
        QFETCH(bool, boardShown);
        QTemporaryDir dir;
        QUuid garden;
        {
            OpenStore seed(dir.path());
            garden = seed.addProject(QStringLiteral("Garden"));
        }
        const QString file = dir.filePath(QStringLiteral("entries.json"));
        if (journal == QLatin1String("unreadable"))
            testsupport::writeAll(file, testsupport::readAll(file).chopped(3));
        // Snapshot of the journal's bytes, used to prove that preparing the selection wrote
        // nothing whenever no board ends up shown.
        const QByteArray before = testsupport::readAll(file);
        Store store(dir.path());
        QCOMPARE(store.readOnly(), journal == QLatin1String("unreadable"));
        BoardHost host(store);
        // Maps row keywords to the text the selection should hold: "project" becomes Garden's uuid
        // text, "stale" a fresh random uuid the journal has never seen, and anything else, such as
        // "all" or "Garden", passes through literally.
        const auto resolve = [&](const QString &text) {
            if (text == QLatin1String("project"))
                return uuidText(garden);
            if (text == QLatin1String("stale"))
                return uuidText(QUuid::createUuid());
            return text;
        };
        host.selection.setText(resolve(selection));
        // The spy starts after the initial setText, so it counts only the write-backs caused by
        // showing the section.
        QSignalSpy written(&host.selection, &ProjectSelection::changed);
        {
            // The blocker exists only for the "unwritable" row and ends with this block, so it
            // covers nothing but showing the section.
            std::optional<WriteBlocker> blocker;
            if (journal == QLatin1String("unwritable"))
                blocker.emplace(file);
            host.showSection(QStringLiteral("Tasks"));
        }
        TasksView *view = host.view();
        settle(view);
        QCOMPARE(host.selection.text(), resolve(after));
        // Either no write-back, when the selection was already acceptable, or a single one; a
        // second write-back would mean the view and the selection keep answering each other.
        QVERIFY(written.count() <= 1); // no loop of write-backs
        // isVisibleTo(view) judges visibility relative to the view, so these checks hold even
        // though the host window is never shown.
        QCOMPARE(view->boardView()->isVisibleTo(view), boardShown);
        QCOMPARE(view->noProjectView()->isVisibleTo(view), !boardShown);
        QCOMPARE(view->archivedToggle()->isVisibleTo(view), boardShown);
        QCOMPARE(view->addListButton()->isVisibleTo(view), boardShown);
        // The error label shows for both the unreadable and the unwritable journal and stays
        // hidden for a healthy one.
        QCOMPARE(view->errorLabel()->isVisibleTo(view), journal != QLatin1String("ok"));
        if (boardShown) {
            QStringList lists;
            for (TaskColumnView *list : view->columnViews())
                lists << list->titleLabel()->text();
            QCOMPARE(lists, (QStringList{QStringLiteral("To do"), QStringLiteral("In progress"),
                                         QStringLiteral("In review"), QStringLiteral("Done")}));
        } else {
            // With no board shown the journal's bytes must be untouched, which for the failed-save
            // row means the blocked write left no trace either.
            QCOMPARE(testsupport::readAll(file), before);
        }
        // The picker names Garden only when the selection kept the project; in the read-only row
        // the journal knows no project, so it shows the placeholder.
        QCOMPARE(view->picker()->currentText(),
                 after == QLatin1String("all") ? QStringLiteral("Choose a project") : QStringLiteral("Garden"));
    }

    void pickerAndWindowBothChangeTheProject()
    {
        Board b;
        // A title holding "&" and markup checks that the picker shows it literally, neither
        // escaped nor rendered.
        const QUuid orchard = b.store.addProject(QStringLiteral("R&D <b>x</b>"));
        BoardHost host(b.store);
        host.selection.setText(uuidText(b.project));
        host.showSection(QStringLiteral("Tasks"));
        TasksView *view = host.view();
        QComboBox *picker = view->picker();
        // Item 0 is the placeholder carrying "all" as its data; index 2 holds the project added
        // here.
        QCOMPARE(picker->itemText(0), QStringLiteral("Choose a project"));
        QCOMPARE(picker->itemData(0).toString(), QStringLiteral("all"));
        QCOMPARE(picker->itemText(2), QStringLiteral("R&D <b>x</b>"));

        // The user's choice writes the window's filter and prepares its board.
        Q_EMIT picker->activated(2);
        QCOMPARE(host.selection.text(), uuidText(orchard));
        // Choosing the project prepared its board at once, before any settle().
        QVERIFY(b.tasks.taskBoard(orchard));
        settle(view);
        QCOMPARE(view->board()->projectID, orchard);

        // The window's change shows on the picker too.
        host.selection.setText(QString());
        QCOMPARE(host.selection.text(), QStringLiteral("all"));
        QCOMPARE(picker->currentIndex(), 0);
        settle(view);
        QVERIFY(view->noProjectView()->isVisibleTo(view));
        QVERIFY(!view->addListButton()->isVisibleTo(view));
    }

    // Requests posted from another section switch to Tasks, select the project, and turn the note
    // into a card only when no live card from that note exists yet.
    void requestsFromAnotherSectionMakeOneCard()
    {
        QTemporaryDir dir;
        OpenStore store(dir.path());
        const QUuid garden = store.addProject(QStringLiteral("Garden"));
        // A two-line note: the card shown below is expected to carry only the first line as its
        // title.
        const QUuid note = store.addEntry(QStringLiteral("Sow the beans\nbefore the rain"));
        BoardHost host(store);
        // The host starts in "Your day", so each request has to switch the section itself.
        QCOMPARE(host.section, QStringLiteral("Your day"));

        const auto post = [&host](std::optional<QUuid> project, std::optional<QUuid> entry) {
            host.request(TaskBoardRequest{project, entry});
        };
        post(garden, note);
        QCOMPARE(host.section, QStringLiteral("Tasks"));
        QCOMPARE(host.selection.text(), uuidText(garden));
        TasksView *view = host.view();
        settle(view);
        TaskColumnView *first = view->columnViews().first();
        QCOMPARE(shownTitles(first), QStringList{QStringLiteral("Sow the beans")});
        // The card remembers the journal entry it was made from.
        QVERIFY(first->cardsArea()->cardViews().first()->card().sourceEntryID == note);

        // Posting the same request again makes no second card while the first is still live.
        post(garden, note); // twice: still one card
        settle(view);
        QCOMPARE(TaskBoards(store).taskBoard(garden)->cards.size(), 1);

        // Once its card is archived, the same note yields a new card: the board then holds two
        // cards, one archived, and the list shows only the new one.
        first->archive(TaskBoards(store).taskBoard(garden)->cards.first().id);
        post(garden, note); // its card archived: a new one
        settle(view);
        QCOMPARE(TaskBoards(store).taskBoard(garden)->cards.size(), 2);
        QCOMPARE(shownTitles(view->columnViews().first()), QStringList{QStringLiteral("Sow the beans")});

        // An unknown project: no card, and the board writes "all" back.
        const QByteArray before = testsupport::readAll(store.url());
        post(QUuid::createUuid(), note);
        QCOMPARE(host.selection.text(), QStringLiteral("all"));
        QCOMPARE(testsupport::readAll(store.url()), before);
        settle(host.view());
        QVERIFY(host.view()->noProjectView()->isVisibleTo(host.view()));
    }

    void aRequestWithNothingInAnEmptyJournalOnlyShowsTheBoard()
    {
        QTemporaryDir dir;
        Store store(dir.path());
        BoardHost host(store);
        // An empty request on an empty journal only switches to Tasks with "all" selected; no
        // journal file is created.
        host.request(TaskBoardRequest{});
        QCOMPARE(host.section, QStringLiteral("Tasks"));
        QCOMPARE(host.selection.text(), QStringLiteral("all"));
        QVERIFY(!QFile::exists(store.url()));
        settle(host.view());
        QVERIFY(host.view()->noProjectView()->isVisibleTo(host.view()));
    }

    void aListShowsItsLiveCardsByOrder()
    {
        Board b;
        const QUuid todo = b.column(0);
        // Cards are appended straight into the stored board out of order, with a tie at order 1
        // and an archived card at order 0.
        b.store.editBoard(b.project, [&](TaskBoard &board) {
            const auto card = [&](const QString &title, qint64 order, bool archived) {
                TaskCard c;
                c.id = QUuid::createUuid();
                c.title = title;
                c.columnID = todo;
                c.order = order;
                c.archived = archived;
                board.cards.append(c);
            };
            card(QStringLiteral("c"), 2, false);
            card(QStringLiteral("tie first"), 1, false);
            card(QStringLiteral("gone"), 0, true);
            card(QStringLiteral("tie second"), 1, false);
            card(QStringLiteral("a"), 0, false);
        });
        BoardHost host(b.store);
        host.selection.setText(uuidText(b.project));
        host.showSection(QStringLiteral("Tasks"));
        TaskColumnView *list = host.view()->columnView(todo);
        // Expected ordering: ascending order value, ties kept in stored order ("tie first" before
        // "tie second"), and the archived "gone" left out although its order is the lowest.
        QCOMPARE(shownTitles(list), (QStringList{QStringLiteral("a"), QStringLiteral("tie first"),
                                                 QStringLiteral("tie second"), QStringLiteral("c")}));
        // The count shows live cards only: four of the five stored.
        QCOMPARE(list->countText(), QStringLiteral("4"));
        // The end zone's text depends on whether the list has cards, and an empty list gets the
        // taller zone (at least 130 against at least 50), so its drop target stays large.
        QCOMPARE(list->cardsArea()->endZone()->text(), QStringLiteral("Drop here to move to the end"));
        QVERIFY(list->cardsArea()->endZone()->height() >= 50);

        TaskColumnView *empty = host.view()->columnView(b.column(1));
        QCOMPARE(empty->countText(), QStringLiteral("0"));
        QCOMPARE(empty->cardsArea()->endZone()->text(), QStringLiteral("Drop a task here"));
        QVERIFY(empty->cardsArea()->endZone()->height() >= 130);
        // Lists have a fixed width of 250, and even an empty one keeps a cards area at least 340
        // high.
        QCOMPARE(empty->width(), 250);
        QVERIFY(empty->cardsArea()->height() >= 340);
    }

    void cardsShowWhatTheyHold()
    {
        Board b;
        const QUuid plain = b.add(0, QStringLiteral("Plain"));
        // A description of three spaces still yields one detail line and a taller card than one
        // with no description, so whitespace-only text is not treated as empty.
        const QUuid spaces = b.add(0, QStringLiteral("Spaces"), QStringLiteral("   "));
        // Ten words repeated eight times, 80 words in all, are clipped to three detail lines, the
        // last one ending in an ellipsis.
        const QUuid longer = b.add(0, QStringLiteral("Long"),
                                   QStringLiteral("one two three four five six seven eight nine ten ").repeated(8));
        const QUuid note = b.store.addEntry(QStringLiteral("From the journal"));
        // The card made from the note is added after the three others, so it is the last card view
        // in the list.
        b.tasks.taskFromNote(b.store.entries().first(), b.project);
        Q_UNUSED(note);
        BoardHost host(b.store);
        host.selection.setText(uuidText(b.project));
        host.showSection(QStringLiteral("Tasks"));
        TaskColumnView *list = host.view()->columnView(b.column(0));
        QCOMPARE(list->cardView(plain)->detailLines(), QStringList());
        QCOMPARE(list->cardView(spaces)->detailLines().size(), 1);
        QCOMPARE(list->cardView(longer)->detailLines().size(), 3);
        QVERIFY(list->cardView(longer)->detailLines().last().endsWith(QStringLiteral("…")));
        QVERIFY(list->cardView(spaces)->cardHeight() > list->cardView(plain)->cardHeight());
        const TaskCardView *fromNote = list->cardsArea()->cardViews().last();
        QVERIFY(fromNote->card().sourceEntryID);
        // The drag handle's accessible name carries the card's title, while its tooltip stays
        // generic.
        QCOMPARE(fromNote->handle()->accessibleName(), QStringLiteral("Drag task: From the journal"));
        QCOMPARE(fromNote->handle()->toolTip(), QStringLiteral("Drag this task"));
        // The list's menu button is named after the list's own accessible name.
        QCOMPARE(list->menuButton()->accessibleName(),
                 QStringLiteral("List actions for “%1”").arg(list->accessibleName()));
    }

    void menusOfferWhatTheBoardAllows_data()
    {
        QTest::addColumn<int>("lists");
        QTest::addColumn<int>("list");
        QTest::addColumn<QList<bool>>("listMenu"); // rename, left, right, remove
        // "Move list left" is disabled on the first list, "Move list right" on the last, and
        // "Remove list…" whenever only one list remains; rename is always offered.
        QTest::newRow("one list") << 1 << 0 << QList<bool>{true, false, false, false};
        QTest::newRow("first of four") << 4 << 0 << QList<bool>{true, false, true, true};
        QTest::newRow("second of four") << 4 << 1 << QList<bool>{true, true, true, true};
        QTest::newRow("last of four") << 4 << 3 << QList<bool>{true, true, false, true};
    }

    void menusOfferWhatTheBoardAllows()
    {
        QFETCH(int, lists);
        QFETCH(int, list);
        QFETCH(QList<bool>, listMenu);
        Board b;
        // Trims the board to the row's number of lists and gives the last one a title with "&" and
        // markup, so the menu escaping and the literal label can both be checked.
        b.store.editBoard(b.project, [&](TaskBoard &board) {
            board.columns = board.columns.mid(0, lists);
            board.columns.last().title = QStringLiteral("R&D <b>x</b>");
        });
        const QUuid first = b.add(list, QStringLiteral("one"));
        const QUuid middle = b.add(list, QStringLiteral("two"));
        const QUuid last = b.add(list, QStringLiteral("three"));
        BoardHost host(b.store);
        host.selection.setText(uuidText(b.project));
        host.showSection(QStringLiteral("Tasks"));
        TaskColumnView *shown = host.view()->columnViews().at(list);

        QMenu *menu = shown->openListMenu();
        // "&&" in the expected menu text is the escape that makes a menu show a literal "&".
        QCOMPARE(actionTexts(menu),
                 (QStringList{QStringLiteral("Rename && settings…"), QStringLiteral("Move list left"),
                              QStringLiteral("Move list right"), QStringLiteral("Remove list…")}));
        // actions() also returns any separators, so comparing against four flags also requires the
        // list menu to hold none.
        QList<bool> enabled;
        for (QAction *a : menu->actions())
            enabled << a->isEnabled();
        QCOMPARE(enabled, listMenu);
        menu->close();

        const QStringList cardEntries{QStringLiteral("Edit task…"), QStringLiteral("Move to"),
                                      QStringLiteral("Move up"), QStringLiteral("Move down"),
                                      QStringLiteral("Archive")};
        // Returns the card's menu only when it offers exactly the five entries in this order, so a
        // null result fails the QVERIFY that follows.
        const auto cardMenu = [&](const QUuid &card) -> QMenu * {
            QMenu *m = shown->openCardMenu(card);
            return actionTexts(m) == cardEntries ? m : nullptr;
        };
        QMenu *top = cardMenu(first);
        QVERIFY(top);
        // The top card cannot move up, the bottom card cannot move down, and the middle card can
        // do both.
        QVERIFY(!actionNamed(top, QStringLiteral("Move up"))->isEnabled());
        QVERIFY(actionNamed(top, QStringLiteral("Move down"))->isEnabled());
        // Every list, its own included, literally.
        QStringList targets = actionTexts(actionNamed(top, QStringLiteral("Move to"))->menu());
        QCOMPARE(targets.size(), lists);
        QCOMPARE(targets.last(), QStringLiteral("R&&D <b>x</b>"));
        top->close();
        QMenu *mid = cardMenu(middle);
        QVERIFY(mid);
        QVERIFY(actionNamed(mid, QStringLiteral("Move up"))->isEnabled());
        QVERIFY(actionNamed(mid, QStringLiteral("Move down"))->isEnabled());
        mid->close();
        QMenu *bottom = cardMenu(last);
        QVERIFY(bottom);
        QVERIFY(actionNamed(bottom, QStringLiteral("Move up"))->isEnabled());
        QVERIFY(!actionNamed(bottom, QStringLiteral("Move down"))->isEnabled());
        bottom->close();
        // The list's title label shows the same title unescaped and unrendered.
        QCOMPARE(host.view()->columnViews().last()->titleLabel()->text(), QStringLiteral("R&D <b>x</b>"));
    }

    void menuMoves_data()
    {
        QTest::addColumn<QString>("action"); // "Move up", "Move down" or "Move to:<list index>"
        QTest::addColumn<int>("card");       // index among "a", "b", "c" in the first list
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("receiving"); // the receiving list when it is another
        QTest::addColumn<bool>("done");
        const QString a = QStringLiteral("a"), bb = QStringLiteral("b"), c = QStringLiteral("c");
        // Traces: moving "b" up gives b, a, c; moving "a" down gives the same; moving "b" down
        // from the middle gives a, c, b; "a" moved into its own list goes to the end, giving b, c,
        // a.
        QTest::newRow("up on the second")
            << QStringLiteral("Move up") << 1 << QStringList{bb, a, c} << QStringList{} << false;
        QTest::newRow("down on the first")
            << QStringLiteral("Move down") << 0 << QStringList{bb, a, c} << QStringList{} << false;
        QTest::newRow("down on the second-to-last")
            << QStringLiteral("Move down") << 1 << QStringList{a, c, bb} << QStringList{} << false;
        QTest::newRow("to its own list") << QStringLiteral("Move to:0") << 0 << QStringList{bb, c, a} << QStringList{}
                                         << false;
        // In this fixture the fourth list is the done list, so a card moved there gets a
        // completion time.
        QTest::newRow("to the done list")
            << QStringLiteral("Move to:3") << 1 << QStringList{a, c} << QStringList{bb} << true;
        QTest::newRow("to another list") << QStringLiteral("Move to:2") << 2 << QStringList{a, bb} << QStringList{c}
                                         << false;
    }

    void menuMoves()
    {
        QFETCH(QString, action);
        QFETCH(int, card);
        QFETCH(QStringList, first);
        QFETCH(QStringList, receiving);
        QFETCH(bool, done);
        Board b;
        const QList<QUuid> ids{b.add(0, QStringLiteral("a")), b.add(0, QStringLiteral("b")),
                               b.add(0, QStringLiteral("c"))};
        BoardHost host(b.store);
        host.selection.setText(uuidText(b.project));
        host.showSection(QStringLiteral("Tasks"));
        TasksView *view = host.view();
        TaskColumnView *list = view->columnViews().first();
        QMenu *menu = list->openCardMenu(ids.at(card));
        int target = 0;
        if (action.startsWith(QLatin1String("Move to:"))) {
            // "Move to:" is eight characters long, so mid(8) leaves the list index: "Move to:3"
            // gives 3, which also indexes the submenu because its entries follow list order.
            target = action.mid(8).toInt();
            menu = actionNamed(menu, QStringLiteral("Move to"))->menu();
            menu->actions().at(target)->trigger();
        } else {
            actionNamed(menu, action)->trigger();
        }
        settle(view);
        // Both the stored order and the order shown must match the expected titles.
        QCOMPARE(titles(b.board().liveCards(b.column(0))), first);
        QCOMPARE(shownTitles(list), first);
        if (target > 0) {
            QCOMPARE(titles(b.board().liveCards(b.column(target))), receiving);
            TaskColumnView *to = view->columnViews().at(target);
            QCOMPARE(shownTitles(to), receiving);
            QCOMPARE(to->cardView(ids.at(card))->card().completedAt.has_value(), done);
        }
        // Lifted: the receiving list above the source, both above the rest.
        QCOMPARE(view->liftedCard(), std::optional(ids.at(card)));
        QCOMPARE(view->columnLayer(b.column(target)), 2);
        if (target > 0)
            QCOMPARE(view->columnLayer(b.column(0)), 1);
        // Picks an uninvolved list: list 1, unless list 1 is the target, in which case list 2.
        QCOMPARE(view->columnLayer(b.column(1) == b.column(target) ? b.column(2) : b.column(1)), 0);
        QWidget *row = list->parentWidget();
        // Among sibling widgets, later children are painted on top, so the receiving list must
        // come after an uninvolved list in its parent's children.
        QCOMPARE(row->children().indexOf(view->columnView(b.column(target))) >
                     row->children().indexOf(view->columnView(b.column(target == 1 ? 2 : 1))),
                 true);
        // The moved card is drawn above its neighbours.
        TaskCardView *moved = view->columnView(b.column(target))->cardView(ids.at(card));
        // Every other card in the receiving list precedes the moved card among its siblings, so
        // the moved card is painted last, above them.
        const QObjectList siblings = moved->parentWidget()->children();
        for (TaskCardView *other : view->columnView(b.column(target))->cardsArea()->cardViews())
            QVERIFY(other == moved || siblings.indexOf(other) < siblings.indexOf(moved));

        // Back out of the done list clears the completion.
        if (done) {
            // Moving the card from the done list back to the first list clears its completion both
            // in the store and in the card view.
            view->columnView(b.column(3))->moveTo(ids.at(card), b.column(0));
            settle(view);
            QVERIFY(!b.card(ids.at(card)).completedAt);
            QVERIFY(!view->columnView(b.column(0))->cardView(ids.at(card))->card().completedAt);
        }
    }

    void moveListLeftSwapsTheTwo()
    {
        Board b;
        const QList<QUuid> before{b.column(0), b.column(1), b.column(2), b.column(3)};
        BoardHost host(b.store);
        host.resize(1150, 800);
        host.selection.setText(uuidText(b.project));
        host.showSection(QStringLiteral("Tasks"));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        TasksView *view = host.view();
        // "Move list left" on the second list swaps the first two lists, giving the order 1, 0, 2,
        // 3 of the original ids.
        actionNamed(view->columnViews().at(1)->openListMenu(), QStringLiteral("Move list left"))->trigger();
        settle(view);
        QList<QUuid> shown;
        for (TaskColumnView *list : view->columnViews())
            shown << list->column().id;
        QCOMPARE(shown, (QList<QUuid>{before[1], before[0], before[2], before[3]}));
        // b.column(0) reads the stored board, so this proves the swap was saved and not only
        // shown.
        QCOMPARE(b.column(0), before[1]);
        // Shown in that order on screen too.
        QTRY_VERIFY(view->columnViews().at(0)->x() < view->columnViews().at(1)->x());
    }

    // Shift+wheel and a sideways wheel move the board and never the page, even
    // at the board's end; a plain wheel moves the page and never the board.
    void wheelsMoveTheBoardOrThePage_data()
    {
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("fromTheEnd");
        QTest::addColumn<int>("board"); // -1 left, 0 still, 1 right
        QTest::addColumn<bool>("page"); // the page scrolls down
        // Angles follow Qt's convention of eighths of a degree, 120 being one notch; in these rows
        // a negative angle expects the board to move towards its end and a positive one towards
        // its start.
        QTest::newRow("shift+wheel down") << QPoint(0, -120) << true << false << 1 << false;
        QTest::newRow("shift+wheel up") << QPoint(0, 120) << true << true << -1 << false;
        // At the board's end the shift+wheel cannot move the board, and it still must not pass on
        // to scroll the page.
        QTest::newRow("shift+wheel down at the end") << QPoint(0, -120) << true << true << 0 << false;
        QTest::newRow("wheel right") << QPoint(-120, 0) << false << false << 1 << false;
        QTest::newRow("wheel left") << QPoint(120, 0) << false << true << -1 << false;
        QTest::newRow("plain wheel down") << QPoint(0, -120) << false << false << 0 << true;
    }

    void wheelsMoveTheBoardOrThePage()
    {
        QFETCH(QPoint, angle);
        QFETCH(bool, shift);
        QFETCH(bool, fromTheEnd);
        QFETCH(int, board);
        QFETCH(bool, page);
        Board b;
        // Thirty cards make the page taller than the window, so the page has room to scroll down
        // as well as the board sideways.
        for (int i = 0; i < 30; ++i)
            b.add(0, QStringLiteral("card %1").arg(i));
        BoardHost host(b.store);
        TasksView *view = showActive(host, b.project);
        QVERIFY(view);
        settle(view);
        QScrollBar *sideways = view->boardScroller()->horizontalScrollBar();
        QScrollBar *down = host.findChild<QScrollArea *>()->verticalScrollBar();
        QTRY_VERIFY(sideways->maximum() > 0 && down->maximum() > 0);
        // The board starts at its start or at its end, as the row needs, so the direction tested
        // has room to move except in the "at the end" row.
        sideways->setValue(fromTheEnd ? sideways->maximum() : 0);
        const int before = sideways->value();
        // Over a card, as the pointer usually is.
        TaskCardView *card = view->columnView(b.column(0))->cardsArea()->cardViews().at(1);
        const QPointF at = card->rect().center();
        // Local and global positions at the card's centre, no pixel delta, the row's angle delta,
        // no buttons, Shift only when the row asks, no scroll phase and no inverted direction.
        QWheelEvent wheel(at, card->mapToGlobal(at), {}, angle, Qt::NoButton,
                          shift ? Qt::ShiftModifier : Qt::NoModifier, Qt::NoScrollPhase, false);
        // As from the window system: only such a turn goes on to the widgets
        // around, and sendEvent() would make it a synthetic one.
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        // notify() delivers to the card itself and lets Qt pass an unaccepted wheel event on to
        // parent widgets, so the check covers which widget around the card accepts it.
        qApp->notify(card, &wheel);
        QCOMPARE(sideways->value() > before, board > 0);
        QCOMPARE(sideways->value() < before, board < 0);
        // Any positive vertical value counts as the page having scrolled down.
        QCOMPARE(down->value() > 0, page);
    }

    // However the list menu was opened, the moved list's menu button has the
    // focus after "Move list left" or "Move list right", in sight; a move the
    // board refuses leaves the focus where it was.
    void aMovedListTakesTheFocus_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("landsAt");
        // The row gives the list whose menu is opened, the action, and the index the list lands
        // at, with -1 for a move the board refuses.
        QTest::newRow("left") << 1 << "Move list left" << 0;
        // Moving the third list right makes it the last, partly out of sight at this window size,
        // so the board must scroll to show its menu button.
        QTest::newRow("right, out of sight") << 2 << "Move list right" << 3;
        QTest::newRow("refused") << 3 << "Move list right" << -1;
    }

    void aMovedListTakesTheFocus()
    {
        QFETCH(int, list);
        QFETCH(QString, action);
        QFETCH(int, landsAt);
        Board b;
        BoardHost host(b.store);
        TasksView *view = showActive(host, b.project);
        QVERIFY(view);
        // A mouse user's focus was last on the toggle beside "Add list".
        view->archivedToggle()->setFocus(Qt::MouseFocusReason);
        TaskColumnView *moving = view->columnViews().at(list);
        QMenu *menu = moving->openListMenu();
        // The menu is waited for until visible before its actions are read.
        QTRY_VERIFY(menu->isVisible());
        QAction *move = actionNamed(menu, action);
        if (landsAt < 0) {
            // The last list's "Move list right" is disabled; the store refuses it too.
            QVERIFY(!move->isEnabled());
            menu->close();
            QVERIFY(!b.tasks.reorderTaskColumn(b.project, moving->column().id, 1));
            settle(view);
            QCOMPARE(QApplication::focusWidget(), view->archivedToggle());
            return;
        }
        // The menu is closed before the action fires, so the focus handling runs with no popup
        // open.
        menu->close();
        move->trigger();
        settle(view);
        // The same list view object sits at the new index, so the widget holding the focus is
        // moved rather than rebuilt.
        QCOMPARE(view->columnViews().at(landsAt), moving);
        // The window is active again once the menu has gone.
        host.activateWindow();
        QTRY_VERIFY(host.isActiveWindow());
        QTRY_COMPARE(QApplication::focusWidget(), moving->menuButton());
        QWidget *viewport = view->boardScroller()->viewport();
        QWidget *button = moving->menuButton();
        // The menu button's whole rectangle, mapped into the board's viewport, must lie inside the
        // viewport.
        QVERIFY(viewport->rect().contains(QRect(button->mapTo(viewport, QPoint()), button->size())));
    }

    // After "Save task" the card it wrote has the focus, in sight, whether
    // the sheet was opened from "Add task" or from the card.
    void aSavedCardTakesTheFocus_data()
    {
        QTest::addColumn<bool>("newCard");
        QTest::newRow("a new card at the end of a long list") << true;
        QTest::newRow("an edited card") << false;
    }

    void aSavedCardTakesTheFocus()
    {
        QFETCH(bool, newCard);
        Board b;
        QUuid edited;
        // Thirty cards in the second list make it longer than the page, so a new card at its end
        // starts out of sight; the third card is kept for the editing row.
        for (int i = 0; i < 30; ++i) {
            const QUuid id = b.add(1, QStringLiteral("card %1").arg(i));
            if (i == 2)
                edited = id;
        }
        BoardHost host(b.store);
        TasksView *view = showActive(host, b.project);
        QVERIFY(view);
        settle(view);
        TaskColumnView *list = view->columnView(b.column(1));
        // The sheet is opened from "Add task" for a new card and from the card itself for an edit.
        QWidget *opener = newCard ? static_cast<QWidget *>(list->addButton()) : list->cardView(edited);
        opener->setFocus(Qt::TabFocusReason);
        keepFocusInView(opener);
        // Space on the focused opener opens the editor sheet.
        QTest::keyClick(opener, Qt::Key_Space);
        auto *editor = qobject_cast<TaskEditor *>(view->openSheet());
        QVERIFY(editor);
        QVERIFY(QTest::qWaitForWindowActive(editor));
        QTRY_VERIFY(editor->titleField()->hasFocus());
        editor->titleField()->setText(QStringLiteral("Stake the beans"));
        // Return in the title field saves, and the sheet is gone at once, before any settle().
        QTest::keyClick(editor->titleField(), Qt::Key_Return);
        QVERIFY(!view->openSheet());
        settle(view);
        const QList<TaskCard> cards = b.board().liveCards(b.column(1));
        // Saving adds a card only in the new-card row; an edit keeps the count at 30.
        QCOMPARE(cards.size(), 30 + int(newCard));
        // A new card is the last live card of its list.
        const QUuid saved = newCard ? cards.constLast().id : edited;
        TaskCardView *card = list->cardView(saved);
        QVERIFY(card);
        QCOMPARE(card->card().title, QStringLiteral("Stake the beans"));
        // The window is active again once the sheet has gone.
        host.activateWindow();
        QTRY_VERIFY(host.isActiveWindow());
        QTRY_COMPARE(QApplication::focusWidget(), card);
        auto *page = host.findChild<QScrollArea *>();
        QWidget *viewport = page->viewport();
        // The saved card must lie wholly inside the page's viewport, not the board scroller's,
        // because the page is what scrolls vertically.
        QVERIFY(viewport->rect().contains(QRect(card->mapTo(viewport, QPoint()), card->size())));
    }

    void archivedViewListsAndRestores()
    {
        Board b;
        // Cards go into lists 0, 2, 0 and 1, so the stored order is keep, x, y, lone.
        const QUuid keep = b.add(0, QStringLiteral("keep"));
        const QUuid x = b.add(2, QStringLiteral("x"));
        const QUuid y = b.add(0, QStringLiteral("y"));
        const QUuid lone = b.add(1, QStringLiteral("lone"));
        const QUuid other = b.store.addProject(QStringLiteral("Orchard"));
        BoardHost host(b.store);
        host.selection.setText(uuidText(b.project));
        host.showSection(QStringLiteral("Tasks"));
        TasksView *view = host.view();
        // The toggle replaces the board with the archived view.
        view->archivedToggle()->click();
        settle(view);
        QVERIFY(view->archivedView()->isVisibleTo(view));
        QVERIFY(!view->boardView()->isVisibleTo(view));
        // Collects the texts of the archived view's labels that are visible relative to the view,
        // in findChildren order.
        const auto rowTexts = [&] {
            QStringList texts;
            for (PlainLabel *label : view->archivedView()->findChildren<PlainLabel *>()) {
                if (label->isVisibleTo(view))
                    texts << label->text();
            }
            return texts;
        };
        QCOMPARE(rowTexts(), (QStringList{QStringLiteral("Archived tasks"), QStringLiteral("Nothing archived yet.")}));

        // Archived as y, lone, x, the rows still read x, y, lone: they follow stored card order
        // across lists, not the order of archiving.
        b.tasks.archiveTask(b.project, y, true);
        b.tasks.archiveTask(b.project, lone, true);
        b.tasks.archiveTask(b.project, x, true);
        settle(view);
        // Stored card order, across lists.
        QCOMPARE(rowTexts(), (QStringList{QStringLiteral("Archived tasks"), QStringLiteral("x"), QStringLiteral("y"),
                                          QStringLiteral("lone")}));
        // Clicks the visible button in the row whose object name is the card's uuid text;
        // findChildren also returns buttons of hidden rows, hence the visibility check.
        const auto restore = [&](const QUuid &id) {
            for (QPushButton *button : view->archivedView()->findChildren<QPushButton *>()) {
                if (button->parentWidget()->objectName() == uuidText(id) && button->isVisibleTo(view)) {
                    button->click();
                    return;
                }
            }
            QFAIL("no Restore");
        };
        restore(y);
        settle(view);
        // A restored card goes after the live cards of its list: "keep" is the only live card in
        // the first list, so "y" gets keep's order plus one.
        QCOMPARE(b.card(y).order, b.card(keep).order + 1);
        QVERIFY(!rowTexts().contains(QStringLiteral("y")));
        // "lone" goes back to a list with no live card and takes order 0.
        restore(lone); // its list has no live card
        settle(view);
        QCOMPARE(b.card(lone).order, 0);

        // The toggle survives a change of project, and is kept while hidden.
        host.selection.setText(QStringLiteral("all"));
        settle(view);
        QVERIFY(!view->archivedToggle()->isVisibleTo(view));
        host.selection.setText(uuidText(other));
        settle(view);
        QVERIFY(view->showArchived());
        QVERIFY(view->archivedView()->isVisibleTo(view));
        QCOMPARE(rowTexts(), (QStringList{QStringLiteral("Archived tasks"), QStringLiteral("Nothing archived yet.")}));

        // Entering the section again starts afresh.
        host.showSection(QStringLiteral("Your day"));
        host.showSection(QStringLiteral("Tasks"));
        QVERIFY(!host.view()->showArchived());
        QVERIFY(!host.view()->liftedCard());
    }

    void refreshesNeverPullTheCallingWidget_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("archive") << QStringLiteral("Archive");
        QTest::newRow("move to") << QStringLiteral("Move to");
        QTest::newRow("move down") << QStringLiteral("Move down");
    }

    void refreshesNeverPullTheCallingWidget()
    {
        QFETCH(QString, action);
        // Motion stays on here, and each action is triggered from the card's own menu, so the card
        // and menu widgets are in the middle of their call when the store changes.
        setReduceMotion(false);
        Board b;
        const QUuid a = b.add(0, QStringLiteral("a"));
        b.add(0, QStringLiteral("b"));
        BoardHost host(b.store);
        host.selection.setText(uuidText(b.project));
        host.showSection(QStringLiteral("Tasks"));
        TasksView *view = host.view();
        TaskColumnView *list = view->columnViews().first();
        // QPointer turns null when its widget is deleted, which lets the test see when the card
        // and the menu go.
        QPointer<TaskCardView> card = list->cardView(a);
        QPointer<QMenu> menu = list->openCardMenu(a);
        if (action == QLatin1String("Move to"))
            actionNamed(menu, action)->menu()->actions().at(2)->trigger();
        else
            actionNamed(menu, action)->trigger();
        // The store has changed; the widgets wait for the next turn.
        QVERIFY(view->refreshPending());
        // Right after the trigger the card widget still exists: the refresh waits for the next
        // turn of the event loop.
        QVERIFY(card);
        menu->close();
        settle(view);
        // "Move down" keeps the card in its list, so only archiving and moving away delete its
        // widget and leave a count of one.
        if (action != QLatin1String("Move down")) {
            QTRY_VERIFY(!card);
            QCOMPARE(list->countText(), QStringLiteral("1"));
        }
        QTRY_VERIFY(!menu);
    }

    void aMovedCardKeepsTheFocus_data()
    {
        QTest::addColumn<QString>("change");  // on the focused card
        QTest::addColumn<QString>("focused"); // its title
        QTest::addColumn<QString>("after");   // the card with the focus after; "" for the project picker
        QTest::addColumn<bool>("boardMoves"); // the board scrolls sideways to show it
        QTest::addColumn<bool>("motion");
        // The board is scrolled to its right end: the first list is partly out of sight.
        QTest::newRow("move to a list out of sight") << "to 0"
                                                     << "d"
                                                     << "d" << true << false;
        QTest::newRow("move to a list out of sight, moving") << "to 0"
                                                             << "d"
                                                             << "d" << true << true;
        QTest::newRow("move to a list in sight") << "to 2"
                                                 << "d"
                                                 << "d" << false << false;
        QTest::newRow("move down") << "down"
                                   << "d"
                                   << "d" << false << false;
        QTest::newRow("archive") << "archive"
                                 << "d"
                                 << "e" << false << false;
        QTest::newRow("archive, moving") << "archive"
                                         << "d"
                                         << "e" << false << true;
        QTest::newRow("archive the last") << "archive"
                                          << "e"
                                          << "d" << false << false;
        QTest::newRow("archive the only one") << "archive"
                                              << "f"
                                              << "" << false << false;
    }

    void aMovedCardKeepsTheFocus()
    {
        QFETCH(QString, change);
        QFETCH(QString, focused);
        QFETCH(QString, after);
        QFETCH(bool, boardMoves);
        QFETCH(bool, motion);
        setReduceMotion(!motion);
        Board b;
        QHash<QString, QUuid> ids;
        for (const char *title : {"a", "b", "c"})
            ids.insert(QString::fromLatin1(title), b.add(0, QString::fromLatin1(title)));
        ids.insert(QStringLiteral("f"), b.add(2, QStringLiteral("f")));
        for (const char *title : {"d", "e"})
            ids.insert(QString::fromLatin1(title), b.add(3, QString::fromLatin1(title)));
        BoardHost host(b.store);
        TasksView *view = showActive(host, b.project);
        QVERIFY(view);
        QScrollBar *sideways = view->boardScroller()->horizontalScrollBar();
        QTRY_VERIFY(sideways->maximum() > 0);
        // The board is scrolled to its right end, so the first list is partly out of sight.
        sideways->setValue(sideways->maximum());
        const int scrolled = sideways->value();
        const QUuid id = ids.value(focused);
        // Searches every list because after a move the card's view may sit in another list.
        const auto shownView = [view](const QUuid &card) -> TaskCardView * {
            for (TaskColumnView *list : view->columnViews())
                if (TaskCardView *v = list->cardView(card))
                    return v;
            return nullptr;
        };
        TaskColumnView *list = nullptr;
        // Finds the list that shows the focused card before the change, which is the list the
        // change is made through.
        for (TaskColumnView *l : view->columnViews())
            if (l->cardView(id))
                list = l;
        QPointer<TaskCardView> before = shownView(id);
        before->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), before.data());

        // "to N" names the receiving list by index: "to 0" gives mid(3) == "0", the first list.
        if (change.startsWith(QLatin1String("to ")))
            list->moveTo(id, b.column(change.mid(3).toInt()));
        else if (change == QLatin1String("down"))
            list->moveDown(id);
        else
            list->archive(id);
        settle(view);
        // No card left: the page's first control, the project picker, never the board itself.
        QWidget *expected = after.isEmpty() ? static_cast<QWidget *>(view->picker()) : shownView(ids.value(after));
        QVERIFY(expected);
        QCOMPARE(QApplication::focusWidget(), expected);
        QWidget *viewport = view->boardScroller()->viewport();
        // A move into the list out of sight scrolls the board back towards its start until the
        // focused card fits in the viewport; otherwise the board keeps its scroll value.
        if (boardMoves) {
            QVERIFY(sideways->value() < scrolled);
            QVERIFY(viewport->rect().contains(QRect(expected->mapTo(viewport, QPoint()), expected->size())));
        } else {
            QCOMPARE(sideways->value(), scrolled);
        }
        // Once the motion has ended and the old widget is gone, the focus is still there.
        QTRY_VERIFY(!view->findChild<CardTravel *>()->travelling());
        if (change != QLatin1String("down"))
            QTRY_VERIFY(!before);
        QTRY_COMPARE(QApplication::focusWidget(), expected);
        if (!boardMoves)
            QCOMPARE(sideways->value(), scrolled);
    }

    void aMovedListKeepsItsMenuInSight()
    {
        Board b;
        BoardHost host(b.store);
        TasksView *view = showActive(host, b.project);
        QVERIFY(view);
        QScrollBar *sideways = view->boardScroller()->horizontalScrollBar();
        QTRY_VERIFY(sideways->maximum() > 0);
        // The board starts unscrolled.
        QCOMPARE(sideways->value(), 0);
        QWidget *viewport = view->boardScroller()->viewport();
        const auto inSight = [viewport](QWidget *w) {
            return viewport->rect().contains(QRect(w->mapTo(viewport, QPoint()), w->size()));
        };
        // The third list's menu is in sight; moved right, its list is the last, partly out of sight.
        QWidget *menu = view->columnView(b.column(2))->menuButton();
        QVERIFY(inSight(menu));
        menu->setFocus(Qt::TabFocusReason);
        // A delta of +1 moves the third list right, making it the last; the board scrolls right to
        // keep the focused menu button in sight, and the button is the same widget with the focus
        // still on it.
        b.tasks.reorderTaskColumn(b.project, b.column(2), 1);
        settle(view);
        QCOMPARE(view->columnViews().last()->menuButton(), menu);
        QCOMPARE(QApplication::focusWidget(), menu);
        QVERIFY(sideways->value() > 0);
        QVERIFY(inSight(menu));
        // Moved back left, it is in sight where it lands: the board holds still.
        const int scrolled = sideways->value();
        // A delta of -1 moves it back; it lands in sight, so the board keeps its scroll value.
        b.tasks.reorderTaskColumn(b.project, view->columnViews().last()->column().id, -1);
        settle(view);
        QCOMPARE(QApplication::focusWidget(), menu);
        QCOMPARE(sideways->value(), scrolled);
    }

    void restoringKeepsTheFocus_data()
    {
        QTest::addColumn<int>("count");    // archived cards, in one list
        QTest::addColumn<int>("restored"); // the card whose "Restore" has the focus
        QTest::addColumn<int>("after");    // the card whose "Restore" has it after; -1: the project picker
        QTest::addColumn<bool>("holds");   // the page keeps its scroll value (at the end it gets shorter)
        // Restoring card 15 of 40 moves the focus to the next row's button and the page holds
        // still; restoring the last card moves it to the previous row, and the shorter page may
        // scroll; restoring the only card leaves the project picker.
        QTest::newRow("a card in the middle") << 40 << 15 << 16 << true;
        QTest::newRow("the last card") << 40 << 39 << 38 << false;
        QTest::newRow("the only card") << 1 << 0 << -1 << true;
    }

    void restoringKeepsTheFocus()
    {
        QFETCH(int, count);
        QFETCH(int, restored);
        QFETCH(int, after);
        QFETCH(bool, holds);
        Board b;
        QList<QUuid> ids;
        // Every card is added to the first list and archived at once, so all of them are rows of
        // the archived view.
        for (int i = 0; i < count; ++i) {
            ids.append(b.add(0, QStringLiteral("card %1").arg(i)));
            b.tasks.archiveTask(b.project, ids.last(), true);
        }
        BoardHost host(b.store);
        TasksView *view = showActive(host, b.project);
        QVERIFY(view);
        view->archivedToggle()->click();
        settle(view);
        const auto restoreOf = [view](const QUuid &id) -> QPushButton * {
            for (QPushButton *button : view->archivedView()->findChildren<QPushButton *>())
                if (button->parentWidget()->objectName() == uuidText(id) && button->isVisibleTo(view))
                    return button;
            return nullptr;
        };
        auto *page = host.findChild<QScrollArea *>();
        QScrollBar *bar = page->verticalScrollBar();
        QPushButton *button = restoreOf(ids.at(restored));
        QVERIFY(button);
        // The button's accessible name quotes the card's title.
        QCOMPARE(button->accessibleName(), QStringLiteral("Restore “card %1”").arg(restored));
        // The button in the middle of the view, or as near as the page
        // goes, once the rows are laid out.
        QWidget *column = page->widget();
        // Waits until the page column and the archived view have grown to their size hints;
        // scrolling earlier would be clamped to a range too short.
        QTRY_VERIFY(column->height() >= column->sizeHint().height() &&
                    view->archivedView()->height() >= view->archivedView()->sizeHint().height());
        // Scrolls so the button sits near the middle of the viewport: its y within the page column
        // minus half the viewport's height, clamped by the scroll bar to its range.
        bar->setValue(button->mapTo(column, QPoint()).y() - page->viewport()->height() / 2);
        const int scrolled = bar->value();
        // With forty rows the scroll must have taken effect; with one row it may stay at 0.
        QVERIFY(count < 10 || scrolled > 0);
        button->setFocus(Qt::TabFocusReason);
        // Space restores the card synchronously: the store shows it live before any settle().
        QTest::keyClick(button, Qt::Key_Space);
        QVERIFY(!b.card(ids.at(restored)).archived);
        settle(view);
        QWidget *expected = after < 0 ? static_cast<QWidget *>(view->picker()) : restoreOf(ids.at(after));
        QVERIFY(expected);
        QCOMPARE(QApplication::focusWidget(), expected);
        if (holds)
            QCOMPARE(bar->value(), scrolled);
        // The focused button must lie wholly inside the viewport, except when the focus went to
        // the project picker.
        QVERIFY(
            page->viewport()->rect().contains(QRect(expected->mapTo(page->viewport(), QPoint()), expected->size())) ||
            after < 0);
    }

    void aFailedSaveShowsInRedAndKeepsTheBoard()
    {
        Board b;
        const QUuid a = b.add(0, QStringLiteral("a"));
        b.add(0, QStringLiteral("b"));
        BoardHost host(b.store);
        host.selection.setText(uuidText(b.project));
        host.showSection(QStringLiteral("Tasks"));
        TasksView *view = host.view();
        // Snapshot of the board, compared after the blocked save.
        const TaskBoard before = b.board();
        {
            // The write is blocked only for the move and its settle().
            WriteBlocker blocker(b.store.url());
            view->columnViews().first()->moveTo(a, b.column(3));
            settle(view);
        }
        // A failed save leaves the stored board unchanged, shows the error label in the error
        // colour with the save prefix, and keeps the lists as they were: "a" and "b" in the first
        // list and none in the done list.
        QCOMPARE(b.board(), before);
        QVERIFY(view->errorLabel()->isVisibleTo(view));
        QVERIFY(view->errorLabel()->text().startsWith(savePrefix));
        QCOMPARE(view->errorLabel()->palette().color(QPalette::WindowText), Palette::error());
        QCOMPARE(shownTitles(view->columnViews().first()), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(view->columnViews().at(3)->countText(), QStringLiteral("0"));
    }

    void motionTravelsAndFades_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("motion") << false;
        QTest::newRow("reduce motion") << true;
    }

    void motionTravelsAndFades()
    {
        QFETCH(bool, reduced);
        setReduceMotion(reduced);
        Board b;
        const QUuid a = b.add(0, QStringLiteral("a"));
        const QUuid bb = b.add(0, QStringLiteral("b"));
        BoardHost host(b.store);
        host.resize(1150, 800);
        host.selection.setText(uuidText(b.project));
        host.showSection(QStringLiteral("Tasks"));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        TasksView *view = host.view();
        TaskColumnView *list = view->columnViews().first();

        // With motion the card is not yet at its target right after settle(); with reduced motion
        // it is there at once; either way it ends at the target.
        list->moveDown(a);
        settle(view);
        TaskCardView *moved = list->cardView(a);
        const QRect target = list->cardsArea()->targetRect(a);
        QCOMPARE(moved->pos() == target.topLeft(), reduced);
        QTRY_COMPARE(moved->pos(), target.topLeft());

        // A new row comes in scaled and faded, or only faded.
        const QUuid c = b.add(0, QStringLiteral("c"));
        settle(view);
        TaskCardView *added = list->cardView(c);
        QVERIFY(added->opacity() < 1);
        QCOMPARE(added->scale() < 1, !reduced);
        QTRY_COMPARE(added->opacity(), 1.0);
        QCOMPARE(added->scale(), 1.0);

        // A card changing list travels above the lists, unless motion is reduced.
        list->moveTo(bb, b.column(2));
        settle(view);
        auto *travel = view->findChild<CardTravel *>();
        QCOMPARE(travel->travelling(), !reduced);
        TaskCardView *arrived = view->columnView(b.column(2))->cardView(bb);
        QCOMPARE(arrived->travelling(), !reduced);
        QTRY_VERIFY(!travel->travelling());
        QVERIFY(!arrived->travelling());
    }

    void textsAreExact()
    {
        Board b;
        BoardHost host(b.store);
        host.selection.setText(uuidText(b.project));
        host.showSection(QStringLiteral("Tasks"));
        QStringList texts;
        // All labels are collected, hidden ones included, so the no-project texts are found
        // although a board is shown.
        for (PlainLabel *label : host.view()->findChildren<PlainLabel *>())
            texts << label->text();
        for (const QString &text :
             {QStringLiteral("Tasks"), QStringLiteral("Give a good idea its next step."),
              QStringLiteral("Drag a card onto a list or another card. A card\u2019s menu also supports Move to, Move "
                             "up/down and Archive."),
              QStringLiteral("A board belongs to a project."),
              QStringLiteral("Choose a project above. Create projects in the sidebar, then turn their notes into "
                             "tasks."),
              QStringLiteral("Archived tasks")})
            QVERIFY2(texts.contains(text), qPrintable(text));
        // Sideways only, at least 520 high.
        QCOMPARE(host.view()->boardScroller()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(host.view()->boardScroller()->minimumHeight() >= 520);
    }
};

// QTEST_MAIN creates the application and runs the test class; the moc include supplies the
// meta-object for the Q_OBJECT class declared in this source file.
QTEST_MAIN(TestTasksView)
#include "test_tasksview.moc"
