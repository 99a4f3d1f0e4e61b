// The board on a real X server, at the window's default size: the layout a
// person sees, and pictures of it for KESU_SCREENSHOT=/some/folder.
#include "boardhost.h"
#include "tasks/boardrules.h"
#include "tasks/taskcardsarea.h"
#include "tasks/taskcardview.h"
#include "tasks/taskcolumnview.h"

#include <QCheckBox>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace kesu;

namespace {

// Does nothing unless KESU_SCREENSHOT names a folder. The folder is created with any missing
// parents, and the picture is saved there as name plus ".png". A failed QVERIFY here returns only
// from keep, but the test is still marked failed.
void keep(const QPixmap &picture, const QString &name)
{
    const QByteArray folder = qgetenv("KESU_SCREENSHOT");
    if (folder.isEmpty())
        return;
    QVERIFY(QDir().mkpath(QString::fromLocal8Bit(folder)));
    QVERIFY(picture.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + name + QStringLiteral(".png")));
}

QPixmap screen()
{
    // Window 0 grabs the whole screen. A popup menu is its own top-level window and would be
    // missing from host.grab().
    return QGuiApplication::primaryScreen()->grabWindow(0);
}

} // namespace

class TestBoardLooks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { setReduceMotion(true); }

    void aBoardOfFourListsAndItsViews()
    {
        QTemporaryDir dir;
        Store store(dir.path());
        // Applies the app's look before any widget is made, so the pictures show the styled board.
        installLook(*qApp);
        const QUuid garden = *store.addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
        store.add(QStringLiteral("Ask the neighbours about the shared compost bin\nand who empties it"), Kind::idea);
        store.ensureTaskBoard(garden);
        const TaskBoard board = *store.taskBoard(garden);
        const auto column = [&](int i) { return board.columns.at(i).id; };
        store.addTask(garden, column(0), QStringLiteral("Order seeds for spring"),
                      QStringLiteral("Beans, peas and two kinds of lettuce. Check what is left in the shed first, "
                                     "then compare the catalogue prices with the shop in town."));
        store.addTask(garden, column(0), QStringLiteral("Fix the gate latch"));
        store.taskFromNote(store.entries().first(), garden);
        // Has an ampersand and tags in the title, so the pictures show how such a title is drawn
        // on a card.
        store.addTask(garden, column(1), QStringLiteral("R&D <b>x</b>: a trellis from old poles"),
                      QStringLiteral("Sketch first."));
        store.addTask(garden, column(3), QStringLiteral("Dig the new bed"));
        store.addTask(garden, column(3), QStringLiteral("Sharpen the spade"));
        store.editTaskColumn(garden, column(2), QStringLiteral("Someday"), false);
        // Nine more cards make the second list ten cards long, which makes it the tallest list and
        // the one that sets the board's height.
        for (int i = 0; i < 9; ++i)
            store.addTask(garden, column(1), QStringLiteral("Water the seedlings, round %1").arg(i + 1));

        BoardHost host(store);
        host.resize(1150, 800);
        host.selection.setText(uuidText(garden));
        host.showSection(QStringLiteral("Tasks"));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        TasksView *view = host.view();
        // Waits until the view has finished building from the store before any geometry is
        // measured.
        QTRY_VERIFY(!view->refreshPending());

        // Sideways: four lists of 250 with 16 between do not fit; the board
        // is as tall as its tallest list and the page scrolls down instead.
        QScrollArea *scroller = view->boardScroller();
        QTRY_VERIFY(scroller->horizontalScrollBar()->maximum() > 0);
        int tallest = 0;
        for (TaskColumnView *list : view->columnViews())
            tallest = qMax(tallest, list->height());
        // The scroller is at least 520 tall, or as tall as the tallest list if that is more. With
        // the vertical bar at maximum 0 and the view taller than the scroller, it is the page that
        // scrolls.
        QTRY_VERIFY(scroller->height() >= qMax(520, tallest));
        QVERIFY(scroller->verticalScrollBar()->maximum() == 0);
        QTRY_VERIFY(view->height() > scroller->height());
        // Cards stay inside their list and never overlap.
        for (TaskColumnView *list : view->columnViews()) {
            // Starting at -1 lets the first card sit at y 0. After that, each card must begin
            // strictly below the previous card's bottom edge.
            int bottom = -1;
            for (TaskCardView *card : list->cardsArea()->cardViews()) {
                QVERIFY(card->y() > bottom);
                bottom = card->geometry().bottom();
                // The card's bottom-right corner is mapped into its list's coordinates, where it
                // must fall inside the list.
                QVERIFY(list->rect().contains(card->mapTo(list, card->rect().bottomRight())));
            }
        }
        keep(host.grab(), QStringLiteral("board-four-lists"));

        // A card's menu, open over the board.
        TaskColumnView *first = view->columnViews().first();
        QMenu *menu = first->openCardMenu(first->cardsArea()->cardViews().first()->card().id);
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        // Lets pending paint events run so the menu is drawn before the screen is grabbed.
        QTest::qWait(0);
        // Cuts the host's screen area out of the full-screen grab, so the picture includes the
        // open menu.
        keep(screen().copy(host.geometry().adjusted(0, 0, 0, 0)), QStringLiteral("board-card-menu"));
        menu->close();

        // Archived cards.
        store.archiveTask(garden, first->cardsArea()->cardViews().last()->card().id, true);
        store.archiveTask(garden, view->columnViews().at(3)->cardsArea()->cardViews().first()->card().id, true);
        view->archivedToggle()->click();
        QTRY_VERIFY(view->archivedView()->isVisible());
        QTRY_COMPARE(view->archivedView()->findChildren<QPushButton *>().size(), 2);
        QTRY_VERIFY(view->archivedView()->findChildren<QPushButton *>().first()->isVisible());
        // With the archived view shown, the page is shorter than the window.
        QTRY_VERIFY(view->height() < host.height());
        keep(host.grab(), QStringLiteral("board-archived"));

        // No project chosen.
        host.selection.setText(QStringLiteral("all"));
        QTRY_VERIFY(view->noProjectView()->isVisible());
        keep(host.grab(), QStringLiteral("board-no-project"));
    }
};

QTEST_MAIN(TestBoardLooks)
#include "test_boardlooks_x11.moc"
