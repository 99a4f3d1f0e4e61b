/*
 * Tests the task-board operations of TaskBoards against an OpenStore kept in a temporary
 * directory, with each test slot building its own store. Most tests take a snapshot of the board
 * list, the saved file bytes and a QSignalSpy on boardsChanged, then call one operation and
 * compare. A refusal must leave all three unchanged. A success is often checked by reopening the
 * store from disk and comparing its boards with the ones in memory. Store::editBoard plants states
 * the public operations would not produce, such as gaps in orders or the largest order, and
 * setClock pins the store's "now".
 */
#include "storefixture.h"

#include "journal/referencedate.h"
#include "journal/taskboards.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace kesu;
using testsupport::readAll;
using testsupport::writeAll;

namespace {

// Largest qint64 order, which ordersNeverWrap gives a card so that the next order in that list
// would overflow.
constexpr qint64 maxOrder = std::numeric_limits<qint64>::max();

// A scratch journal with one project and its default board.
struct Fixture
{
    // Declaration order matters: members are built top to bottom, so the directory exists before
    // the store opens at its path, and the store exists before TaskBoards and addProject use it.
    QTemporaryDir tmp;
    OpenStore store{tmp.path()};
    TaskBoards tasks{store};
    QUuid project = store.addProject();

    // Makes the default board at once, so every Fixture test starts with the four default lists
    // checked in boardIsMadeOnceForAKnownProject.
    Fixture() { tasks.ensureTaskBoard(project); }

    // Re-reads the store on every call and returns a copy, so each helper sees the latest saved
    // state; the dereference relies on the board made in the constructor.
    TaskBoard board() const { return *tasks.taskBoard(project); }
    // The index is a position in the board's current list order, so the same index names a
    // different list after a list is removed or reordered.
    QUuid column(int index) const { return board().columns.at(index).id; }
    TaskCard card(const QUuid &id) const
    {
        for (const TaskCard &c : board().cards) {
            if (c.id == id)
                return c;
        }
        // An unknown id yields a default-constructed card rather than a failure, so callers
        // compare fields instead of checking presence.
        return {};
    }
    // Dereferences the optional, so this helper is only for adds that must succeed; refusals call
    // tasks.addTask directly.
    QUuid add(const QString &title, int column = 0) { return *tasks.addTask(project, this->column(column), title); }
    // Titles of a list's live cards with their orders, e.g. "A0 B1".
    QString list(int column) const
    {
        QStringList shown;
        // liveCards leaves archived cards out: after archiving A, list "A0 B1 C2" shows as "B1
        // C2".
        for (const TaskCard &c : board().liveCards(this->column(column)))
            shown << c.title + QString::number(c.order);
        return shown.join(u' ');
    }
};

// completedAt is present exactly while the card's list marks done.
void verifyCompletion(const TaskBoard &board)
{
    // For every card, finds the list it points to; a card whose list is missing fails the check
    // before completedAt is compared.
    for (const TaskCard &card : board.cards) {
        const auto column = std::find_if(board.columns.cbegin(), board.columns.cend(),
                                         [&](const TaskColumn &c) { return c.id == card.columnID; });
        QVERIFY2(column != board.columns.cend(), qPrintable(card.title));
        // A failing QVERIFY2 returns from this helper only, but QTest still records the failure
        // against the calling test.
        QVERIFY2(card.completedAt.has_value() == column->marksDone, qPrintable(card.title));
    }
}

// Both ends are inclusive, so a stamp taken in the same instant as either dateStampNow() call
// still passes.
bool within(DateStamp stamp, DateStamp from, DateStamp to)
{
    return stamp >= from && stamp <= to;
}

} // namespace

// Each private slot runs as one test, and a slot ending in _data supplies the rows that QFETCH
// reads in the slot of the same name.
class TestStoreBoards : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void boardIsMadeOnceForAKnownProject();
    void addTaskPlacesTheCard();
    void liveCardFromTheSameSourceIsReturnedNotDuplicated();
    void taskFromNote_data();
    void taskFromNote();
    void taskFromNoteNeedsTheEntryInTheJournal();
    void editTaskTrimsTitleKeepsDetails();
    void moveTaskRenumbersBothLists();
    void moveTaskRefusesAndChangesNothing_data();
    void moveTaskRefusesAndChangesNothing();
    void completionFollowsTheList();
    void everyDateComesFromTheStoresClock();
    void restoredCardComesLast();
    void addAndEditColumns();
    void reorderTaskColumn_data();
    void reorderTaskColumn();
    void removeTaskColumnMovesCardsInCreationOrder_data();
    void removeTaskColumnMovesCardsInCreationOrder();
    void removeTaskColumnRefusals_data();
    void removeTaskColumnRefusals();
    void ordersNeverWrap();
    void failedSavePutsTheOldBoardBack_data();
    void failedSavePutsTheOldBoardBack();
    void readOnlyStoreRefusesEveryChange();
};

void TestStoreBoards::boardIsMadeOnceForAKnownProject()
{
    QTemporaryDir tmp;
    OpenStore store(tmp.path());
    TaskBoards tasks(store);
    const QUuid project = store.addProject();
    // A random project id is not in the store, so it is refused and no board is created for it.
    QVERIFY(!tasks.ensureTaskBoard(QUuid::createUuid()));
    QVERIFY(store.boards().isEmpty());

    // A new project has no board until ensureTaskBoard is called.
    QVERIFY(!tasks.taskBoard(project));
    QVERIFY(tasks.ensureTaskBoard(project));
    const TaskBoard board = *tasks.taskBoard(project);
    QStringList titles;
    for (const TaskColumn &c : board.columns)
        titles << c.title + (c.marksDone ? QStringLiteral("✓") : QString());
    // Only the last default list marks done, shown here by the appended check mark.
    QCOMPARE(titles, (QStringList{"To do", "In progress", "In review", "Done✓"}));

    // A second call finds it and writes nothing.
    const QByteArray saved = readAll(store.url());
    QSignalSpy boards(&store, &Store::boardsChanged);
    QVERIFY(tasks.ensureTaskBoard(project));
    QCOMPARE(store.boards().size(), 1);
    QCOMPARE(boards.count(), 0);
    QCOMPARE(readAll(store.url()), saved);
    // Reopening from disk shows that what was written matches the boards held in memory.
    QCOMPARE(OpenStore(tmp.path()).boards(), store.boards());
}

