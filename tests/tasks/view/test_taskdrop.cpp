// Dropping cards on cards, list ends and lists, with drag events sent as the
// platform sends them: what is accepted, what moves where, what is drawn
// while a drag hovers, and that a move never runs inside its drop event.
#include "boardfixture.h"
#include "tasks/boardrules.h"
#include "tasks/taskdrag.h"
#include "tasks/view/dragedgescroll.h"

#include <QApplication>
#include <QMimeData>
#include <QScrollBar>
#include <QtTest>

using namespace kesu;

namespace {

enum class Target { card, endZone, list };

// Sends one drag over a widget and, when asked, drops it there; answers
// whether the widget took the enter and the drop.
struct DragResult
{
    bool entered = false;
    bool dropped = false;
};

DragResult dragOver(QWidget *widget, const QMimeData *data, bool drop)
{
    const QPoint at = widget->rect().center();
    DragResult result;
    QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    result.entered = enter.isAccepted();
    QDragMoveEvent move(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    if (drop) {
        QDropEvent dropEvent(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &dropEvent);
        result.dropped = dropEvent.isAccepted();
    } else {
        QDragLeaveEvent leave;
        QApplication::sendEvent(widget, &leave);
    }
    return result;
}

std::unique_ptr<QMimeData> payload(const QByteArray &bytes)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(TaskDragPayload::type, bytes);
    return data;
}

QWidget *targetWidget(TasksView *view, const QUuid &column, Target target, const QUuid &card)
{
    TaskColumnView *list = view->columnView(column);
    switch (target) {
    case Target::card:
        return list->cardView(card);
    case Target::endZone:
        return list->cardsArea()->endZone();
    case Target::list:
        return list;
    }
    return nullptr;
}

// A drag over the board's viewport as the platform sends it: the widget
// that takes drops under the pointer gets an enter when the pointer reaches
// it, the one it left a leave, then the move.
struct BoardDrag
{
    QAbstractScrollArea *area;
    const QMimeData *data;
    QPointer<QWidget> current;

    void moveTo(const QPoint &at)
    {
        QWidget *viewport = area->viewport();
        QWidget *target = viewport->childAt(at);
        while (target && !target->acceptDrops())
            target = target->parentWidget();
        if (!target)
            target = viewport;
        const QPoint local = target->mapFrom(viewport, at);
        if (target != current) {
            leave();
            current = target;
            QDragEnterEvent enter(local, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &enter);
        }
        QDragMoveEvent move(local, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
    }
    void leave()
    {
        if (!current)
            return;
        QDragLeaveEvent leave;
        QApplication::sendEvent(current, &leave);
        current = nullptr;
    }
};

} // namespace

Q_DECLARE_METATYPE(Target)

class TestTaskDrop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { setReduceMotion(true); }

    void refusedTextsNeitherLiftNorSave_data()
    {
        QTest::addColumn<QStringList>("texts");
        const QString p = QStringLiteral("kesu-task:");
        QTest::newRow("prefix alone") << QStringList{p};
        QTest::newRow("line break") << QStringList{QStringLiteral("ID\n")};
        QTest::newRow("braces") << QStringList{QStringLiteral("{ID}")};
        QTest::newRow("trailing x") << QStringList{QStringLiteral("IDx")};
        QTest::newRow("another prefix") << QStringList{QStringLiteral("kesu-card:ID")};
        QTest::newRow("no text") << QStringList{};
    }

    void refusedTextsNeitherLiftNorSave()
    {
        QFETCH(QStringList, texts);
        Board b;
        const QUuid a = b.add(0, QStringLiteral("a"));
        for (QString &text : texts) {
            text.replace(QLatin1String("ID"), uuidText(a));
            if (!text.startsWith(QLatin1String("kesu-")))
                text.prepend(QStringLiteral("kesu-task:"));
        }
        BoardHost host(b.store);
        TasksView *view = showBoard(host, b.project);
        const QByteArray before = b.file();
        QVERIFY(!view->columnView(b.column(1))->move(texts, std::nullopt));
        QVERIFY(!view->liftedCard());
        QCOMPARE(b.file(), before);
    }

