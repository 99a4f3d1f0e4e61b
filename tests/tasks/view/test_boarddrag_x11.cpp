// One real drag on a real X server: xdotool presses a card's handle, moves in
// steps over a card of another list and lets go; and pictures of the drag in
// flight and of each sheet, for KESU_SCREENSHOT=/some/folder.
#include "boardfixture.h"
#include "tasks/boardrules.h"
#include "tasks/view/removetaskcolumn.h"
#include "tasks/view/taskcolumneditor.h"
#include "tasks/view/taskeditor.h"
#include "testsupport/looks.h"
#include "testsupport/tempfolder.h"
#include "ui/look.h"
#include "ui/widgets.h"

#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>

using namespace kesu;

namespace {

// A hand on the mouse that keeps going while the application runs a drag
// of its own (a nested event loop): each step is an xdotool run or a wait for
// a state, and the next step starts once the last one is over.
class Hand : public QObject
{
public:
    // next looks at a step's parts in this order: then, until, and finally xdotool, with
    // xdotoolThen taking the place of xdotool when it is set.
    struct Step
    {
        QStringList xdotool;
        std::function<bool()> until; // a state to wait for instead
        std::function<void()> then;  // something to do at this point
        // xdotool's arguments made when the step comes, from what is shown then
        std::function<QStringList()> xdotoolThen = {};
    };

    // Takes the steps and starts the first. The poll timer checks a waiting step's state every 20
    // ms. Each call to run adds another connection to the same timer.
    void run(QList<Step> steps)
    {
        m_steps = std::move(steps);
        m_poll.setInterval(20);
        connect(&m_poll, &QTimer::timeout, this, [this] {
            // Only an until step starts the poll, so the first step here is the one waiting. Once
            // its state holds, polling stops and the queue moves on.
            if (m_steps.first().until()) {
                m_poll.stop();
                advance();
            }
        });
        next();
    }
    bool done() const { return m_done; }
    QString failure() const { return m_failure; }

private:
    void advance()
    {
        // Drops the finished step and starts the next one. A chain of then steps recurses through
        // here within a single call.
        m_steps.removeFirst();
        next();
    }
    void next()
    {
        // done turns true only when the queue is empty, and that is what the tests wait for.
        if (m_steps.isEmpty()) {
            m_done = true;
            return;
        }
        Step &step = m_steps.first();
        if (step.then) {
            step.then();
            return advance();
        }
        if (step.until)
            return m_poll.start();
        // The process belongs to the Hand and is deleted once it finishes. A nonzero exit records
        // a failure, but the queue still advances, so later steps such as the button release still
        // run.
        auto *p = new QProcess(this);
        connect(p, &QProcess::finished, this, [this, p](int code) {
            p->deleteLater();
            if (code != 0)
                m_failure = QStringLiteral("xdotool failed");
            advance();
        });
        // xdotoolThen is called only now, so its coordinates come from the widgets as they are
        // laid out when the step starts.
        p->start(QStringLiteral("xdotool"), step.xdotoolThen ? step.xdotoolThen() : step.xdotool);
    }

    QList<Step> m_steps;
    QTimer m_poll;
    bool m_done = false;
    QString m_failure;
};

QStringList at(const QPoint &p)
{
    // Builds an xdotool "mousemove x y" in global coordinates.
    return {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())};
}

} // namespace