void TestStoreBoards::addTaskPlacesTheCard()
{
    QTemporaryDir tmp;
    OpenStore store(tmp.path());
    TaskBoards tasks(store);
    const QUuid project = store.addProject();

    // A blank title is refused before any board is made.
    QVERIFY(!tasks.addTask(project, std::nullopt, QStringLiteral(" \n\t ")));
    QVERIFY(store.boards().isEmpty());
    QVERIFY(!tasks.addTask(QUuid::createUuid(), std::nullopt, QStringLiteral("orphan")));

    const DateStamp from = dateStampNow();
    // The title is trimmed while the details are stored byte for byte, as the next comparisons
    // show.
    const auto first =
        tasks.addTask(project, std::nullopt, QStringLiteral("  water the beans \n"), QStringLiteral(" raw\n"));
    QVERIFY(first);
    TaskBoard board = *tasks.taskBoard(project);
    const TaskCard card = board.cards.at(0);
    QCOMPARE(card.title, QStringLiteral("water the beans"));
    QCOMPARE(card.details, QStringLiteral(" raw\n"));
    QCOMPARE(card.columnID, board.columns.at(0).id);
    // The first card of an empty list gets order 0, and its updatedAt starts equal to createdAt.
    QCOMPARE(card.order, 0);
    QVERIFY(!card.completedAt);
    QVERIFY(within(card.createdAt, from, dateStampNow()));
    QCOMPARE(card.updatedAt, card.createdAt);

    // Into the list that marks done: completed now.
    const auto done = tasks.addTask(project, board.columns.at(3).id, QStringLiteral("harvest"));
    board = *tasks.taskBoard(project);
    QVERIFY(board.cards.at(1).completedAt);
    QVERIFY(within(*board.cards.at(1).completedAt, from, dateStampNow()));
    QCOMPARE(board.cards.at(1).id, *done);

    // An unknown list id means the first list; orders count archived cards too.
    store.editBoard(project, [](TaskBoard &b) {
        b.cards[0].order = 2;
        TaskCard archived = b.cards[0];
        archived.id = QUuid::createUuid();
        archived.order = 7;
        archived.archived = true;
        b.cards.append(archived);
    });
    const auto third = tasks.addTask(project, QUuid::createUuid(), QStringLiteral("weed"));
    board = *tasks.taskBoard(project);
    QCOMPARE(board.cards.last().id, *third);
    QCOMPARE(board.cards.last().columnID, board.columns.at(0).id);
    // 8 is the highest order in the list, the archived 7, plus one: addTask counts archived cards,
    // unlike restoring in restoredCardComesLast.
    QCOMPARE(board.cards.last().order, 8);
    verifyCompletion(board);
    QCOMPARE(OpenStore(tmp.path()).boards(), store.boards());
}

void TestStoreBoards::liveCardFromTheSameSourceIsReturnedNotDuplicated()
{
    Fixture f;
    // The note's id becomes the card's source, which is what later calls match on.
    const QUuid note = f.store.addEntry(QStringLiteral("call the plumber"));
    const auto first = f.tasks.addTask(f.project, std::nullopt, QStringLiteral("call"), {}, note);
    QVERIFY(first);

    const QByteArray saved = readAll(f.store.url());
    QSignalSpy boards(&f.store, &Store::boardsChanged);
    // Same live source, another list and another title: the existing id comes back and neither the
    // title nor the list is applied.
    QCOMPARE(f.tasks.addTask(f.project, f.column(2), QStringLiteral("other title"), {}, note), first);
    QCOMPARE(f.tasks.taskFromNote(f.store.entries().at(0), f.project), first);
    QCOMPARE(f.board().cards.size(), 1);
    // The lookups emit nothing and leave the file bytes as they were.
    QCOMPARE(boards.count(), 0);
    QCOMPARE(readAll(f.store.url()), saved);

    // Found even while nothing could be written, since nothing is.
    {
        // WriteBlocker stops saves to the store's file until the end of this scope.
        WriteBlocker blocked(f.store.url());
        QCOMPARE(f.tasks.taskFromNote(f.store.entries().at(0), f.project), first);
        // No error is set because the lookup never tried to save.
        QVERIFY(!f.store.error());
    }

    // An archived card no longer counts: the note gets a second card.
    QVERIFY(f.tasks.archiveTask(f.project, *first, true));
    // Only live cards match a source, so after archiving the first card the same note makes a new
    // card.
    const auto second = f.tasks.taskFromNote(f.store.entries().at(0), f.project);
    QVERIFY(second);
    QVERIFY(*second != *first);
    QCOMPARE(f.board().cards.size(), 2);
    QCOMPARE(f.card(*second).sourceEntryID, note);
}