    void aLowerCaseIdMoves()
    {
        Board b;
        const QUuid a = b.add(0, QStringLiteral("a"));
        BoardHost host(b.store);
        TasksView *view = showBoard(host, b.project);
        QVERIFY(
            view->columnView(b.column(1))->move({QStringLiteral("kesu-task:") + uuidText(a).toLower()}, std::nullopt));
        QCOMPARE(b.card(a).columnID, b.column(1));
        QCOMPARE(view->liftedCard(), std::optional(a));
        QCOMPARE(view->liftedDestination(), std::optional(b.column(1)));
    }

    void aCardDroppedOnItselfStaysUnsaved()
    {
        Board b;
        const QUuid a = b.add(0, QStringLiteral("a"));
        b.add(0, QStringLiteral("b"));
        BoardHost host(b.store);
        TasksView *view = showBoard(host, b.project);
        const QByteArray before = b.file();
        const auto data = payload(TaskDragPayload::bytes(a));
        const DragResult result = dragOver(view->columnView(b.column(0))->cardView(a), data.get(), true);
        QVERIFY(result.dropped);
        QVERIFY(view->columnView(b.column(0))->move({QString::fromUtf8(TaskDragPayload::bytes(a))}, a));
        // Not in that list: false, and still nothing.
        QVERIFY(!view->columnView(b.column(1))->move({QString::fromUtf8(TaskDragPayload::bytes(a))}, a));
        QTest::qWait(0);
        settle(view);
        QVERIFY(!view->liftedCard());
        QCOMPARE(b.file(), before);
    }

    void drops_data()
    {
        QTest::addColumn<int>("card"); // index among a, b, c in the first list, or x (3) in the third
        QTest::addColumn<int>("list"); // receiving list
        QTest::addColumn<Target>("target");
        QTest::addColumn<int>("onCard"); // the card dropped on, for Target::card
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("receiving");
        const QString a = QStringLiteral("a"), b = QStringLiteral("b"), c = QStringLiteral("c"),
                      x = QStringLiteral("x");
        QTest::newRow("on the card below") << 0 << 0 << Target::card << 1 << QStringList{a, b, c} << QStringList{};
        QTest::newRow("on the card above") << 2 << 0 << Target::card << 1 << QStringList{a, c, b} << QStringList{};
        QTest::newRow("on a card of another list")
            << 1 << 2 << Target::card << 3 << QStringList{a, c} << QStringList{b, x};
        QTest::newRow("on its own end zone")
            << 0 << 0 << Target::endZone << -1 << QStringList{b, c, a} << QStringList{};
        QTest::newRow("on its own list") << 0 << 0 << Target::list << -1 << QStringList{b, c, a} << QStringList{};
        QTest::newRow("on another list's end")
            << 0 << 2 << Target::endZone << -1 << QStringList{b, c} << QStringList{x, a};
        QTest::newRow("into the done list")
            << 2 << 3 << Target::list << -1 << QStringList{a, b} << QStringList{QStringLiteral("done"), c};
        QTest::newRow("out of the done list")
            << 4 << 0 << Target::card << 0 << QStringList{QStringLiteral("done"), a, b, c} << QStringList{};
    }

    void drops()
    {
        QFETCH(int, card);
        QFETCH(int, list);
        QFETCH(Target, target);
        QFETCH(int, onCard);
        QFETCH(QStringList, first);
        QFETCH(QStringList, receiving);
        Board b;
        const QList<QUuid> ids{b.add(0, QStringLiteral("a")), b.add(0, QStringLiteral("b")),
                               b.add(0, QStringLiteral("c")), b.add(2, QStringLiteral("x")),
                               b.add(3, QStringLiteral("done"))};
        const double doneAt = *b.card(ids[4]).completedAt;
        const TaskCard moving = b.card(ids.at(card));
        BoardHost host(b.store);
        TasksView *view = showBoard(host, b.project);
        const QByteArray before = b.file();
        const auto data = payload(TaskDragPayload::bytes(ids.at(card)));
        QWidget *widget = targetWidget(view, b.column(list), target, onCard < 0 ? QUuid() : ids.at(onCard));
        QVERIFY(widget);
        QVERIFY(dragOver(widget, data.get(), true).dropped);
        // The move waits until the drop event has returned.
        QCOMPARE(b.file(), before);
        QTRY_VERIFY(b.file() != before);
        settle(view);
        QCOMPARE(titles(b.board().liveCards(b.column(0))), first);
        QCOMPARE(shownTitles(view->columnView(b.column(0))), first);
        if (list != 0)
            QCOMPARE(titles(b.board().liveCards(b.column(list))), receiving);
        // Every touched list is numbered 0, 1, 2 … without gaps.
        for (const int l : {0, list}) {
            const QList<TaskCard> cards = b.board().liveCards(b.column(l));
            for (qsizetype i = 0; i < cards.size(); ++i)
                QCOMPARE(cards.at(i).order, qint64(i));
        }
        const TaskCard moved = b.card(ids.at(card));
        QVERIFY(moved.updatedAt >= moving.updatedAt);
        if (list == 3)
            QVERIFY(moved.completedAt);
        else
            QVERIFY(!moved.completedAt);
        if (card == 4 && list == 3)
            QCOMPARE(*moved.completedAt, doneAt);
        QCOMPARE(view->liftedCard(), std::optional(ids.at(card)));
        QCOMPARE(view->liftedDestination(), std::optional(b.column(list)));
    }

