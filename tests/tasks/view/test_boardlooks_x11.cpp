// The board on a real X server, at the window's default size: the layout a
// person sees, and pictures of it for KESU_SCREENSHOT=/some/folder.
#include "boardhost.h"
#include "journal/taskboards.h"
#include "tasks/boardrules.h"
#include "tasks/view/boardscroller.h"
#include "tasks/view/taskcardsarea.h"
#include "tasks/view/taskcardview.h"
#include "tasks/view/taskcolumnview.h"
#include "testsupport/looks.h"
#include "ui/focushelpers.h"
#include "ui/look.h"

#include "testsupport/x11tools.h"
#include "ui/plainlabel.h"
#include "ui/symbolwidgets.h"
#include <QCheckBox>
#include <QComboBox>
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

QPixmap screen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0);
}

// Focuses `control` and tells what is wrong with its focus ring, if
// anything: the board's ring is there when `boardRing` and only then, and
// the middle of the control's top edge shows the ring colour laid once
// over what it shows without the focus. Two rings in one place lay it twice.
QString ringOf(QWidget *host, QWidget *control, bool boardRing)
{
    keepFocusInView(control); // as Tab brings it into view
    const auto edge = [host, control] {
        const QImage picture = host->grab(QRect(control->mapTo(host, QPoint()), control->size())).toImage();
        // The second row of the ring's two, clear of a one-pixel border drawn without the focus.
        const int dpr = int(picture.devicePixelRatio());
        return picture.pixelColor(picture.width() / 2, 2 * dpr - 1);
    };
    const QColor under = edge();
    control->setFocus(Qt::TabFocusReason);
    if (!QTest::qWaitFor([control] { return control->hasFocus(); }))
        return QStringLiteral("no focus");
    const QList<QWidget *> rings = control->findChildren<QWidget *>(QStringLiteral("focusRing"));
    if (rings.size() != (boardRing ? 1 : 0))
        return QStringLiteral("%1 rings of the board's").arg(rings.size());
    if (boardRing && (!rings.first()->isVisible() || rings.first()->geometry() != control->rect()))
        return QStringLiteral("the board's ring is not over the control");
    const QColor ring = Palette::focusRing();
    const QColor shown = edge();
    const auto laidOnce = [&ring](double r, double u) { return ring.alphaF() * r + (1 - ring.alphaF()) * u; };
    const bool once = qAbs(shown.redF() - laidOnce(ring.redF(), under.redF())) < 0.015 &&
                      qAbs(shown.greenF() - laidOnce(ring.greenF(), under.greenF())) < 0.015 &&
                      qAbs(shown.blueF() - laidOnce(ring.blueF(), under.blueF())) < 0.015;
    if (!once)
        return QStringLiteral("edge %1 over %2 is not the ring laid once").arg(shown.name(), under.name());
    return {};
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
        TaskBoards tasks(store);
        installLook(*qApp);
        const QUuid garden = *store.addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
        store.add(QStringLiteral("Ask the neighbours about the shared compost bin\nand who empties it"), Kind::idea);
        tasks.ensureTaskBoard(garden);
        const TaskBoard board = *tasks.taskBoard(garden);
        const auto column = [&](int i) { return board.columns.at(i).id; };
        tasks.addTask(garden, column(0), QStringLiteral("Order seeds for spring"),
                      QStringLiteral("Beans, peas and two kinds of lettuce. Check what is left in the shed first, "
                                     "then compare the catalogue prices with the shop in town."));
        tasks.addTask(garden, column(0), QStringLiteral("Fix the gate latch"));
        tasks.taskFromNote(store.entries().first(), garden);
        tasks.addTask(garden, column(1), QStringLiteral("R&D <b>x</b>: a trellis from old poles"),
                      QStringLiteral("Sketch first."));
        tasks.addTask(garden, column(3), QStringLiteral("Dig the new bed"));
        tasks.addTask(garden, column(3), QStringLiteral("Sharpen the spade"));
        tasks.editTaskColumn(garden, column(2), QStringLiteral("Someday"), false);
        for (int i = 0; i < 9; ++i)
            tasks.addTask(garden, column(1), QStringLiteral("Water the seedlings, round %1").arg(i + 1));

        BoardHost host(store);
        host.resize(1150, 800);
        host.selection.setText(uuidText(garden));
        host.showSection(QStringLiteral("Tasks"));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        TasksView *view = host.view();
        QTRY_VERIFY(!view->refreshPending());

        // Sideways: four lists of 250 with 16 between do not fit; the board
        // is as tall as its tallest list and the page scrolls down instead.
        QScrollArea *scroller = view->boardScroller();
        QTRY_VERIFY(scroller->horizontalScrollBar()->maximum() > 0);
        int tallest = 0;
        for (TaskColumnView *list : view->columnViews())
            tallest = qMax(tallest, list->height());
        QTRY_VERIFY(scroller->height() >= qMax(520, tallest));
        QVERIFY(scroller->verticalScrollBar()->maximum() == 0);
        QTRY_VERIFY(view->height() > scroller->height());
        // Cards stay inside their list and never overlap.
        for (TaskColumnView *list : view->columnViews()) {
            int bottom = -1;
            for (TaskCardView *card : list->cardsArea()->cardViews()) {
                QVERIFY(card->y() > bottom);
                bottom = card->geometry().bottom();
                QVERIFY(list->rect().contains(card->mapTo(list, card->rect().bottomRight())));
            }
        }
        testsupport::keepScreenshot(host.grab(), QStringLiteral("board-four-lists"));

        // Each control that takes the keyboard focus shows it with one ring:
        // the shared button looks draw their own, the board rings the picker
        // and the check box, which the style frames only after a Tab key
        // press. The card shows an outline.
        TaskColumnView *second = view->columnViews().at(1);
        host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        const QList<QWidget *> ringed{second->addButton(), second->menuButton(), view->addListButton(), view->picker(),
                                      view->archivedToggle()};
        // The project picker wears the ring every list field wears, not a second one of the board's.
        const QList<QWidget *> boardRinged{view->archivedToggle()};
        for (QWidget *control : ringed) {
            QCOMPARE(ringOf(&host, control, boardRinged.contains(control)), QString());
            testsupport::keepScreenshot(host.grab(), QStringLiteral("board-focus-%1").arg(ringed.indexOf(control)));
        }
        QVERIFY(!second->addButton()->findChild<QWidget *>(QStringLiteral("focusRing")));
        second->cardsArea()->cardViews().first()->setFocus(Qt::TabFocusReason);
        QVERIFY(!view->archivedToggle()->findChild<QWidget *>(QStringLiteral("focusRing")));
        testsupport::keepScreenshot(host.grab(), QStringLiteral("board-focus-card"));

        // A card's menu, open over the board.
        TaskColumnView *first = view->columnViews().first();
        QMenu *menu = first->openCardMenu(first->cardsArea()->cardViews().first()->card().id);
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QTest::qWait(0);
        testsupport::keepScreenshot(screen().copy(host.geometry().adjusted(0, 0, 0, 0)), QStringLiteral("board-card-menu"));
        menu->close();

        // Archived cards.
        tasks.archiveTask(garden, first->cardsArea()->cardViews().last()->card().id, true);
        tasks.archiveTask(garden, view->columnViews().at(3)->cardsArea()->cardViews().first()->card().id, true);
        view->archivedToggle()->click();
        QTRY_VERIFY(view->archivedView()->isVisible());
        QTRY_COMPARE(view->archivedView()->findChildren<QPushButton *>().size(), 2);
        QTRY_VERIFY(view->archivedView()->findChildren<QPushButton *>().first()->isVisible());
        // "Restore" has the one ring of its look.
        QCOMPARE(ringOf(&host, view->archivedView()->findChildren<QPushButton *>().first(), false), QString());
        QTRY_VERIFY(view->height() < host.height());
        testsupport::keepScreenshot(host.grab(), QStringLiteral("board-archived"));

        // No project chosen.
        host.selection.setText(QStringLiteral("all"));
        QTRY_VERIFY(view->noProjectView()->isVisible());
        testsupport::keepScreenshot(host.grab(), QStringLiteral("board-no-project"));
    }

    // A list of a hundred cards at small, default and large window sizes:
    // the sideways bar is in sight at the top, in the middle and at the foot
    // of the page; the last list scrolls fully into view; every header is
    // one height, so the cards of all lists start on one line.
    void aLongListAtEachSize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("sideways"); // the four lists do not fit
        QTest::newRow("720x540") << QSize(720, 540) << true;
        QTest::newRow("1150x800") << QSize(1150, 800) << true;
        QTest::newRow("1440x900") << QSize(1440, 900) << false;
    }

    void aLongListAtEachSize()
    {
        QFETCH(QSize, size);
        QFETCH(bool, sideways);
        QTemporaryDir dir;
        Store store(dir.path());
        TaskBoards tasks(store);
        installLook(*qApp);
        const QUuid garden = *store.addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
        tasks.ensureTaskBoard(garden);
        const TaskBoard board = *tasks.taskBoard(garden);
        const auto column = [&](int i) { return board.columns.at(i).id; };
        for (int i = 0; i < 100; ++i)
            tasks.addTask(garden, column(1), QStringLiteral("Water the seedlings, round %1").arg(i + 1));
        tasks.addTask(garden, column(0), QStringLiteral("Order seeds for spring"));
        tasks.addTask(garden, column(2), QStringLiteral("Build a trellis"));
        tasks.addTask(garden, column(3), QStringLiteral("Dig the new bed"));
        tasks.editTaskColumn(garden, column(2), QStringLiteral("Later"), false);

        BoardHost host(store);
        host.resize(size);
        host.selection.setText(uuidText(garden));
        host.showSection(QStringLiteral("Tasks"));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        TasksView *view = host.view();
        QTRY_VERIFY(!view->refreshPending());
        auto *page = host.findChild<QScrollArea *>();
        QWidget *seen = page->viewport();
        BoardScroller *scroller = view->boardScroller();
        QScrollBar *own = scroller->horizontalScrollBar();
        QScrollBar *pinned = scroller->pinnedBar();
        const auto globalRect = [](QWidget *w) { return QRect(w->mapToGlobal(QPoint()), w->size()); };
        const auto inSight = [&](QWidget *w) { return globalRect(seen).contains(globalRect(w)); };
        QTRY_VERIFY(page->verticalScrollBar()->maximum() > 5000);
        const QString name = QStringLiteral("board-long-%1x%2").arg(size.width()).arg(size.height());

        // One header height; the first cards side by side on one line.
        const QList<TaskColumnView *> lists = view->columnViews();
        for (TaskColumnView *list : lists) {
            QCOMPARE(list->header()->height(), lists.first()->header()->height());
            QVERIFY(list->header()->height() >= list->headerHeightNeeded());
            const QWidget *first = list->cardsArea()->cardViews().first();
            QCOMPARE(first->mapTo(view, QPoint()).y(),
                     lists.first()->cardsArea()->cardViews().first()->mapTo(view, QPoint()).y());
        }

        // At the top of the page the bar stands at the foot of the view.
        QCOMPARE(own->maximum() > 0, sideways);
        QTRY_COMPARE(pinned->isVisible(), sideways);
        testsupport::keepScreenshot(host.grab(), name + QStringLiteral("-top"));
        if (!sideways)
            return;
        QVERIFY(inSight(pinned));
        QVERIFY(globalRect(seen).bottom() - globalRect(pinned).bottom() <= 1);
        QVERIFY(!inSight(own));

        // Moving it moves the board, to the last list's count and menu.
        TaskColumnView *last = lists.last();
        QVERIFY(!inSight(last->menuButton()));
        pinned->setValue(pinned->maximum());
        QCOMPARE(own->value(), own->maximum());
        QCOMPARE(last->countLabel()->text(), QStringLiteral("1"));
        for (QWidget *w : {static_cast<QWidget *>(last->menuButton()), static_cast<QWidget *>(last->countLabel()),
                           static_cast<QWidget *>(last->titleLabel())}) {
            QVERIFY(inSight(w));
            QVERIFY(globalRect(scroller->viewport()).contains(globalRect(w)));
        }
        testsupport::keepScreenshot(host.grab(), name + QStringLiteral("-end"));

        // Halfway down it is still at the foot of the view.
        page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum() / 2);
        QTRY_VERIFY(globalRect(seen).bottom() - globalRect(pinned).bottom() <= 1);
        QVERIFY(pinned->isVisible());
        testsupport::keepScreenshot(host.grab(), name + QStringLiteral("-middle"));

        // At the foot of the page the board's own bar shows, and only it.
        page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
        QTRY_VERIFY(!pinned->isVisible());
        QVERIFY(inSight(own));
        QCOMPARE(own->value(), own->maximum());
        testsupport::keepScreenshot(host.grab(), name + QStringLiteral("-bottom"));
    }

    // A real wheel over the board: Shift with it, or tilted sideways, moves
    // the board and leaves the page; turned plainly it moves the page.
    void aRealWheelOverTheBoard()
    {
        QTemporaryDir dir;
        Store store(dir.path());
        TaskBoards tasks(store);
        installLook(*qApp);
        const QUuid garden = *store.addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
        tasks.ensureTaskBoard(garden);
        const QUuid first = tasks.taskBoard(garden)->columns.first().id;
        for (int i = 0; i < 30; ++i)
            tasks.addTask(garden, first, QStringLiteral("Card %1").arg(i + 1));
        BoardHost host(store);
        host.resize(1150, 800);
        host.move(0, 0);
        host.selection.setText(uuidText(garden));
        host.showSection(QStringLiteral("Tasks"));
        host.show();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        TasksView *view = host.view();
        QTRY_VERIFY(!view->refreshPending());
        QScrollBar *sideways = view->boardScroller()->horizontalScrollBar();
        QScrollBar *down = host.findChild<QScrollArea *>()->verticalScrollBar();
        QTRY_VERIFY(sideways->maximum() > 0 && down->maximum() > 0);
        QWidget *card = view->columnView(first)->cardsArea()->cardViews().at(1);
        const QPoint over = card->mapToGlobal(card->rect().center());
        using testsupport::xdotool;
        xdotool({QStringLiteral("mousemove"), QString::number(over.x()), QString::number(over.y())});

        xdotool({QStringLiteral("keydown"), QStringLiteral("shift"), QStringLiteral("click"), QStringLiteral("5"),
                 QStringLiteral("keyup"), QStringLiteral("shift")});
        QTRY_VERIFY(sideways->value() > 0);
        QCOMPARE(down->value(), 0);
        const int shifted = sideways->value();

        xdotool({QStringLiteral("click"), QStringLiteral("7")}); // tilted right
        QTRY_VERIFY(sideways->value() > shifted);
        QCOMPARE(down->value(), 0);
        const int tilted = sideways->value();

        xdotool({QStringLiteral("click"), QStringLiteral("5")});
        QTRY_VERIFY(down->value() > 0);
        QCOMPARE(sideways->value(), tilted);
    }
};

QTEST_MAIN(TestBoardLooks)
#include "test_boardlooks_x11.moc"