void TestStoreBoards::taskFromNote_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");   // empty: no card
    QTest::addColumn<QString>("details");

    // 100 is the title length limit these rows probe, counted in user-perceived characters rather
    // than UTF-16 units.
    const QString hundred = QString(100, u'a');
    const QString combining = QStringLiteral("e\u0301"); // one character, two code units
    const QString flag = QStringLiteral("\U0001F1EB\U0001F1EE"); // one character, four code units

    // Title: the first line that is not empty, cut at 100 characters and trimmed. Details stay
    // empty when that untrimmed line is the whole text, otherwise they hold the whole text
    // unchanged.
    QTest::newRow("one short line") << "buy seeds" << "buy seeds" << "";
    QTest::newRow("spaces around one line")
        << "  buy seeds  " << "buy seeds" << ""; // the untrimmed title is the whole text
    QTest::newRow("two lines") << "buy seeds\nand soil" << "buy seeds" << "buy seeds\nand soil";
    QTest::newRow("150 characters") << hundred + QString(50, u'b') << hundred << hundred + QString(50, u'b');
    QTest::newRow("exactly 100") << hundred << hundred << "";
    QTest::newRow("cut after 100 combined characters")
        << combining.repeated(150) << combining.repeated(100) << combining.repeated(150);
    // 99 x's plus two flags are 101 characters, so the cut keeps 99 x's and one flag (100) rather
    // than splitting a flag's four code units.
    QTest::newRow("a flag is one character")
        << QString(99, u'x') + flag + flag << QString(99, u'x') + flag << QString(99, u'x') + flag + flag;
    QTest::newRow("leading empty lines") << "\n\r\n\nfirst\nsecond" << "first" << "\n\r\n\nfirst\nsecond";
    // These rows show that CR LF, U+2028, U+0085 and form feed each end the first line just as \n
    // does.
    QTest::newRow("CR LF") << "first\r\nsecond" << "first" << "first\r\nsecond";
    QTest::newRow("line separator") << QStringLiteral("first\u2028second") << "first"
                                    << QStringLiteral("first\u2028second");
    QTest::newRow("next line") << QStringLiteral("first\u0085second") << "first" << QStringLiteral("first\u0085second");
    QTest::newRow("form feed") << "first\fsecond" << "first" << "first\fsecond";
    // Empty lines before the title are skipped, but a first line of spaces trims to nothing and no
    // card is made.
    QTest::newRow("first line of spaces") << "   \nsecond" << "" << "";
}

void TestStoreBoards::taskFromNote()
{
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(QString, details);
    Fixture f;
    f.store.addEntry(text);
    const auto id = f.tasks.taskFromNote(f.store.entries().at(0), f.project);
    // An empty expected title marks a refusal: no id and no card on the board.
    if (title.isEmpty()) {
        QVERIFY(!id);
        QVERIFY(f.board().cards.isEmpty());
        return;
    }
    QVERIFY(id);
    const TaskCard card = f.card(*id);
    QCOMPARE(card.title, title);
    QCOMPARE(card.details, details);
    // The card is linked to the stored entry's id and goes to the first list.
    QCOMPARE(card.sourceEntryID, f.store.entries().at(0).id);
    QCOMPARE(card.columnID, f.column(0));
}

void TestStoreBoards::taskFromNoteNeedsTheEntryInTheJournal()
{
    Fixture f;
    Entry stray;
    // A fresh id that no stored entry has, so the entry counts as absent from the journal whatever
    // its text.
    stray.id = QUuid::createUuid();
    stray.text = QStringLiteral("never stored");
    QVERIFY(!f.tasks.taskFromNote(stray, f.project));

    // The passed record's text is used, not the stored one.
    f.store.addEntry(QStringLiteral("stored text"));
    Entry stale = f.store.entries().at(0);
    stale.text = QStringLiteral("shown text");
    const auto id = f.tasks.taskFromNote(stale, f.project);
    QVERIFY(id);
    QCOMPARE(f.card(*id).title, QStringLiteral("shown text"));
}

void TestStoreBoards::editTaskTrimsTitleKeepsDetails()
{
    Fixture f;
    const QUuid id = f.add(QStringLiteral("old"));
    const TaskCard before = f.card(id);
    // A blank title is refused even when new details are given, and an unknown card id is refused;
    // the next comparison shows neither changed the card.
    QVERIFY(!f.tasks.editTask(f.project, id, QStringLiteral("   "), QStringLiteral("x")));
    QVERIFY(!f.tasks.editTask(f.project, QUuid::createUuid(), QStringLiteral("new"), {}));
    QCOMPARE(f.card(id), before);

    // Archiving does not block editing; the archived card still takes the new title.
    QVERIFY(f.tasks.archiveTask(f.project, id, true));
    QVERIFY(f.tasks.editTask(f.project, id, QStringLiteral("\tnew "), QStringLiteral("  kept as is ")));
    const TaskCard after = f.card(id);
    QCOMPARE(after.title, QStringLiteral("new"));
    QCOMPARE(after.details, QStringLiteral("  kept as is "));
    // ">=" because the clock is not pinned here and two calls may share one stamp.
    QVERIFY(after.updatedAt >= before.updatedAt);
    // Editing never moves the card within its list.
    QCOMPARE(after.order, before.order);
}