    void aCardKeepsItsCompletionWhenDroppedWithinTheDoneList()
    {
        Board b;
        const QUuid one = b.add(3, QStringLiteral("one"));
        const QUuid two = b.add(3, QStringLiteral("two"));
        const double at = *b.card(one).completedAt;
        BoardHost host(b.store);
        TasksView *view = showBoard(host, b.project);
        QVERIFY(view->columnView(b.column(3))->move({QString::fromUtf8(TaskDragPayload::bytes(one))}, std::nullopt));
        QCOMPARE(*b.card(one).completedAt, at);
        QCOMPARE(titles(b.board().liveCards(b.column(3))), (QStringList{QStringLiteral("two"), QStringLiteral("one")}));
        Q_UNUSED(two);
    }

    void whatADragShowsWhileItHovers_data()
    {
        QTest::addColumn<Target>("target");
        QTest::newRow("card") << Target::card;
        QTest::newRow("end zone") << Target::endZone;
        QTest::newRow("list") << Target::list;
    }

    void whatADragShowsWhileItHovers()
    {
        QFETCH(Target, target);
        Board b;
        const QUuid a = b.add(0, QStringLiteral("a"));
        const QUuid other = b.add(1, QStringLiteral("b"));
        BoardHost host(b.store);
        TasksView *view = showBoard(host, b.project);
        TaskColumnView *list = view->columnView(b.column(1));
        QWidget *widget = targetWidget(view, b.column(1), target, other);
        const QByteArray before = b.file();

        // Plain text, even with our words in it: refused, nothing drawn.
        QMimeData text;
        text.setText(QString::fromUtf8(TaskDragPayload::bytes(a)));
        QDragEnterEvent plain(widget->rect().center(), Qt::MoveAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &plain);
        QVERIFY(!plain.isAccepted());
        QVERIFY(!list->targeted());
        QCOMPARE(list->cardsArea()->dropBefore(), std::nullopt);
        QDropEvent plainDrop(widget->rect().center(), Qt::MoveAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &plainDrop);
        QVERIFY(!plainDrop.isAccepted());

        // The card type: highlight, and the indicator over a card only.
        const auto data = payload(TaskDragPayload::bytes(a));
        QDragEnterEvent enter(widget->rect().center(), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &enter);
        QVERIFY(enter.isAccepted());
        QCOMPARE(enter.dropAction(), Qt::MoveAction);
        QVERIFY(list->targeted());
        QCOMPARE(list->cardsArea()->dropBefore(),
                 target == Target::card ? std::optional(other) : std::optional<QUuid>());
        QDragLeaveEvent leave;
        QApplication::sendEvent(widget, &leave);
        QVERIFY(!list->targeted());
        QCOMPARE(list->cardsArea()->dropBefore(), std::nullopt);

        // The type without the prefix: accepted, and then nothing happens.
        const auto stranger = payload("someone-else:" + uuidText(a).toUtf8());
        QVERIFY(dragOver(widget, stranger.get(), true).dropped);
        QVERIFY(!list->targeted());
        QCOMPARE(list->cardsArea()->dropBefore(), std::nullopt);
        QTest::qWait(0);
        settle(view);
        QCOMPARE(b.file(), before);
        QVERIFY(!view->liftedCard());
    }