class TestBoardDrag : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Motion is left on here, unlike in the accessibility tests.
    void init() { setReduceMotion(false); }

    void aCardDraggedOntoAnotherListsCard()
    {
        Board b;
        installLook(*qApp);
        const QUuid moving = b.add(0, QStringLiteral("Turn the compost"), QStringLiteral("Before the frost."));
        b.add(0, QStringLiteral("Mend the fence"));
        const QUuid first = b.add(1, QStringLiteral("Prune the apple tree"));
        const QUuid below = b.add(1, QStringLiteral("Net the currants"));
        BoardHost host(b.store);
        host.resize(1150, 800);
        // With the window at the screen's origin, global widget points are the screen points
        // xdotool uses, and the 1150 by 800 crop of the screen grab taken from 0,0 covers the
        // window.
        host.move(0, 0);
        TasksView *view = showBoard(host, b.project);
        host.show();
        // Waits for the window to be active before real input is sent to it.
        QVERIFY(QTest::qWaitForWindowActive(&host));
        settle(view);
        TaskColumnView *source = view->columnView(b.column(0));
        TaskColumnView *target = view->columnView(b.column(1));
        TaskCardView *card = source->cardView(moving);
        QCOMPARE(card->handle()->accessibleName(), QStringLiteral("Drag task: Turn the compost"));
        // Waits until list 1's cards area stops moving, so the centres read next are where the
        // cards rest.
        QTRY_VERIFY(!target->cardsArea()->moving());

        const QPoint from = card->handle()->mapToGlobal(card->handle()->rect().center());
        TaskCardView *onto = target->cardView(below);
        const QPoint to = onto->mapToGlobal(onto->rect().center());
        const QByteArray before = b.file();
        QPixmap inFlight;
        bool highlighted = false;
        std::optional<QUuid> indicator;

        QList<Hand::Step> steps;
        // Points at the handle, presses, makes three 4-pixel diagonal nudges, and then waits for
        // the card to report a drag before the long move.
        steps.append({at(from), {}, {}});
        steps.append({{QStringLiteral("mousedown"), QStringLiteral("1")}, {}, {}});
        for (int i = 1; i <= 3; ++i)
            steps.append({at(from + QPoint(4 * i, 4 * i)), {}, {}});
        steps.append({{}, [card] { return card->dragging(); }, {}});
        // Twelve even moves from the handle to the centre of `below`; at i = 6 the pointer is at
        // the midpoint.
        for (int i = 1; i <= 12; ++i)
            steps.append({at(from + (to - from) * i / 12), {}, {}});
        // Waits until list 1 is targeted and its drop indicator sits before `below`.
        steps.append(
            {{}, [target, below] { return target->targeted() && target->cardsArea()->dropBefore() == below; }, {}});
        steps.append({{}, {}, [&] {
                          // Taken while the button is held: the drag image is on screen.
                          highlighted = target->targeted();
                          indicator = target->cardsArea()->dropBefore();
                          inFlight = QGuiApplication::primaryScreen()->grabWindow(0);
                      }});
        steps.append({{QStringLiteral("mouseup"), QStringLiteral("1")}, {}, {}});
        Hand hand;
        hand.run(steps);
        // The whole sequence gets up to 30 s.
        QTRY_VERIFY_WITH_TIMEOUT(hand.done(), 30000);
        QCOMPARE(hand.failure(), QString());
        QVERIFY(highlighted);
        QCOMPARE(indicator, std::optional(below));
        testsupport::keepScreenshot(inFlight.copy(0, 0, 1150, 800), QStringLiteral("board-mid-drag"));

        // Moved directly above the card it was dropped on, and saved.
        QTRY_COMPARE(titles(b.board().liveCards(b.column(1))),
                     (QStringList{QStringLiteral("Prune the apple tree"), QStringLiteral("Turn the compost"),
                                  QStringLiteral("Net the currants")}));
        QVERIFY(b.file() != before);
        QCOMPARE(titles(b.board().liveCards(b.column(0))), QStringList{QStringLiteral("Mend the fence")});
        settle(view);
        // After the refresh, the moved card has a view in list 1, and both the highlight and the
        // indicator are cleared.
        QTRY_VERIFY(target->cardView(moving));
        QTRY_VERIFY(!target->targeted());
        QCOMPARE(target->cardsArea()->dropBefore(), std::nullopt);
        Q_UNUSED(first);
    }

    // A card taken from a short list to the end of a list of a hundred: held
    // near the foot of the view, the page scrolls down until the list's end
    // is in sight, and the card drops there.
    void aDragReachesTheEndOfALongList()
    {
        Board b;
        installLook(*qApp);
        // A hundred cards in list 1 make the page tall enough that its scroll range passes 5000.
        for (int i = 0; i < 100; ++i)
            b.add(1, QStringLiteral("Water the seedlings, round %1").arg(i + 1));
        const QUuid moving = b.add(0, QStringLiteral("Turn the compost"));
        BoardHost host(b.store);
        host.resize(1150, 800);
        host.move(0, 0);
        TasksView *view = showBoard(host, b.project);
        host.show();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        settle(view);
        auto *page = host.findChild<QScrollArea *>();
        QScrollBar *down = page->verticalScrollBar();
        QTRY_VERIFY(down->maximum() > 5000);
        QCOMPARE(down->value(), 0);
        TaskColumnView *target = view->columnView(b.column(1));
        TaskCardView *card = view->columnView(b.column(0))->cardView(moving);
        const QPoint from = card->handle()->mapToGlobal(card->handle()->rect().center());
        QWidget *seen = page->viewport();
        // Over the long list, a few points above the foot of the view.
        const QPoint nearFoot(target->mapToGlobal(target->rect().center()).x(),
                              seen->mapToGlobal(QPoint(0, seen->height() - 8)).y());
        // Computed only when its step comes, because scrolling moves the end zone after the plan
        // is made.
        const auto endZoneCentre = [target] {
            TaskEndZone *zone = target->cardsArea()->endZone();
            return at(zone->mapToGlobal(zone->rect().center()));
        };

        QList<Hand::Step> steps;
        steps.append({at(from), {}, {}});
        steps.append({{QStringLiteral("mousedown"), QStringLiteral("1")}, {}, {}});
        for (int i = 1; i <= 3; ++i)
            steps.append({at(from + QPoint(4 * i, 4 * i)), {}, {}});
        steps.append({{}, [card] { return card->dragging(); }, {}});
        for (int i = 1; i <= 8; ++i)
            steps.append({at(from + (nearFoot - from) * i / 8), {}, {}});
        // The pointer held near the foot of the view keeps the page scrolling, and the hand waits
        // until the page reaches its bottom.
        steps.append({{}, [down] { return down->value() == down->maximum(); }, {}});
        // This step has only xdotoolThen, which moves the pointer onto the end zone where it now
        // is.
        steps.append({{}, {}, {}, endZoneCentre});
        steps.append({{}, [target] { return target->targeted(); }, {}});
        steps.append({{QStringLiteral("mouseup"), QStringLiteral("1")}, {}, {}});
        Hand hand;
        hand.run(steps);
        QTRY_VERIFY_WITH_TIMEOUT(hand.done(), 60000);
        QCOMPARE(hand.failure(), QString());

        // The list now has 101 cards, with the moved card last, and the short list is empty.
        QTRY_COMPARE(b.board().liveCards(b.column(1)).size(), 101);
        QCOMPARE(b.board().liveCards(b.column(1)).constLast().id, moving);
        QVERIFY(b.board().liveCards(b.column(0)).isEmpty());
    }

    void eachSheet()
    {
        // The test only takes pictures, so it is skipped unless screenshots are wanted.
        if (!testsupport::screenshotsWanted())
            QSKIP("pictures only");
        Board b;
        installLook(*qApp);
        b.store.addEntry(QStringLiteral("Ask the neighbours about the shared compost bin,\nand who empties it "
                                        "when it is full. Maybe a rota on the shed door?"));
        const QUuid fromNote = *b.tasks.taskFromNote(b.store.entries().first(), b.project);
        BoardHost host(b.store);
        host.resize(1150, 800);
        TasksView *view = showBoard(host, b.project);
        host.show();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        // A failed QVERIFY here returns from the lambda, not from the test. qWait(0) runs pending
        // events before the sheet is grabbed.
        const auto picture = [&](const QString &name) {
            QDialog *sheet = view->openSheet();
            QVERIFY(sheet);
            QVERIFY(QTest::qWaitForWindowExposed(sheet));
            QTest::qWait(0);
            testsupport::keepScreenshot(sheet->grab(), name);
        };

        // The last tool button of list 0 opens the new-task sheet.
        view->columnView(b.column(0))->findChildren<QToolButton *>().last()->click();
        picture(QStringLiteral("sheet-task-new"));
        static_cast<TaskEditor *>(view->openSheet())->cancelButton()->click();

        // The card menu's first action opens the editor on the card made from the note, and its
        // note toggle is clicked before the picture is taken.
        view->columnView(b.column(0))->openCardMenu(fromNote)->actions().first()->trigger();
        auto *editor = static_cast<TaskEditor *>(view->openSheet());
        editor->noteToggle()->click();
        picture(QStringLiteral("sheet-task-existing-note"));
        editor->titleField()->clear();
        {
            // The save runs while the store's file is blocked, and the picture taken after it is
            // named for the error.
            WriteBlocker blocker(b.store.url());
            editor->titleField()->setText(QStringLiteral("Ask about the compost bin"));
            editor->saveButton()->click();
        }
        picture(QStringLiteral("sheet-task-error"));
        editor->cancelButton()->click();
        b.tasks.addTaskColumn(b.project, QStringLiteral("x"), false); // a good save clears the error
        // Removes the list just added, so the list sheets that follow see the board's own lists.
        b.tasks.removeTaskColumn(b.project, b.board().columns.last().id, b.column(0));

        view->addListButton()->click();
        picture(QStringLiteral("sheet-list-new"));
        static_cast<TaskColumnEditor *>(view->openSheet())->cancelButton()->click();
        // The first action of a list's menu opens the list editor; the last action, used on list 1
        // below, opens the removal sheet.
        view->columnView(b.column(3))->openListMenu()->actions().first()->trigger();
        picture(QStringLiteral("sheet-list-existing"));
        static_cast<TaskColumnEditor *>(view->openSheet())->cancelButton()->click();
        view->columnView(b.column(1))->openListMenu()->actions().last()->trigger();
        picture(QStringLiteral("sheet-remove-list"));
        static_cast<RemoveTaskColumn *>(view->openSheet())->cancelButton()->click();
    }
};

QTEST_MAIN(TestBoardDrag)
#include "test_boarddrag_x11.moc"