void TestStoreBoards::moveTaskRenumbersBothLists()
{
    Fixture f;
    const QUuid a = f.add(QStringLiteral("A"));
    const QUuid b = f.add(QStringLiteral("B"));
    const QUuid c = f.add(QStringLiteral("C"));
    const QUuid d = f.add(QStringLiteral("D"), 1);
    const QUuid e = f.add(QStringLiteral("E"), 1);
    // a and c are still created so the list has cards around b; only their titles are checked.
    Q_UNUSED(a)
    Q_UNUSED(c)
    // Gaps from a hand-edited file, and an archived card that keeps its place.
    f.store.editBoard(f.project, [](TaskBoard &board) {
        // Creation order in board.cards is A, B, C, so the first list becomes A3 B10 C20.
        board.cards[0].order = 3;
        board.cards[1].order = 10;
        board.cards[2].order = 20;
    });
    // Added after C20 and archived at once, so it sits in the first list with an order no live
    // card uses.
    const QUuid gone = f.add(QStringLiteral("Z"));
    QVERIFY(f.tasks.archiveTask(f.project, gone, true));
    const qint64 goneOrder = f.card(gone).order;

    const TaskBoard before = f.board();
    const DateStamp from = dateStampNow();
    // Moves B before E in the second list: both lists are renumbered from 0, giving "A0 C1" and
    // "D0 B1 E2", while the archived card keeps its order.
    QVERIFY(f.tasks.moveTask(f.project, b, f.column(1), e));
    QCOMPARE(f.list(0), QStringLiteral("A0 C1"));
    QCOMPARE(f.list(1), QStringLiteral("D0 B1 E2"));
    QCOMPARE(f.card(gone).order, goneOrder);
    // Only the moved card counts as updated.
    for (const TaskCard &card : f.board().cards) {
        const auto old = std::find_if(before.cards.cbegin(), before.cards.cend(),
                                      [&](const TaskCard &o) { return o.id == card.id; });
        if (card.id == b)
            QVERIFY(within(card.updatedAt, from, dateStampNow()));
        else
            QCOMPARE(card.updatedAt, old->updatedAt);
    }

    // No before-card: last. Its own place again: renumbered and saved anyway.
    QVERIFY(f.tasks.moveTask(f.project, d, f.column(1)));
    // Without a before-card D goes last, and B and E close up to 0 and 1.
    QCOMPARE(f.list(1), QStringLiteral("B0 E1 D2"));
    const QByteArray saved = readAll(f.store.url());
    QVERIFY(f.tasks.moveTask(f.project, d, f.column(1)));
    QCOMPARE(f.list(1), QStringLiteral("B0 E1 D2"));
    // The same move again leaves the orders as they were, yet the file bytes differ, so an
    // unchanged move still saves.
    QVERIFY(readAll(f.store.url()) != saved);
    QCOMPARE(OpenStore(f.tmp.path()).boards(), f.store.boards());
}

void TestStoreBoards::moveTaskRefusesAndChangesNothing_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("archived card") << "archived";
    QTest::newRow("before itself") << "self";
    QTest::newRow("before an archived card") << "before archived";
    QTest::newRow("before a card of another list") << "before other list";
    QTest::newRow("unknown card") << "unknown card";
    QTest::newRow("unknown list") << "unknown list";
    QTest::newRow("unknown project") << "unknown project";
}

void TestStoreBoards::moveTaskRefusesAndChangesNothing()
{
    QFETCH(QString, what);
    Fixture f;
    const QUuid moving = f.add(QStringLiteral("moving"));
    // The card to move is in list 0, the target is list 1, which holds only the archived card, and
    // "other" sits in list 2.
    const QUuid archived = f.add(QStringLiteral("archived"), 1);
    const QUuid other = f.add(QStringLiteral("other"), 2);
    QVERIFY(f.tasks.archiveTask(f.project, archived, true));

    QUuid project = f.project;
    QUuid card = moving;
    QUuid column = f.column(1);
    std::optional<QUuid> before;
    // Each row changes exactly one argument of an otherwise valid move into list 1.
    if (what == QLatin1String("archived"))
        card = archived;
    else if (what == QLatin1String("self"))
        before = moving;
    else if (what == QLatin1String("before archived"))
        before = archived;
    else if (what == QLatin1String("before other list"))
        before = other;
    else if (what == QLatin1String("unknown card"))
        card = QUuid::createUuid();
    else if (what == QLatin1String("unknown list"))
        column = QUuid::createUuid();
    else
        project = QUuid::createUuid();

    const TaskBoard board = f.board();
    const QByteArray saved = readAll(f.store.url());
    QSignalSpy boards(&f.store, &Store::boardsChanged);
    // Every refusal must leave the board, the signal count and the file bytes exactly as they
    // were.
    QVERIFY(!f.tasks.moveTask(project, card, column, before));
    QCOMPARE(f.board(), board);
    QCOMPARE(boards.count(), 0);
    QCOMPARE(readAll(f.store.url()), saved);
}