    void theIndicatorFollowsTheDrag()
    {
        Board b;
        const QUuid one = b.add(0, QStringLiteral("one"));
        const QUuid two = b.add(0, QStringLiteral("two"));
        const QUuid moving = b.add(1, QStringLiteral("moving"));
        BoardHost host(b.store);
        TasksView *view = showBoard(host, b.project);
        TaskColumnView *list = view->columnView(b.column(0));
        const auto data = payload(TaskDragPayload::bytes(moving));
        const auto send = [&](QWidget *w, QEvent::Type type) {
            if (type == QEvent::DragEnter) {
                QDragEnterEvent e(w->rect().center(), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(w, &e);
            } else {
                QDragLeaveEvent e;
                QApplication::sendEvent(w, &e);
            }
        };
        send(list->cardView(one), QEvent::DragEnter);
        QCOMPARE(list->cardsArea()->dropBefore(), std::optional(one));
        // On to the next card, as the platform tells it: leave, then enter.
        send(list->cardView(one), QEvent::DragLeave);
        send(list->cardView(two), QEvent::DragEnter);
        QCOMPARE(list->cardsArea()->dropBefore(), std::optional(two));
        QVERIFY(list->targeted());
        // Its bar lies in the gap above the hovered card.
        QTRY_COMPARE(list->cardsArea()->indicatorOpacity(), 1.0);
        // Dropped: gone.
        QDropEvent drop(list->cardView(two)->rect().center(), Qt::MoveAction, data.get(), Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(list->cardView(two), &drop);
        QCOMPARE(list->cardsArea()->dropBefore(), std::nullopt);
        QTRY_COMPARE(list->cardsArea()->indicatorOpacity(), 0.0);
        QTRY_COMPARE(titles(b.board().liveCards(b.column(0))),
                     (QStringList{QStringLiteral("one"), QStringLiteral("moving"), QStringLiteral("two")}));
    }

    // A drag lingering near the board's side scrolls it, back and forth, and
    // stops once the pointer moves inwards or leaves; other drags never do.
    void nearingTheSideScrollsTheBoard()
    {
        Board b;
        for (int i = 0; i < 12; ++i)
            b.tasks.addTaskColumn(b.project, QStringLiteral("List %1").arg(i), false);
        const QUuid card = b.add(0, QStringLiteral("Seed the beds"));
        BoardHost host(b.store);
        host.resize(1150, 800);
        host.show();
        TasksView *view = showBoard(host, b.project);
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QScrollArea *area = view->boardScroller();
        QScrollBar *bar = area->horizontalScrollBar();
        QTRY_VERIFY(bar->maximum() > 400);
        auto *edge = view->findChild<DragEdgeScroll *>();
        QVERIFY(edge);
        const auto data = payload(TaskDragPayload::bytes(card));
        const int w = area->viewport()->width();
        const int mid = area->viewport()->height() / 2;

        BoardDrag drag{area, data.get(), {}};
        drag.moveTo({w / 2, mid});
        QVERIFY(!edge->scrolling());
        drag.moveTo({w - 5, mid});
        QTRY_VERIFY(bar->value() > 200);
        // Wherever the pointer rests, over a list or a gap, it goes on.
        drag.moveTo({w - 5, mid});
        const int further = bar->value();
        QTRY_VERIFY(bar->value() > further);

        drag.moveTo({w / 2, mid});
        QVERIFY(!edge->scrolling());
        const int stopped = bar->value();
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), stopped);

        drag.moveTo({5, mid});
        QTRY_VERIFY(bar->value() < stopped);
        drag.leave();
        QVERIFY(!edge->scrolling());

        // Nearer the edge is faster; inside the margins nothing moves.
        QCOMPARE(DragEdgeScroll::stepFor(w - 1, w), DragEdgeScroll::fastestStep);
        QCOMPARE(DragEdgeScroll::stepFor(0, w), -DragEdgeScroll::fastestStep);
        QVERIFY(DragEdgeScroll::stepFor(w - DragEdgeScroll::margin, w) > 0);
        QVERIFY(DragEdgeScroll::stepFor(w - DragEdgeScroll::margin, w) < DragEdgeScroll::stepFor(w - 10, w));
        QCOMPARE(DragEdgeScroll::stepFor(DragEdgeScroll::margin, w), 0);
        QCOMPARE(DragEdgeScroll::stepFor(w - DragEdgeScroll::margin - 1, w), 0);

        // A drag of plain text is not a card and moves nothing.
        bar->setValue(0);
        QMimeData text;
        text.setText(QStringLiteral("kesu-task:"));
        BoardDrag other{area, &text, {}};
        other.moveTo({w - 5, mid});
        QVERIFY(!edge->scrolling());
        QCOMPARE(bar->value(), 0);
        other.leave();
    }

