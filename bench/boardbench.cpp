// Times the task board at its largest expected size: 20 lists of 500 cards in
// a journal of 10,000 entries, offscreen at the window's default size.
// Prints the first build and paint, one "Move to" with its save (median of
// 10) and the board's redraw after it, and the same for a dropped card.
// Run a Release build: QT_QPA_PLATFORM=offscreen ./build/bench/kesu_board_bench
#include "../tests/tasks/view/boardhost.h"
#include "journal/journalcoding.h"
#include "journal/taskboards.h"
#include "tasks/taskdrag.h"
#include "tasks/view/taskcardsarea.h"
#include "tasks/view/taskcardview.h"
#include "tasks/view/taskcolumnview.h"

#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace kesu;

namespace {

// Builds the benchmark's journal: 10,000 entries, all in one project, and that project's board of
// 20 lists with 500 cards each. The project's id goes out through the pointer so that main can
// select the board and move cards on it.
QByteArray journalWithBoard(QUuid *projectID)
{
    Journal j;
    Project project;
    project.id = QUuid::createUuid();
    project.name = QStringLiteral("Garden");
    j.projects.append(project);
    *projectID = project.id;
    for (int i = 0; i < 10000; ++i) {
        Entry e;
        e.id = QUuid::createUuid();
        e.text = QStringLiteral("Thought number %1 about something worth keeping for later.").arg(i);
        e.date = 700000000.0 + i * 37.25;
        e.projectID = project.id;
        j.entries.append(e);
    }
    TaskBoard board;
    board.id = QUuid::createUuid();
    board.projectID = project.id;
    for (int c = 0; c < 20; ++c)
        board.columns.append({QUuid::createUuid(), QStringLiteral("List %1").arg(c + 1), c == 19});
    for (int c = 0; c < 20; ++c) {
        for (int i = 0; i < 500; ++i) {
            TaskCard card;
            card.id = QUuid::createUuid();
            // Every third card (i = 0, 3, 6, …) gets the long title, and every even card gets
            // details repeated 1 + i % 3 times. For example, card 4 repeats the sentence twice, so
            // the cards differ in height.
            card.title = QStringLiteral("Task %1 of list %2: %3")
                             .arg(i)
                             .arg(c + 1)
                             .arg(i % 3 == 0 ? QStringLiteral("a longer title that wraps onto a second line")
                                             : QStringLiteral("short"));
            if (i % 2 == 0)
                card.details = QStringLiteral("Details for this card, long enough to wrap over two lines of "
                                              "the card's width. ")
                                   .repeated(1 + i % 3);
            if (i % 5 == 0)
                card.sourceEntryID = j.entries.at((c * 500 + i) % j.entries.size()).id;
            card.columnID = board.columns.at(c).id;
            card.order = i;
            if (c == 19)
                card.completedAt = 700000000.0;
            board.cards.append(card);
        }
    }
    j.boards = QList<TaskBoard>{board};
    QString error;
    return *encodeJournal(j, &error);
}

// Uses nanoseconds, so figures under a millisecond keep their fraction.
double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

// Lets the last change's motion end before the next one is timed, as a
// person's next move would.
void settleMotion()
{
    // Keeps the event loop turning, in slices of at most 20 ms, for 600 ms of wall time so that
    // timers and deferred work from the last change run before the next timing starts.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 600)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    installLook(app);
    QTemporaryDir dir;
    QUuid projectID;
    {
        QFile f(dir.filePath(QStringLiteral("entries.json")));
        if (!f.open(QIODevice::WriteOnly) || f.write(journalWithBoard(&projectID)) < 0)
            return 1;
    }
    Store store(dir.path());
    BoardHost host(store);
    host.resize(1150, 800);
    host.selection.setText(uuidText(projectID));

    // The first figure spans the section switch, showing the window, one pass of events and a
    // grab, which forces a full paint of the board.
    QElapsedTimer t;
    t.start();
    host.showSection(QStringLiteral("Tasks"));
    host.show();
    QCoreApplication::processEvents();
    host.grab();
    std::printf("first build and paint (10,000 cards): %8.1f ms\n", ms(t));

    TasksView *view = host.view();
    QList<double> moves;
    QList<double> redraws;
    // Round i moves card i*7 of list i+1 to list i+2. For example, round 3 moves card 21 of list 4
    // to list 5; the largest index, 63, stays well inside 500 cards.
    for (int i = 0; i < 10; ++i) {
        TaskColumnView *from = view->columnViews().at(i);
        const QUuid card = from->cardsArea()->cardViews().at(i * 7)->card().id;
        const QUuid to = view->columnViews().at(i + 1)->column().id;
        t.restart();
        from->moveTo(card, to);
        moves.append(ms(t));
        t.restart();
        // The redraw counts until the view has no refresh pending, and then a grab to paint the
        // result.
        while (view->refreshPending())
            QCoreApplication::processEvents();
        host.grab();
        redraws.append(ms(t));
        // Each distinct exit code (2 to 5) marks a different check that failed.
        if (!view->columnView(to)->cardView(card))
            return 2;
        settleMotion();
    }
    // A card dropped on a card of another list: from the drop event to the
    // saved file, then the board redrawn.
    QList<double> drops;
    QList<double> dropRedraws;
    bool saved = false;
    // Set by the store's signal and cleared before each drop, so the wait below ends on that
    // drop's save.
    QObject::connect(&store, &Store::boardsChanged, [&saved] { saved = true; });
    for (int i = 0; i < 10; ++i) {
        // Round i drags card i*11 of list i+6 onto card i*13 of list i+7. At i = 9 that is card 99
        // of list 15 onto card 117 of list 16.
        TaskColumnView *from = view->columnViews().at(i + 5);
        TaskColumnView *to = view->columnViews().at(i + 6);
        const QUuid card = from->cardsArea()->cardViews().at(i * 11)->card().id;
        TaskCardView *onto = to->cardsArea()->cardViews().at(i * 13);
        QMimeData data;
        data.setData(TaskDragPayload::type, TaskDragPayload::bytes(card));
        QDragEnterEvent enter(onto->rect().center(), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(onto, &enter);
        // The drag hovered a while before the drop: its highlight is drawn.
        settleMotion();
        QDropEvent drop(onto->rect().center(), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        saved = false;
        t.restart();
        QApplication::sendEvent(onto, &drop);
        if (!drop.isAccepted())
            return 4;
        // Events are processed until the save is signalled, giving up after 5 s.
        while (!saved && t.elapsed() < 5000)
            QCoreApplication::processEvents();
        if (!saved) {
            std::printf("no move: card %d in list %d, drop on %d\n", i * 11, i + 5, i * 13);
            return 5;
        }
        drops.append(ms(t));
        t.restart();
        while (view->refreshPending())
            QCoreApplication::processEvents();
        host.grab();
        dropRedraws.append(ms(t));
        if (!to->cardView(card))
            return 3;
        settleMotion();
    }
    std::sort(drops.begin(), drops.end());
    std::sort(dropRedraws.begin(), dropRedraws.end());

    // The store's own share: the same move without the board.
    QList<double> storeMoves;
    // The board is read once, so row i of the snapshot's 13th list names a different card on each
    // pass, even as the cards leave that list.
    const TaskBoard board = *TaskBoards(store).taskBoard(projectID);
    for (int i = 0; i < 10; ++i) {
        const QUuid card = board.liveCards(board.columns.at(12).id).at(i).id;
        t.restart();
        TaskBoards(store).moveTask(projectID, card, board.columns.at(13).id);
        storeMoves.append(ms(t));
    }
    std::sort(storeMoves.begin(), storeMoves.end());
    // With exactly 10 samples, the median is the mean of the 5th and 6th sorted values. For 1
    // through 10 that is (5 + 6) / 2 = 5.5.
    std::printf("store move and save alone, median:      %8.1f ms\n", (storeMoves[4] + storeMoves[5]) / 2);
    std::sort(moves.begin(), moves.end());
    std::sort(redraws.begin(), redraws.end());
    // After sorting, the last value is the slowest run.
    std::printf("\"Move to\" and save, median of 10:     %8.1f ms (max %.1f)\n", (moves[4] + moves[5]) / 2,
                moves.last());
    std::printf("board redrawn after it, median of 10:  %8.1f ms (max %.1f)\n", (redraws[4] + redraws[5]) / 2,
                redraws.last());
    std::printf("drop to saved file, median of 10:       %8.1f ms (max %.1f)\n", (drops[4] + drops[5]) / 2,
                drops.last());
    std::printf("board redrawn after a drop, median:     %8.1f ms (max %.1f)\n", (dropRedraws[4] + dropRedraws[5]) / 2,
                dropRedraws.last());
    return 0;
}