void TestStoreBoards::completionFollowsTheList()
{
    Fixture f;
    // Adds a fifth list, index 4, that also marks done, so moves between two done lists can be
    // tested.
    QVERIFY(f.tasks.addTaskColumn(f.project, QStringLiteral("Shipped"), true));
    const int toDo = 0, done = 3, shipped = 4;
    const QUuid card = f.add(QStringLiteral("task"));
    const QUuid parked = f.add(QStringLiteral("parked"));
    QVERIFY(f.tasks.archiveTask(f.project, parked, true));

    // The lambda captures clock by reference, so each later assignment changes what the store
    // takes as now.
    DateStamp clock = 1000.25;
    f.store.setClock([&clock] { return clock; });
    QVERIFY(f.tasks.moveTask(f.project, card, f.column(done)));
    const auto completed = f.card(card).completedAt;
    // Moving into a done list stamps completedAt with the pinned clock, 1000.25.
    QCOMPARE(completed, std::optional<DateStamp>(1000.25));
    verifyCompletion(f.board());

    // Between two lists that mark done the date stays.
    clock = 1500;
    QVERIFY(f.tasks.moveTask(f.project, card, f.column(shipped)));
    // The clock moved to 1500, but completedAt stays 1000.25 because the card was already done.
    QCOMPARE(f.card(card).completedAt, completed);

    // Archiving and restoring leave it as it is.
    QVERIFY(f.tasks.archiveTask(f.project, card, true));
    QVERIFY(f.tasks.archiveTask(f.project, card, false));
    QCOMPARE(f.card(card).completedAt, completed);

    // Leaving every done list clears the date; coming back stamps the current clock, 2000.5, not
    // the old date.
    QVERIFY(f.tasks.moveTask(f.project, card, f.column(toDo)));
    QVERIFY(!f.card(card).completedAt);
    verifyCompletion(f.board());
    clock = 2000.5;
    QVERIFY(f.tasks.moveTask(f.project, card, f.column(done)));
    QCOMPARE(f.card(card).completedAt, std::optional<DateStamp>(2000.5));

    // Switching a list on dates every card in it, archived ones too, and
    // keeps dates already there; switching off clears them; a retitle alone
    // touches nothing.
    QVERIFY(f.tasks.moveTask(f.project, card, f.column(toDo)));
    {
        const TaskBoard before = f.board();
        // Switching marksDone on also trims the title, and the loop below shows it changes no
        // card's updatedAt or order.
        QVERIFY(f.tasks.editTaskColumn(f.project, f.column(toDo), QStringLiteral(" Now done "), true));
        QCOMPARE(f.board().columns.at(toDo).title, QStringLiteral("Now done"));
        QVERIFY(f.card(card).completedAt);
        // The archived card is dated too, because completion follows the list and not live status.
        QVERIFY(f.card(parked).completedAt);
        verifyCompletion(f.board());
        for (const TaskCard &c : f.board().cards) {
            const auto old = std::find_if(before.cards.cbegin(), before.cards.cend(),
                                          [&](const TaskCard &o) { return o.id == c.id; });
            QCOMPARE(c.updatedAt, old->updatedAt);
            QCOMPARE(c.order, old->order);
        }
    }
    const auto kept = f.card(card).completedAt;
    // The list already marks done, so keeping marksDone on and renaming leaves the existing date
    // as it was.
    QVERIFY(f.tasks.editTaskColumn(f.project, f.column(toDo), QStringLiteral("Renamed"), true));
    QCOMPARE(f.card(card).completedAt, kept);
    QVERIFY(f.tasks.editTaskColumn(f.project, f.column(toDo), QStringLiteral("Renamed"), false));
    QVERIFY(!f.card(card).completedAt);
    // Switching off clears the date of every card in the list, archived ones included.
    QVERIFY(!f.card(parked).completedAt);
    verifyCompletion(f.board());
    // Blank titles and unknown list ids are refused.
    QVERIFY(!f.tasks.editTaskColumn(f.project, f.column(toDo), QStringLiteral("  "), true));
    QVERIFY(!f.tasks.editTaskColumn(f.project, QUuid::createUuid(), QStringLiteral("x"), true));
}

// The store's clock stands for "now" in every date the store gives, so a
// test can pin today: a new entry without a date, a card's creation, edit,
// move, archiving, and the completion a list or a removed list gives it.
void TestStoreBoards::everyDateComesFromTheStoresClock()
{
    Fixture f;
    const int toDo = 0, doing = 1, done = 3;
    // Noon on a pinned day, with microseconds a QDateTime would drop.
    DateStamp clock = dateStampFrom(QDateTime(QDate(2026, 6, 12), QTime(12, 0), QTimeZone::utc())) + 0.000125;
    // Captured by reference, so each "clock += 60" below gives the next operation a distinct now
    // that can be matched exactly.
    f.store.setClock([&clock] { return clock; });

    QVERIFY(f.store.add(QStringLiteral("today's note"), Kind::note));
    // An entry added with no date takes the clock, with its fraction kept exactly.
    QCOMPARE(f.store.entries().constLast().date, clock);
    QCOMPARE(dateTimeFrom(f.store.entries().constLast().date, QTimeZone::utc()).date(), QDate(2026, 6, 12));
    // An explicit date of 5.5 is stored as given and the clock is ignored.
    QVERIFY(f.store.add(QStringLiteral("an older note"), Kind::note, 5.5));
    QCOMPARE(f.store.entries().constLast().date, 5.5);

    const DateStamp created = clock;
    const QUuid card = f.add(QStringLiteral("task"));
    QCOMPARE(f.card(card).createdAt, created);
    QCOMPARE(f.card(card).updatedAt, created);

    // Each step moves the clock 60 seconds, so every stamp below can be traced to the one
    // operation that set it.
    clock += 60;
    QVERIFY(f.tasks.editTask(f.project, card, QStringLiteral("task, retitled"), {}));
    QCOMPARE(f.card(card).updatedAt, clock);
    QCOMPARE(f.card(card).createdAt, created);

    clock += 60;
    QVERIFY(f.tasks.moveTask(f.project, card, f.column(done)));
    QCOMPARE(f.card(card).updatedAt, clock);
    // The move into Done sets updatedAt and completedAt to the same clock value.
    QCOMPARE(f.card(card).completedAt, std::optional(clock));

    clock += 60;
    QVERIFY(f.tasks.archiveTask(f.project, card, true));
    QCOMPARE(f.card(card).updatedAt, clock);

    clock += 60;
    // A card added to To do, which this step then switches to marking done.
    const QUuid waiting = f.add(QStringLiteral("waiting"), toDo);
    QCOMPARE(f.card(waiting).createdAt, clock);
    clock += 60;
    QVERIFY(f.tasks.editTaskColumn(f.project, f.column(toDo), QStringLiteral("Done early"), true));
    QCOMPARE(f.card(waiting).completedAt, std::optional(clock));

    // Added at the same clock as the switch; the next step advances 60 seconds before the list is
    // removed.
    const QUuid moved = f.add(QStringLiteral("moved"), doing);
    clock += 60;
    // Removing the list moves its card into Done, and the card is completed at the removal's
    // clock, not its creation time.
    QVERIFY(f.tasks.removeTaskColumn(f.project, f.column(doing), f.column(done)));
    QCOMPARE(f.card(moved).completedAt, std::optional(clock));
}