    // A card drag near the foot or the head of the view scrolls the page, so
    // the end of a long list can be reached, and stops once it moves inwards.
    // The speed grows with the depth into the edge zone: a crawl over most of
    // it, so a drag can be aimed, and the full speed only at the edge. The
    // same at either edge, mirrored; a short view narrows the zone.
    void edgeSpeedGrowsWithDepth_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("depth"); // pixels from the zone's inner border; 1 is on it
        QTest::addColumn<int>("step");
        const int m = DragEdgeScroll::margin;
        const int fastest = DragEdgeScroll::fastestStep;
        QTest::newRow("outside the zone") << 600 << 0 << 0;
        QTest::newRow("inner border") << 600 << 1 << 1;
        QTest::newRow("a quarter in") << 600 << m / 4 << 2;
        QTest::newRow("half way") << 600 << m / 2 << fastest / 4;
        QTest::newRow("three quarters") << 600 << 3 * m / 4 << 14;
        QTest::newRow("at the edge") << 600 << m << fastest;
        // A 90 px view has a 30 px zone.
        QTest::newRow("short view, half way") << 90 << 15 << fastest / 4;
        QTest::newRow("short view, edge") << 90 << 30 << fastest;
        QTest::newRow("short view, outside") << 90 << 0 << 0;
    }

    void edgeSpeedGrowsWithDepth()
    {
        QFETCH(int, length);
        QFETCH(int, depth);
        QFETCH(int, step);
        const int zone = std::min(DragEdgeScroll::margin, length / 3);
        // Depth 1 is the zone's innermost pixel, `zone` the edge's.
        QCOMPARE(DragEdgeScroll::stepFor(length - 1 - (zone - depth), length), step);
        QCOMPARE(DragEdgeScroll::stepFor(zone - depth, length), -step);
    }

    void edgeSpeedNeverFallsTowardTheEdge()
    {
        const int w = 600;
        for (int at = w - DragEdgeScroll::margin; at < w - 1; ++at)
            QVERIFY2(DragEdgeScroll::stepFor(at, w) <= DragEdgeScroll::stepFor(at + 1, w), qPrintable(QString::number(at)));
        // Over the inner half of the zone it creeps: at most a quarter of the full speed.
        QVERIFY(DragEdgeScroll::stepFor(w - DragEdgeScroll::margin / 2 - 1, w) <= DragEdgeScroll::fastestStep / 4);
    }

    void nearingTheFootOrHeadScrollsThePage()
    {
        Board b;
        for (int i = 0; i < 40; ++i)
            b.add(0, QStringLiteral("Water, round %1").arg(i + 1));
        const QUuid card = b.add(1, QStringLiteral("Seed the beds"));
        BoardHost host(b.store);
        host.resize(1150, 800);
        host.show();
        TasksView *view = showBoard(host, b.project);
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        settle(view);
        auto *page = host.findChild<QScrollArea *>();
        QScrollBar *bar = page->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 2000);
        QWidget *viewport = page->viewport();
        const int x = view->columnView(b.column(0))->mapTo(viewport, QPoint(TaskColumnView::listWidth / 2, 0)).x();
        const int h = viewport->height();
        const auto data = payload(TaskDragPayload::bytes(card));

        BoardDrag drag{page, data.get(), {}};
        drag.moveTo({x, h / 2});
        drag.moveTo({x, h - 5});
        QTRY_VERIFY(bar->value() > 300);
        drag.moveTo({x, h / 2});
        const int stopped = bar->value();
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), stopped);
        drag.moveTo({x, 5});
        QTRY_VERIFY(bar->value() < stopped);
        drag.leave();
        const int left = bar->value();
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), left);
    }
};

QTEST_MAIN(TestTaskDrop)
#include "test_taskdrop.moc"
