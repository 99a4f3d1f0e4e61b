// Every section's page kept across visits, offscreen: a later visit shows the
// same page as it was left; the board, Fetch and the guide start each visit
// as they started the first; and what changed while the user was elsewhere
// shows on coming back.
#include "fetch/view/fetchview.h"
#include "journal/taskboards.h"
#include "tasks/boardrules.h"
#include "tasks/view/taskcolumnview.h"
#include "tasks/view/tasksview.h"
#include "ui/focushelpers.h"
#include "window/pages/welcomeview.h"
#include "windowtesthelpers.h"

#include <QComboBox>

using namespace kesu;
using namespace testsupport;

namespace {

// Two projects with boards, the first with more lists than the window shows
// side by side, an entry of the day, and Fetch over two pending excerpts and
// one kept.
struct KeptPagesFixture
{
    // Builds the data before any window exists: the fetch fixture gets three ideas, two straight
    // from fetchedExcerpt with stamps 60 apart and a third from kept. Then two projects, their
    // boards, extra lists, six cards and one day entry go into the store.
    KeptPagesFixture()
        : b({fetchedExcerpt(1, 1'750'000'000), fetchedExcerpt(2, 1'750'000'060), kept(3)})
    {
        Store &store = b.f.store;
        // The ids of both projects are kept: open sets the filter to garden, and the tests later
        // switch the filter to lab and look up its board.
        garden = *store.addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
        lab = *store.addProject(QStringLiteral("Lab"), 2, QStringLiteral("hammer"));
        TaskBoards boards(store);
        // Both projects get a board, so switching the filter to lab while away has a board to
        // show.
        boards.ensureTaskBoard(garden);
        boards.ensureTaskBoard(lab);
        // Four more lists on garden make the board wider than the 1150-pixel window.
        // aVisitStartsAsTheFirstDid waits for a sideways scroll range that only exists because of
        // them.
        for (int i = 0; i < 4; ++i)
            boards.addTaskColumn(garden, QStringLiteral("Later %1").arg(i), false);
        // This copy is taken after the four additions and is never refreshed. The tests pick lists
        // from it by position.
        lists = boards.taskBoard(garden)->columns;
        // i % 3 gives 0, 1, 2, 0, 1, 2, so the first three lists get two cards each. cards.first()
        // is "Card 0", in lists.at(0).
        for (int i = 0; i < 6; ++i)
            cards.append(*boards.addTask(garden, lists.at(i % 3).id, QStringLiteral("Card %1").arg(i)));
        store.add(QStringLiteral("Sow the beans"), Kind::task, dateStampNow(), garden);
    }

    // Takes a fetched excerpt, like the other two but with a later stamp, and sets its state to
    // "accepted".
    static FetchedIdea kept(int n)
    {
        FetchedIdea idea = fetchedExcerpt(n, 1'750'000'120);
        idea.state = QStringLiteral("accepted");
        return idea;
    }

    // The window on the first project, showing the section.
    ContentView &open(Section section)
    {
        // The project filter is set before the window is shown, so the first layout is already
        // garden's.
        ContentView &window = b.make();
        window.state().setProject(uuidText(garden));
        showAt(window, 1150);
        visit(window, section);
        return window;
    }

    static void visit(ContentView &window, Section section)
    {
        // Both settle steps run after every change of section, so any picture or visibility check
        // that follows sees the new page laid out.
        window.state().setSection(section);
        settle();
        settleLayouts();
    }

    // The page column as it shows, its scroll bar included.
    static QImage picture(ContentView &window)
    {
        // Grabbing the scroll area rather than its content puts the scroll position in the
        // picture. A page left scrolled differently would not compare equal.
        return window.findChild<QScrollArea *>(QStringLiteral("pageScroll"))->grab().toImage();
    }

    // b.f holds the store, settings and capture that the window reads; b.fetch holds the fetched
    // ideas.
    FetchWindowFixture b;
    QUuid garden;
    QUuid lab;
    QList<TaskColumn> lists;
    // The ids of the six cards, in the order they were added.
    QList<QUuid> cards;
};

} // namespace

// Three checks on kept pages: the same page object comes back unchanged, its per-visit state
// resets, and changes made while it was hidden show when it returns.
class TestKeptPages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Nothing eases in: pictures taken apart must agree.
    void initTestCase() { setReduceMotion(true); }