void TestStoreBoards::restoredCardComesLast()
{
    Fixture f;
    const QUuid a = f.add(QStringLiteral("A"));
    f.add(QStringLiteral("B"));
    f.add(QStringLiteral("C"));
    QVERIFY(f.tasks.archiveTask(f.project, a, true));
    // Archiving keeps the card's order: A still holds 0.
    QCOMPARE(f.card(a).order, 0);
    QCOMPARE(f.list(0), QStringLiteral("B1 C2"));
    QVERIFY(f.tasks.archiveTask(f.project, a, false));
    // Restoring puts the card after the highest live order: C2 + 1 = 3.
    QCOMPARE(f.list(0), QStringLiteral("B1 C2 A3"));
    // Restoring a live card is no refusal: it goes last as well.
    QVERIFY(f.tasks.archiveTask(f.project, f.board().cards.at(1).id, false));
    QCOMPARE(f.list(0), QStringLiteral("C2 A3 B4"));
    // Only live cards count: an archived card's order may be taken again.
    const QUuid b = f.board().cards.at(1).id;
    QVERIFY(f.tasks.archiveTask(f.project, b, true));
    QVERIFY(f.tasks.archiveTask(f.project, a, true));
    QVERIFY(f.tasks.archiveTask(f.project, a, false));
    // A is restored after C2 as 3 again, even though archived B holds 4: restoring ignores
    // archived orders, while addTask counts them.
    QCOMPARE(f.list(0), QStringLiteral("C2 A3"));
    QCOMPARE(f.card(b).order, 4);
    // An unknown card id is refused.
    QVERIFY(!f.tasks.archiveTask(f.project, QUuid::createUuid(), true));
}

void TestStoreBoards::addAndEditColumns()
{
    QTemporaryDir tmp;
    OpenStore store(tmp.path());
    TaskBoards tasks(store);
    const QUuid project = store.addProject();
    // Unlike addTask, adding a list does not create a missing board.
    QVERIFY(!tasks.addTaskColumn(project, QStringLiteral("Later"), false));
    QVERIFY(store.boards().isEmpty());

    QVERIFY(tasks.ensureTaskBoard(project));
    QVERIFY(!tasks.addTaskColumn(project, QStringLiteral(" \n "), false));
    QVERIFY(tasks.addTaskColumn(project, QStringLiteral("  Later \n"), false));
    // A duplicate title is accepted as a separate list with its own id; titles need not be unique.
    QVERIFY(tasks.addTaskColumn(project, QStringLiteral("Later"), true));
    const TaskBoard board = *tasks.taskBoard(project);
    // 4 default lists plus the 2 added.
    QCOMPARE(board.columns.size(), 6);
    QCOMPARE(board.columns.at(4).title, QStringLiteral("Later"));
    QVERIFY(!board.columns.at(4).marksDone);
    QVERIFY(board.columns.at(5).marksDone);
    QVERIFY(board.columns.at(4).id != board.columns.at(5).id);
}

void TestStoreBoards::reorderTaskColumn_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<qint64>("offset");
    // The result lists the original list indexes in their new order; "0213" means lists 1 and 2
    // traded places.
    QTest::addColumn<QString>("result"); // empty: refused

    QTest::newRow("first one left") << 0 << qint64(-1) << "";
    QTest::newRow("last one right") << 3 << qint64(1) << "";
    QTest::newRow("zero") << 1 << qint64(0) << "0123";
    QTest::newRow("one right") << 1 << qint64(1) << "0213";
    QTest::newRow("one left") << 2 << qint64(-1) << "0213";
    // Moving 0 by 2 gives 2103, not 1203: the list swaps with the one at index plus offset, and
    // the lists between stay where they are.
    QTest::newRow("first and third swap") << 0 << qint64(2) << "2103";
    // Offsets that would push index plus offset past either qint64 limit are refused.
    QTest::newRow("largest offset") << 1 << std::numeric_limits<qint64>::max() << "";
    QTest::newRow("smallest offset") << 1 << std::numeric_limits<qint64>::min() << "";
}

void TestStoreBoards::reorderTaskColumn()
{
    QFETCH(int, index);
    QFETCH(qint64, offset);
    QFETCH(QString, result);
    Fixture f;
    // Taken before the card is added, which changes cards only, so the column list used by indexOf
    // stays valid.
    const TaskBoard before = f.board();
    f.add(QStringLiteral("card"));
    const QByteArray saved = readAll(f.store.url());
    const bool moved = f.tasks.reorderTaskColumn(f.project, f.column(index), offset);
    QCOMPARE(moved, !result.isEmpty());
    if (!moved) {
        QCOMPARE(readAll(f.store.url()), saved);
        return;
    }
    QString order;
    for (const TaskColumn &c : f.board().columns)
        order += QString::number(before.columns.indexOf(c));
    QCOMPARE(order, result);
    // An offset of 0 is accepted and may leave the bytes unchanged, so only non-zero offsets must
    // change the file.
    QVERIFY(readAll(f.store.url()) != saved || offset == 0);
}

void TestStoreBoards::removeTaskColumnMovesCardsInCreationOrder_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("into");
    // Lists: 0 To do, 1 In progress, 2 In review, 3 Done, 4 Shipped (marks done).
    QTest::newRow("done into not done clears the dates") << 4 << 0;
    QTest::newRow("not done into done dates them now") << 1 << 3;
    QTest::newRow("done into done keeps the dates") << 4 << 3;
}

