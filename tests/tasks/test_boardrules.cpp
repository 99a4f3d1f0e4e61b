// The board's rules that need no widgets: menu enabling, menu moves, list
// stacking, the selection's project and the spring.
#include "journal/uuidtext.h"
#include "tasks/boardrules.h"
#include "tasks/projectselection.h"
#include "tasks/taskdrag.h"

#include <QMimeData>

#include <QSignalSpy>
#include <QtTest>

using namespace kesu;

namespace {

// Builds a bare board for a fresh project id, holding `lists` columns and no cards; each column
// has a new id, a title L0, L1, … and false as its third field, so tests can pick columns by
// index.
TaskBoard boardOf(int lists)
{
    TaskBoard board;
    board.projectID = QUuid::createUuid();
    for (int i = 0; i < lists; ++i)
        board.columns.append({QUuid::createUuid(), QStringLiteral("L%1").arg(i), false});
    return board;
}

// Makes `count` cards with fresh ids and orders 0 to count-1, in that order, standing for the
// cards one list shows.
QList<TaskCard> cardsOf(int count)
{
    QList<TaskCard> cards;
    for (int i = 0; i < count; ++i) {
        TaskCard c;
        c.id = QUuid::createUuid();
        c.order = i;
        cards.append(c);
    }
    return cards;
}

} // namespace

class TestBoardRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Left is off only for the first list and right only for the last; remove is off only when the
    // board has a single list. Index -1 asks about an id the board lacks, and the row expects all
    // three enabled for it.
    void listMenu_data()
    {
        QTest::addColumn<int>("lists");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("left");
        QTest::addColumn<bool>("right");
        QTest::addColumn<bool>("remove");
        QTest::newRow("one list") << 1 << 0 << false << false << false;
        QTest::newRow("first of four") << 4 << 0 << false << true << true;
        QTest::newRow("second of four") << 4 << 1 << true << true << true;
        QTest::newRow("last of four") << 4 << 3 << true << false << true;
        QTest::newRow("first of two") << 2 << 0 << false << true << true;
        QTest::newRow("not on the board") << 3 << -1 << true << true << true;
    }

    void listMenu()
    {
        QFETCH(int, lists);
        QFETCH(int, index);
        const TaskBoard board = boardOf(lists);
        // A freshly created uuid matches no column, which is how the "not on the board" row is
        // made.
        const QUuid id = index < 0 ? QUuid::createUuid() : board.columns.at(index).id;
        QFETCH(bool, left);
        QFETCH(bool, right);
        QFETCH(bool, remove);
        QCOMPARE(listMenuState(board, id), (ListMenuState{left, right, remove}));
    }

    void cardMenuAndMoves_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("index"); // -1: a card not shown
        QTest::addColumn<bool>("up");
        QTest::addColumn<bool>("down");
        QTest::addColumn<int>("upBefore");   // -2 none, -1 end, else index of `before`
        QTest::addColumn<int>("downBefore"); // the same
        // Moving the first of three down puts it before card 2, past its neighbour. Moving the
        // second up puts it before card 0. Moving the second down leaves no card after its new
        // neighbour, so the target is the list's end. The first card has no up move and the last
        // no down move.
        QTest::newRow("first of three") << 3 << 0 << false << true << -2 << 2;
        QTest::newRow("second of three") << 3 << 1 << true << true << 0 << -1;
        QTest::newRow("last of three") << 3 << 2 << true << false << 1 << -2;
        QTest::newRow("alone") << 1 << 0 << false << false << -2 << -2;
        QTest::newRow("second-to-last of five") << 5 << 3 << true << true << 2 << -1;
        QTest::newRow("not shown") << 3 << -1 << false << false << -2 << -2;
    }

    void cardMenuAndMoves()
    {
        QFETCH(int, count);
        QFETCH(int, index);
        QFETCH(bool, up);
        QFETCH(bool, down);
        QFETCH(int, upBefore);
        QFETCH(int, downBefore);
        const QList<TaskCard> cards = cardsOf(count);
        const QUuid id = index < 0 ? QUuid::createUuid() : cards.at(index).id;
        QCOMPARE(cardMenuState(cards, id), (CardMenuState{up, down}));
        // Turns a row's code into the expected move: -2 gives no move, -1 gives a ListMove with no
        // `before` id (the end), and any other value gives the id of the card at that index.
        const auto expected = [&](int before) -> std::optional<ListMove> {
            if (before == -2)
                return std::nullopt;
            if (before == -1)
                return ListMove{std::nullopt};
            return ListMove{cards.at(before).id};
        };
        QCOMPARE(moveUpTarget(cards, id), expected(upBefore));
        QCOMPARE(moveDownTarget(cards, id), expected(downBefore));
        // A move is offered exactly when the menu enables it.
        QCOMPARE(moveUpTarget(cards, id).has_value(), up);
        QCOMPARE(moveDownTarget(cards, id).has_value(), down);
    }

    void layers_data()
    {
        QTest::addColumn<int>("source");      // index into three lists, -1 none
        QTest::addColumn<int>("destination"); // the same
        QTest::addColumn<QList<int>>("layers");
        // listLayer gives 2 to the destination, 1 to the source and 0 to the rest. When source and
        // destination are the same list, the destination's 2 wins. A missing source, for a card
        // not found, still raises the destination.
        QTest::newRow("nothing lifted") << -1 << -1 << QList<int>{0, 0, 0};
        QTest::newRow("from first to third") << 0 << 2 << QList<int>{1, 0, 2};
        QTest::newRow("within one list") << 1 << 1 << QList<int>{0, 2, 0};
        QTest::newRow("card not found") << -1 << 0 << QList<int>{2, 0, 0};
    }

    void layers()
    {
        QFETCH(int, source);
        QFETCH(int, destination);
        QFETCH(QList<int>, layers);
        const TaskBoard board = boardOf(3);
        // Maps a row's index to that column's id, with -1 meaning no list.
        const auto id = [&](int i) -> std::optional<QUuid> {
            return i < 0 ? std::nullopt : std::optional(board.columns.at(i).id);
        };
        QList<int> got;
        for (const TaskColumn &c : board.columns)
            got.append(listLayer(c.id, id(source), id(destination)));
        QCOMPARE(got, layers);
    }

    void cardColumnSearchesArchivedCardsToo()
    {
        TaskBoard board = boardOf(2);
        TaskCard archived;
        archived.id = QUuid::createUuid();
        archived.columnID = board.columns.at(1).id;
        archived.archived = true;
        board.cards.append(archived);
        // The archived card is still found in its column; an id on no card gives nullopt.
        QCOMPARE(cardColumn(board, archived.id), std::optional(board.columns.at(1).id));
        QCOMPARE(cardColumn(board, QUuid::createUuid()), std::nullopt);
    }

    void selectionSignalsOnlyRealChanges()
    {
        ProjectSelection selection;
        // A new selection starts as "all".
        QCOMPARE(selection.text(), QStringLiteral("all"));
        QSignalSpy changed(&selection, &ProjectSelection::changed);
        // A writer answering each change with "all" ends after one round.
        connect(&selection, &ProjectSelection::changed, &selection, [&] { selection.setText(QStringLiteral("all")); });
        // Trace: the empty text differs from "all", so the first signal fires. The handler then
        // writes "all", which is a second change. The handler's nested write of "all" matches the
        // held value and emits nothing, so the count stops at two and the text ends as "all".
        selection.setText(QString());
        QCOMPARE(selection.text(), QStringLiteral("all"));
        QCOMPARE(changed.count(), 2);
        // Writing the value already held emits nothing.
        selection.setText(QStringLiteral("all"));
        QCOMPARE(changed.count(), 2);
    }

    void springStartsStillSettlesAndBarelyOvershoots()
    {
        QCOMPARE(springProgress(0), 0.0);
        const double settle = springSettleTime();
        // The settle time must land strictly between 0.34 and 1.0.
        QVERIFY(settle > 0.34 && settle < 1.0);
        double peak = 0;
        double previous = 0;
        bool rising = true;
        // Samples every 5 ms up to 2 s, keeping the highest value. The curve must not fall
        // anywhere in the first 0.2 s.
        for (double t = 0.005; t < 2; t += 0.005) {
            const double p = springProgress(t);
            peak = std::max(peak, p);
            if (t < 0.2)
                rising = rising && p >= previous;
            previous = p;
        }
        QVERIFY(rising);
        // Damping 0.88 overshoots by well under one per cent.
        QVERIFY(peak > 1.0 && peak < 1.01);
        // At the settle time the progress is within 0.001 of its target of 1.
        QVERIFY(std::abs(springProgress(settle) - 1) < 0.001);
        // Half the response in, most of the way there.
        QVERIFY(springProgress(0.17) > 0.5);
    }

    void aDraggedCardCarriesItsIdAndNothingElse()
    {
        const QUuid id = QUuid::createUuid();
        const QByteArray bytes = TaskDragPayload::bytes(id);
        // The 46 bytes are the 10-byte "kesu-task:" prefix followed by the 36-character uuid text,
        // with no braces.
        QCOMPARE(bytes.size(), 46);
        QCOMPARE(bytes, "kesu-task:" + uuidText(id).toUtf8());
        // Everything after the prefix is already upper case.
        QCOMPARE(QString::fromUtf8(bytes.mid(10)), QString::fromUtf8(bytes.mid(10)).toUpper());
        std::unique_ptr<QMimeData> data(TaskDragPayload::provider(id));
        // The provider offers the one custom format and no plain text, so only targets that read
        // that type see the payload.
        QCOMPARE(data->formats(), QStringList{TaskDragPayload::type});
        QVERIFY(!data->hasText());
        QCOMPARE(data->data(TaskDragPayload::type), bytes);
        QVERIFY(TaskCardDrop::validate(data.get()));

        QMimeData text;
        text.setText(QString::fromUtf8(bytes));
        // The same bytes sent as plain text are refused, because validate goes by the format and
        // not the words. Null data is refused as well.
        QVERIFY(!TaskCardDrop::validate(&text));
        QVERIFY(!TaskCardDrop::validate(nullptr));
    }

    void droppedBytesBecomeTextOnlyWithThePrefix_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("payload") << TaskDragPayload::bytes(QUuid::createUuid()) << true;
        // text checks only the prefix and that the bytes are UTF-8, so junk after the prefix
        // passes. Another prefix, bytes that are not UTF-8, an empty array and a null array all
        // fail.
        QTest::newRow("prefix and junk") << QByteArray("kesu-task:not an id") << true;
        QTest::newRow("other prefix") << QByteArray("kesu-card:") + uuidText(QUuid::createUuid()).toUtf8() << false;
        QTest::newRow("not UTF-8") << QByteArray("kesu-task:\xff\xfe") << false;
        QTest::newRow("empty") << QByteArray("") << false;
        QTest::newRow("no data") << QByteArray() << false;
    }

    void droppedBytesBecomeTextOnlyWithThePrefix()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        const std::optional<QString> text = TaskCardDrop::text(bytes);
        QCOMPARE(text.has_value(), accepted);
        // Accepted text converts back to exactly the bytes it came from.
        if (text)
            QCOMPARE(text->toUtf8(), bytes);
    }

    void theMovedCardIsReadStrictly_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("card");
        const QString id = uuidText(QUuid::createUuid());
        const QString p = QStringLiteral("kesu-task:");
        QTest::newRow("payload") << QStringList{p + id} << true;
        QTest::newRow("lower-case id") << QStringList{p + id.toLower()} << true;
        // droppedCard reads only the first string. After the prefix there must be a uuid in either
        // case and nothing else: no line break, no braces and no trailing character.
        QTest::newRow("only the first counts") << QStringList{p + id, QStringLiteral("junk")} << true;
        QTest::newRow("prefix alone") << QStringList{p} << false;
        QTest::newRow("line break") << QStringList{p + id + QLatin1Char('\n')} << false;
        QTest::newRow("braces") << QStringList{p + QLatin1Char('{') + id + QLatin1Char('}')} << false;
        QTest::newRow("trailing x") << QStringList{p + id + QLatin1Char('x')} << false;
        QTest::newRow("another prefix") << QStringList{QStringLiteral("kesu-card:") + id} << false;
        QTest::newRow("first is junk") << QStringList{QStringLiteral("junk"), p + id} << false;
        QTest::newRow("no text") << QStringList{} << false;
    }

    void theMovedCardIsReadStrictly()
    {
        QFETCH(QStringList, texts);
        QFETCH(bool, card);
        const std::optional<QUuid> id = droppedCard(texts);
        QCOMPARE(id.has_value(), card);
        if (id)
            QCOMPARE(uuidText(*id), texts.first().mid(10).toUpper());
    }
};

QTEST_GUILESS_MAIN(TestBoardRules)
#include "test_boardrules.moc"