    void aLaterVisitShowsThePageAsItWasLeft_data()
    {
        QTest::addColumn<Section>("section");
        for (const Section section : sidebarSections)
            QTest::newRow(qPrintable(sectionTitle(section))) << section;
    }

    // The page is held in a QPointer, so if it were deleted while away the pointer turns null and
    // the checks fail instead of touching a dead widget.
    void aLaterVisitShowsThePageAsItWasLeft()
    {
        QFETCH(Section, section);
        KeptPagesFixture f;
        ContentView &window = f.open(section);
        QPointer<QWidget> page = window.page();
        QVERIFY(page && page->isVisible());
        // Takes a snapshot of the child widget pointers; comparing lists of pointers later catches
        // widgets added, removed or reordered.
        const QList<QWidget *> parts = page->findChildren<QWidget *>();
        const QImage first = KeptPagesFixture::picture(window);

        // Away to a section of another page: History shows the day's.
        KeptPagesFixture::visit(window, pageOf(section) == Section::day ? Section::week : Section::day);
        // The page is only hidden, not destroyed, while another page shows.
        QVERIFY(page && !page->isVisible());
        KeptPagesFixture::visit(window, section);
        // window.page() must hand back the very same object, not an equal rebuild.
        QCOMPARE(window.page(), page.data());
        QVERIFY(page->isVisible());
        // Nothing made again.
        QCOMPARE(page->findChildren<QWidget *>(), parts);
        QCOMPARE(KeptPagesFixture::picture(window), first);
    }

    // Only these three sections hold state that lasts one visit; every other section keeps all of
    // its state.
    void aVisitStartsAsTheFirstDid_data()
    {
        QTest::addColumn<Section>("section");
        for (const Section section : {Section::fetch, Section::tasks, Section::guide})
            QTest::newRow(qPrintable(sectionTitle(section))) << section;
    }

    // What the board, Fetch and the guide show of their own lasts one visit:
    // a disclosure opened, a sheet, the board scrolled sideways or showing its
    // archive, a card lifted.
    void aVisitStartsAsTheFirstDid()
    {
        QFETCH(Section, section);
        KeptPagesFixture f;
        ContentView &window = f.open(section);
        // This picture is the reference both before and after the edits.
        const QImage first = KeptPagesFixture::picture(window);
        // The test requires the sheet to be deleted, not just hidden, after leaving; the QPointer
        // turns null only on deletion.
        QPointer<QDialog> sheet;
        // The page's view decides the branch, and the first match wins. Any page holding neither
        // FetchView nor TasksView is treated as the guide.
        if (auto *fetch = window.page()->findChild<FetchView *>()) {
            fetch->setShowHistory(true);
            fetch->review(f.b.fetch.ideas().first());
            sheet = fetch->sheet();
        } else if (auto *board = window.page()->findChild<TasksView *>()) {
            // QTRY_VERIFY polls until the board has a sideways range, then scrolls to its far end.
            QScrollBar *sideways = board->boardScroller()->horizontalScrollBar();
            QTRY_VERIFY(sideways->maximum() > 0);
            sideways->setValue(sideways->maximum());
            // lift is given the first card and the second list's id. After the return, the lifted
            // card, source and destination must all be cleared.
            board->lift(f.cards.first(), f.lists.at(1).id);
            board->setShowArchived(true);
            board->addListButton()->click();
            sheet = board->openSheet();
        } else {
            // Each part's toggle is clicked once, flipping every part away from how the first
            // visit showed it.
            for (GuideSection *part : window.page()->findChild<WelcomeView *>()->sections())
                part->toggle()->click();
        }
        settle();
        settleLayouts();
        // This guards the final comparison: if the edits left the picture unchanged, matching it
        // again would prove nothing.
        QVERIFY(KeptPagesFixture::picture(window) != first);

        KeptPagesFixture::visit(window, Section::day);
        // QTRY_VERIFY polls, so the sheet may be deleted later in the event loop rather than at
        // once.
        QTRY_VERIFY(!sheet);
        KeptPagesFixture::visit(window, section);
        if (auto *fetch = window.page()->findChild<FetchView *>()) {
            QVERIFY(!fetch->showHistory());
            QVERIFY(!fetch->reviewing());
            QVERIFY(!fetch->sheet());
        } else if (auto *board = window.page()->findChild<TasksView *>()) {
            QVERIFY(!board->showArchived());
            // With the archive off, the board view itself must be the one showing.
            QVERIFY(board->boardView()->isVisible());
            QCOMPARE(board->boardScroller()->horizontalScrollBar()->value(), 0);
            QVERIFY(!board->liftedCard() && !board->liftedSource() && !board->liftedDestination());
            QVERIFY(!board->addingColumn());
            QVERIFY(!board->openSheet());
        } else {
            QList<bool> open;
            for (GuideSection *part : window.page()->findChild<WelcomeView *>()->sections())
                open.append(part->isExpanded());
            // Four guide parts come back with only the first expanded, whatever the clicks did.
            QCOMPARE(open, (QList<bool>{true, false, false, false}));
        }
        QCOMPARE(KeptPagesFixture::picture(window), first);
    }