void TestStoreBoards::removeTaskColumnMovesCardsInCreationOrder()
{
    QFETCH(int, from);
    QFETCH(int, into);
    Fixture f;
    // The fifth list makes index 4 available for the done-into-done and done-into-not-done rows.
    QVERIFY(f.tasks.addTaskColumn(f.project, QStringLiteral("Shipped"), true));
    // Receiving list: orders up to 4, the highest one archived.
    f.add(QStringLiteral("R"), into);
    const QUuid high = f.add(QStringLiteral("H"), into);
    f.store.editBoard(f.project, [&](TaskBoard &board) {
        for (TaskCard &c : board.cards) {
            if (c.id == high)
                c.order = 4;
        }
    });
    QVERIFY(f.tasks.archiveTask(f.project, high, true));

    // Made A, B, C; standing C, A, B; B archived.
    const QUuid a = f.add(QStringLiteral("A"), from);
    const QUuid b = f.add(QStringLiteral("B"), from);
    const QUuid c = f.add(QStringLiteral("C"), from);
    // Moving C before A makes the standing order differ from the creation order A, B, C.
    QVERIFY(f.tasks.moveTask(f.project, c, f.column(from), a));
    QCOMPARE(f.list(from), QStringLiteral("C0 A1 B2"));
    QVERIFY(f.tasks.archiveTask(f.project, b, true));
    const TaskBoard before = f.board();
    const TaskColumn receiving = before.columns.at(into);

    const QUuid removed = f.column(from);
    const DateStamp start = dateStampNow();
    QVERIFY(f.tasks.removeTaskColumn(f.project, removed, receiving.id));
    const TaskBoard board = f.board();
    QList<TaskColumn> remaining = before.columns;
    remaining.removeAt(from);
    QCOMPARE(board.columns, remaining);
    // Moved cards follow creation order A, B, C and continue from the receiver's highest order,
    // archived H's 4: 5, 6, 7, not the standing order C, A, B.
    QCOMPARE(f.card(a).order, 5);
    QCOMPARE(f.card(b).order, 6);
    QCOMPARE(f.card(c).order, 7);
    // The archived card is moved with the others and stays archived.
    QVERIFY(f.card(b).archived);
    const bool wasDone = before.columns.at(from).marksDone;
    for (const QUuid &id : {a, b, c}) {
        const TaskCard card = f.card(id);
        QCOMPARE(card.columnID, receiving.id);
        const auto old = std::find_if(before.cards.cbegin(), before.cards.cend(),
                                      [&](const TaskCard &o) { return o.id == id; });
        // Removal changes columnID and order but leaves updatedAt alone.
        QCOMPARE(card.updatedAt, old->updatedAt);
        // Completion follows the receiver: cleared if it is not done, kept if both lists are done,
        // stamped now if only the receiver is done.
        if (!receiving.marksDone)
            QVERIFY(!card.completedAt);
        else if (wasDone)
            QCOMPARE(card.completedAt, old->completedAt);
        else
            QVERIFY(card.completedAt && within(*card.completedAt, start, dateStampNow()));
    }
    verifyCompletion(board);
    QCOMPARE(OpenStore(f.tmp.path()).boards(), f.store.boards());
}

void TestStoreBoards::removeTaskColumnRefusals_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("one list left") << "one list";
    QTest::newRow("same id twice") << "same";
    QTest::newRow("unknown receiving list") << "unknown receiving";
    QTest::newRow("unknown list to remove") << "unknown removed";
}

void TestStoreBoards::removeTaskColumnRefusals()
{
    QFETCH(QString, what);
    Fixture f;
    f.add(QStringLiteral("card"));
    if (what == QLatin1String("one list")) {
        // Removes the list at index 1 three times into list 0, leaving only To do.
        for (int i = 0; i < 3; ++i)
            QVERIFY(f.tasks.removeTaskColumn(f.project, f.column(1), f.column(0)));
    }
    const TaskBoard board = f.board();
    QUuid removed = f.column(0);
    // With a single list left, removed and receiving both name that list.
    QUuid receiving = board.columns.size() > 1 ? f.column(1) : f.column(0);
    if (what == QLatin1String("same"))
        receiving = removed;
    else if (what == QLatin1String("unknown receiving"))
        receiving = QUuid::createUuid();
    else if (what == QLatin1String("unknown removed"))
        removed = QUuid::createUuid();
    const QByteArray saved = readAll(f.store.url());
    // Each refusal must leave the board and the file bytes exactly as they were.
    QVERIFY(!f.tasks.removeTaskColumn(f.project, removed, receiving));
    QCOMPARE(f.board(), board);
    QCOMPARE(readAll(f.store.url()), saved);
}

void TestStoreBoards::ordersNeverWrap()
{
    Fixture f;
    // top goes in list 0 and will hold the largest order; parked in list 0 is archived; mover sits
    // alone in list 1.
    const QUuid top = f.add(QStringLiteral("top"));
    const QUuid parked = f.add(QStringLiteral("parked"));
    const QUuid mover = f.add(QStringLiteral("mover"), 1);
    QVERIFY(f.tasks.archiveTask(f.project, parked, true));
    f.store.editBoard(f.project, [&](TaskBoard &board) {
        for (TaskCard &c : board.cards) {
            if (c.id == top)
                c.order = maxOrder;
        }
    });
    const TaskBoard board = f.board();
    const QByteArray saved = readAll(f.store.url());

    // The next order would be maxOrder + 1, so adding, restoring into that list, and moving a
    // list's cards into it are each refused.
    QVERIFY(!f.tasks.addTask(f.project, f.column(0), QStringLiteral("no room")));
    // Restoring goes after the highest live order, which is top's maxOrder, so there is no room.
    QVERIFY(!f.tasks.archiveTask(f.project, parked, false));
    QVERIFY(!f.tasks.removeTaskColumn(f.project, f.column(1), f.column(0)));
    QCOMPARE(f.board(), board);
    QCOMPARE(readAll(f.store.url()), saved);

    // Exactly the largest order is still room for one more card.
    f.store.editBoard(f.project, [&](TaskBoard &b) {
        for (TaskCard &c : b.cards) {
            if (c.id == top)
                c.order = maxOrder - 1;
        }
    });
    QVERIFY(f.tasks.removeTaskColumn(f.project, f.column(1), f.column(0)));
    QCOMPARE(f.card(mover).order, maxOrder);
    // An empty list goes even when its receiver is full.
    QVERIFY(f.tasks.removeTaskColumn(f.project, f.column(1), f.column(0)));
    // And a move renumbers from 0, whatever the orders were.
    QVERIFY(f.tasks.moveTask(f.project, mover, f.column(0), top));
    // Inserting before top renumbers list 0 from 0, removing the extreme orders.
    QCOMPARE(f.list(0), QStringLiteral("mover0 top1"));
}