    // Each change string picks one branch in both if-chains of the test below. "shortcut" is
    // handled by the final else.
    void whatChangedAwayShowsOnReturn_data()
    {
        QTest::addColumn<Section>("section");
        QTest::addColumn<QString>("change");
        QTest::newRow("a card added to the board") << Section::tasks << "card";
        QTest::newRow("the filter on another project") << Section::tasks << "project";
        QTest::newRow("the filter on Unsorted") << Section::tasks << "unsorted";
        QTest::newRow("an excerpt fetched") << Section::fetch << "excerpt";
        QTest::newRow("the capture shortcut") << Section::guide << "shortcut";
    }

    void whatChangedAwayShowsOnReturn()
    {
        QFETCH(Section, section);
        QFETCH(QString, change);
        KeptPagesFixture f;
        ContentView &window = f.open(section);
        QPointer<QWidget> page = window.page();
        KeptPagesFixture::visit(window, Section::day);

        // Holds the new card's id; it is set only in the "card" row.
        std::optional<QUuid> card;
        if (change == QLatin1String("card")) {
            // The card goes in through a separate TaskBoards on the same store, not through the
            // hidden page.
            card = TaskBoards(f.b.f.store).addTask(f.garden, f.lists.at(2).id, QStringLiteral("Added while away"));
        } else if (change == QLatin1String("project")) {
            window.state().setProject(uuidText(f.lab));
        } else if (change == QLatin1String("unsorted")) {
            // An empty string names no project; the check after the return expects "all".
            window.state().setProject(QString());
        } else if (change == QLatin1String("excerpt")) {
            // value_or(-1) turns a failed delivery into a mismatch against 1 rather than an empty
            // optional.
            QCOMPARE(f.b.fetch.receive(liveDelivery()).value_or(-1), 1);
        } else {
            f.b.f.settings.setText(QStringLiteral("shortcutKey"), QStringLiteral("D"));
            f.b.f.capture.registerShortcut();
            // The label is checked here so that a failed registration is not blamed on the guide
            // page.
            QCOMPARE(f.b.f.capture.shortcutLabel(), QStringLiteral("Alt+D"));
        }
        // The changes are processed while the page is still hidden, before the visit back.
        settle();
        KeptPagesFixture::visit(window, section);
        // Each later check reads this same kept page, so it must have taken up the change without
        // being rebuilt.
        QCOMPARE(window.page(), page.data());

        if (change == QLatin1String("card")) {
            auto *board = page->findChild<TasksView *>();
            // The card added while away must have a view in the third list's column.
            QVERIFY(board->columnView(f.lists.at(2).id)->cardView(*card));
        } else if (change == QLatin1String("project")) {
            auto *board = page->findChild<TasksView *>();
            QCOMPARE(board->projectID(), std::optional(f.lab));
            QCOMPARE(board->picker()->currentText(), QStringLiteral("Lab"));
            // The board must show one column view per column of lab's board, not garden's.
            QCOMPARE(board->columnViews().size(), TaskBoards(f.b.f.store).taskBoard(f.lab)->columns.size());
        } else if (change == QLatin1String("unsorted")) {
            // The board looks at the filter on every visit: one naming no
            // project goes back to all projects.
            QCOMPARE(window.state().project(), QStringLiteral("all"));
            QVERIFY(page->findChild<TasksView *>()->noProjectView()->isVisible());
        } else if (change == QLatin1String("excerpt")) {
            QCOMPARE(page->findChild<FetchView *>()->cards().size(), 3);
        } else {
            QCOMPARE(page->findChild<WelcomeView *>()->shortcut(), QStringLiteral("Alt+D"));
        }
    }
};

QTEST_MAIN(TestKeptPages)
#include "test_keptpages.moc"