void TestStoreBoards::failedSavePutsTheOldBoardBack_data()
{
    QTest::addColumn<QString>("operation");
    // Each row name also selects the operation in the test below.
    for (const char *op : {"addTask", "addTask new board", "taskFromNote", "editTask", "moveTask", "archiveTask",
                           "addTaskColumn", "editTaskColumn", "reorderTaskColumn", "removeTaskColumn",
                           "ensureTaskBoard"})
        QTest::newRow(op) << QString::fromLatin1(op);
}

void TestStoreBoards::failedSavePutsTheOldBoardBack()
{
    QFETCH(QString, operation);
    Fixture f;
    const QUuid card = f.add(QStringLiteral("card"));
    // A project with no board, so the "new board" rows and ensureTaskBoard must save a new board.
    const QUuid bare = f.store.addProject(QStringLiteral("No board yet"));
    f.store.addEntry(QStringLiteral("a note"));
    const QList<TaskBoard> boards = f.store.boards();

    WriteBlocker blocked(f.store.url());
    QSignalSpy changed(&f.store, &Store::boardsChanged);
    // Starts true, so a row name that matches no branch fails the check below instead of passing.
    bool result = true;
    if (operation == QLatin1String("addTask"))
        result = f.tasks.addTask(f.project, std::nullopt, QStringLiteral("new")).has_value();
    else if (operation == QLatin1String("addTask new board"))
        result = f.tasks.addTask(bare, std::nullopt, QStringLiteral("new")).has_value();
    else if (operation == QLatin1String("taskFromNote"))
        result = f.tasks.taskFromNote(f.store.entries().at(0), f.project).has_value();
    else if (operation == QLatin1String("editTask"))
        result = f.tasks.editTask(f.project, card, QStringLiteral("edited"), {});
    else if (operation == QLatin1String("moveTask"))
        result = f.tasks.moveTask(f.project, card, f.column(3));
    else if (operation == QLatin1String("archiveTask"))
        result = f.tasks.archiveTask(f.project, card, true);
    else if (operation == QLatin1String("addTaskColumn"))
        result = f.tasks.addTaskColumn(f.project, QStringLiteral("More"), false);
    else if (operation == QLatin1String("editTaskColumn"))
        result = f.tasks.editTaskColumn(f.project, f.column(0), QStringLiteral("Doing"), true);
    else if (operation == QLatin1String("reorderTaskColumn"))
        result = f.tasks.reorderTaskColumn(f.project, f.column(0), 1);
    else if (operation == QLatin1String("removeTaskColumn"))
        result = f.tasks.removeTaskColumn(f.project, f.column(0), f.column(1));
    else if (operation == QLatin1String("ensureTaskBoard"))
        result = f.tasks.ensureTaskBoard(bare);
    QVERIFY(!result);
    // The in-memory boards match the snapshot and no boardsChanged was emitted, so the failed save
    // left no change behind.
    QCOMPARE(f.store.boards(), boards);
    QCOMPARE(changed.count(), 0);
    QVERIFY(f.store.error());
    // The error text starts with savePrefix, which marks it as a save failure.
    QVERIFY2(f.store.error()->startsWith(savePrefix), qPrintable(*f.store.error()));
    // A board that exists needs no write.
    QVERIFY(f.tasks.ensureTaskBoard(f.project));
}

void TestStoreBoards::readOnlyStoreRefusesEveryChange()
{
    QTemporaryDir tmp;
    QUuid project;
    QUuid card;
    QUuid column;
    {
        // This scope closes the first store before its file is edited by hand below.
        OpenStore store(tmp.path());
        TaskBoards tasks(store);
        project = store.addProject();
        store.addEntry(QStringLiteral("note"));
        card = *tasks.addTask(project, std::nullopt, QStringLiteral("card"));
        column = tasks.taskBoard(project)->columns.at(0).id;
    }
    // Written by a newer version: the store may read nothing and write nothing.
    QByteArray bytes = readAll(tmp.path() + QStringLiteral("/entries.json"));
    // Raises the version field in the saved JSON so the reopened store comes up read-only.
    bytes.replace("\"version\":2", "\"version\":3");
    QVERIFY(writeAll(tmp.path() + QStringLiteral("/entries.json"), bytes));
    OpenStore store(tmp.path());
    TaskBoards tasks(store);
    QVERIFY(store.readOnly());
    // The error the store set on opening, kept so the refusals below can be shown to leave it
    // unchanged.
    const auto message = store.error();

    Entry note;
    note.id = QUuid::createUuid();
    note.text = QStringLiteral("note");
    QVERIFY(!tasks.ensureTaskBoard(project));
    QVERIFY(!tasks.addTask(project, std::nullopt, QStringLiteral("x")));
    QVERIFY(!tasks.taskFromNote(note, project));
    QVERIFY(!tasks.editTask(project, card, QStringLiteral("x"), {}));
    QVERIFY(!tasks.moveTask(project, card, column));
    QVERIFY(!tasks.archiveTask(project, card, true));
    QVERIFY(!tasks.addTaskColumn(project, QStringLiteral("x"), false));
    QVERIFY(!tasks.editTaskColumn(project, column, QStringLiteral("x"), false));
    QVERIFY(!tasks.reorderTaskColumn(project, column, 0));
    QVERIFY(!tasks.removeTaskColumn(project, column, column));
    // The refusals leave the opening error as it was, and the file bytes show nothing was written.
    QCOMPARE(store.error(), message);
    QCOMPARE(readAll(store.url()), bytes);
}

// Runs the tests with a QCoreApplication and no GUI; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestStoreBoards)
#include "test_storeboards.moc"
