// A long "Your day" and a long "Your week" on a real X server, scrolled
// down: a tick, an archive from the card's menu by keyboard and an edit in
// the sheet each leave the page where it was and the focus on the control
// the user was on, or on the next card's when the card left; a card the
// change carried out of sight is followed by the least scroll. A thought
// caught in the capture panel meanwhile leaves the day as it was, and a
// card moved on the board by its menu keeps the focus in its new list.
// KESU_SCREENSHOT=/some/folder keeps a picture before and after the tick.
#include "capture/capturepanel.h"
#include "capture/floatingcapture.h"
#include "capture/captureeditor.h"
#include "journal/taskboards.h"
#include "journal/uuidtext.h"
#include "pagetesthelpers.h"
#include "tasks/view/taskcardview.h"
#include "tasks/view/taskcolumnview.h"
#include "tasks/view/tasksview.h"
#include "testsupport/looks.h"
#include "window/cards/entrycard.h"
#include "window/cards/lazycolumn.h"
#include "window/sheets/entryeditor.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPointer>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace kesu;
using testsupport::WindowFixture;
using namespace testsupport::pages;

namespace {

EntryCard *cardFor(QWidget *page, const QUuid &id)
{
    for (LazyColumn *column : page->findChildren<LazyColumn *>())
        if (column->isVisibleTo(page))
            for (EntryCard *card : column->cards())
                if (card->entry().id == id)
                    return card;
    return nullptr;
}

Entry stored(const Store &store, const QUuid &id)
{
    for (const Entry &e : store.entries())
        if (e.id == id)
            return e;
    return {};
}

// A card wholly in view that the test may pick.
EntryCard *cardInView(QScrollArea *scroll, QWidget *page, const std::function<bool(const Entry &)> &wanted)
{
    QWidget *viewport = scroll->viewport();
    for (LazyColumn *column : page->findChildren<LazyColumn *>()) {
        if (!column->isVisibleTo(page))
            continue;
        for (EntryCard *card : column->cards()) {
            const int top = card->mapTo(viewport, QPoint()).y();
            if (top >= 0 && top + card->height() <= viewport->height() && wanted(card->entry()))
                return card;
        }
    }
    return nullptr;
}

// The card the Tab key reaches after this one.
QUuid nextCard(EntryCard *card)
{
    for (QWidget *w = card->menuButton()->nextInFocusChain(); w && !w->isWindow(); w = w->nextInFocusChain()) {
        auto *other = qobject_cast<EntryCard *>(w->parentWidget());
        if (other && other != card && other->isVisible() && (w->focusPolicy() & Qt::TabFocus))
            return other->entry().id;
    }
    return {};
}

void keep(ContentView &window, const QString &name)
{
    testsupport::keepScreenshot(&window, name);
}

QString longText(int i)
{
    return QStringLiteral("Entry %1: water the long southern bed, then the seedlings along the fence, "
                          "and write down which of them took the heat of the afternoon")
               .arg(i);
}

} // namespace

class TestHoldStillX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void changesLeaveThePageWhereItWas_data()
    {
        QTest::addColumn<Section>("section");
        QTest::addColumn<QSize>("size");
        QTest::newRow("day 1150") << Section::day << QSize(1150, 800);
        QTest::newRow("day 720") << Section::day << QSize(720, 540);
        QTest::newRow("week 1150") << Section::week << QSize(1150, 800);
        QTest::newRow("week 720") << Section::week << QSize(720, 540);
    }

    void changesLeaveThePageWhereItWas()
    {
        QFETCH(Section, section);
        QFETCH(QSize, size);
        WindowFixture f;
        const QUuid garden = *f.store.addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
        // Thirty plans and twenty notes on Friday, half the plans done, and ideas on Wednesday.
        for (int i = 0; i < 50; ++i) {
            const QString text = longText(i);
            const Kind kind = i < 30 ? Kind::task : i < 40 ? Kind::note : Kind::idea;
            const QString when = i < 40 ? QStringLiteral("2026-06-12T%1:00").arg(6 + i % 12, 2, 10, QLatin1Char('0'))
                                        : QStringLiteral("2026-06-10T12:00");
            f.store.add(text, kind, at(when), garden);
            if (kind == Kind::task && i % 2)
                f.store.update(f.store.entries().last(), [](Entry &e) { e.completed = true; });
        }
        ContentView &window = f.make();
        window.state().setDate(at("2026-06-12T12:00"));
        window.state().setSection(section);
        showActive(window, size);
        if (QTest::currentTestFailed())
            return;
        auto *scroll = window.findChild<QScrollArea *>(QStringLiteral("pageScroll"));
        QScrollBar *bar = scroll->verticalScrollBar();
        // The page ends at its cards, which are made as the view comes near
        // them: down to the end until the page is a long one.
        QTRY_VERIFY2((bar->setValue(bar->maximum()), bar->maximum() > 800), qPrintable(QString::number(bar->maximum())));
        QWidget *page = window.page();
        // Down by half a view at a time until open tasks are in view, a long way down.
        const auto open = [](const Entry &e) { return e.kind == Kind::task && !e.completed; };
        bar->setValue(bar->maximum() / 2);
        settle();
        for (int step = 0; step < 40 && !(bar->value() > 1000 && cardInView(scroll, page, open)); ++step) {
            bar->setValue(bar->value() + scroll->viewport()->height() / 2);
            settle();
        }
        QVERIFY(bar->value() < bar->maximum() - 200);
        int scrolled = bar->value();
        const QString shot = QStringLiteral("holdstill-%1-%2").arg(section == Section::day ? "day" : "week").arg(size.width());

        // 1. A tick on an open task, by keyboard.
        EntryCard *card = cardInView(scroll, page, open);
        QVERIFY(card);
        const QUuid ticked = card->entry().id;
        card->iconButton()->setFocus(Qt::TabFocusReason);
        keep(window, shot + QStringLiteral("-before"));
        QTest::keyClick(card->iconButton(), Qt::Key_Space);
        QTRY_VERIFY(stored(f.store, ticked).completed);
        QTRY_VERIFY(cardFor(page, ticked) && cardFor(page, ticked)->entry().completed);
        settle();
        QCOMPARE(QApplication::focusWidget(), cardFor(page, ticked)->iconButton());
        // The week moves a ticked plan up into "Plans brought to life": the
        // page follows it only when it left the view.
        bool moved = false;
        checkFocusInSight(scroll, scrolled, cardFor(page, ticked)->iconButton(), &moved);
        QCOMPARE(moved && section == Section::day, false);
        scrolled = bar->value();
        keep(window, shot + QStringLiteral("-after"));

        // 2. "Archive" from the card's menu, by keyboard: the next card takes the focus.
        card = cardInView(scroll, page, [ticked](const Entry &e) { return e.id != ticked; });
        QVERIFY(card);
        const QUuid archived = card->entry().id;
        const QUuid next = nextCard(card);
        QVERIFY(!next.isNull());
        card->menuButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(card->menuButton(), Qt::Key_Space);
        QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QTest::keyClick(menu, Qt::Key_Up);
        QTRY_COMPARE(menu->activeAction() ? menu->activeAction()->text() : QString(), QStringLiteral("Archive"));
        QTest::keyClick(menu, Qt::Key_Return);
        QTRY_VERIFY(stored(f.store, archived).archived);
        QTRY_VERIFY(!cardFor(page, archived));
        settle();
        QCOMPARE(bar->value(), scrolled);
        QVERIFY(cardFor(page, next));
        QCOMPARE(QApplication::focusWidget(), cardFor(page, next)->menuButton());

        // 3. "Edit…" from the menu and the sheet's save: back on the same card's menu.
        card = cardInView(scroll, page, [ticked](const Entry &e) { return e.id != ticked; });
        QVERIFY(card);
        const QUuid edited = card->entry().id;
        card->menuButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(card->menuButton(), Qt::Key_Space);
        QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
        menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QTest::keyClick(menu, Qt::Key_Down);
        QTRY_COMPARE(menu->activeAction() ? menu->activeAction()->text() : QString(), QStringLiteral("Edit…"));
        QTest::keyClick(menu, Qt::Key_Return);
        QPointer<EntryEditor> sheet;
        QTRY_VERIFY((sheet = window.findChild<EntryEditor *>()) && sheet->isVisible());
        sheet->textArea()->setPlainText(QStringLiteral("Edited in the sheet"));
        QTRY_VERIFY(sheet->isVisible());
        QAbstractButton *save = nullptr;
        for (auto *b : sheet->findChildren<QAbstractButton *>())
            if (b->text() == QLatin1String("Save") && b->isVisible())
                save = b;
        QVERIFY(save && save->isEnabled());
        save->click();
        QTRY_COMPARE(stored(f.store, edited).text, QStringLiteral("Edited in the sheet"));
        QTRY_VERIFY(!sheet || !sheet->isVisible());
        QTRY_VERIFY(window.isActiveWindow());
        settle();
        QCOMPARE(bar->value(), scrolled);
        QVERIFY(cardFor(page, edited));
        QCOMPARE(cardFor(page, edited)->entry().text, QStringLiteral("Edited in the sheet"));
        QTRY_COMPARE(QApplication::focusWidget(), cardFor(page, edited)->menuButton());
    }

    void aCardMovedByKeyboardOnTheBoardKeepsTheFocus_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("boardMoves"); // the receiving list is out of sight sideways
        QTest::newRow("1150") << QSize(1150, 800) << false;
        QTest::newRow("720") << QSize(720, 540) << true;
    }

    // The card's menu by the Menu key, "Move to" and the third list by the
    // arrows: the focus follows the card into its new list.
    void aCardMovedByKeyboardOnTheBoardKeepsTheFocus()
    {
        QFETCH(QSize, size);
        QFETCH(bool, boardMoves);
        WindowFixture f;
        const QUuid garden = *f.store.addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
        TaskBoards tasks(f.store);
        QVERIFY(tasks.ensureTaskBoard(garden));
        const QList<TaskColumn> columns = tasks.taskBoard(garden)->columns;
        QList<QUuid> cards;
        for (int i = 0; i < 3; ++i)
            cards.append(*tasks.addTask(garden, columns.at(0).id, QStringLiteral("Card %1").arg(i), QString()));
        ContentView &window = f.make();
        window.state().setProject(uuidText(garden));
        window.state().setSection(Section::tasks);
        showActive(window, size);
        if (QTest::currentTestFailed())
            return;
        auto *board = window.page()->findChild<TasksView *>();
        QVERIFY(board);
        QTRY_VERIFY(board->columnView(columns.at(0).id) && board->columnView(columns.at(0).id)->cardView(cards.at(1)));
        QScrollBar *sideways = board->boardScroller()->horizontalScrollBar();
        const int scrolled = sideways->value();
        TaskCardView *card = board->columnView(columns.at(0).id)->cardView(cards.at(1));
        card->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), card);

        QTest::keyClick(card, Qt::Key_Menu);
        QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QTRY_COMPARE(menu->activeAction() ? menu->activeAction()->text() : QString(), QStringLiteral("Move to"));
        QTest::keyClick(menu, Qt::Key_Right);
        QTRY_VERIFY(QApplication::activePopupWidget() && QApplication::activePopupWidget() != menu);
        auto *lists = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        for (int i = 0; i < 3 && !(lists->activeAction() && lists->activeAction()->text() == columns.at(2).title); ++i)
            QTest::keyClick(lists, Qt::Key_Down);
        QTRY_COMPARE(lists->activeAction() ? lists->activeAction()->text() : QString(), columns.at(2).title);
        QTest::keyClick(lists, Qt::Key_Return);

        QTRY_VERIFY(board->columnView(columns.at(2).id)->cardView(cards.at(1)));
        QTRY_VERIFY(!QApplication::activePopupWidget());
        settle();
        TaskCardView *moved = board->columnView(columns.at(2).id)->cardView(cards.at(1));
        QTRY_COMPARE(QApplication::focusWidget(), moved);
        QWidget *viewport = board->boardScroller()->viewport();
        QVERIFY(viewport->rect().contains(QRect(moved->mapTo(viewport, QPoint()), moved->size())));
        QCOMPARE(sideways->value() != scrolled, boardMoves);
    }

    void aCaptureFromThePanelLeavesTheDayWhereItWas_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1150") << QSize(1150, 800);
        QTest::newRow("720") << QSize(720, 540);
    }

    // The panel takes the keyboard and gives it back once the thought is
    // saved; the day gains the new card below and stays put under the user.
    void aCaptureFromThePanelLeavesTheDayWhereItWas()
    {
        QFETCH(QSize, size);
        WindowFixture f;
        for (int i = 0; i < 40; ++i)
            f.store.add(longText(i), i < 30 ? Kind::task : Kind::note,
                        at(QStringLiteral("2026-06-12T%1:00").arg(6 + i % 12, 2, 10, QLatin1Char('0'))));
        f.capture.prepare();
        auto *capture = qobject_cast<FloatingCapture *>(f.capture.panel()->hostingView()->rootView());
        QVERIFY(capture);
        f.store.setClock([] { return at("2026-06-12T18:30"); });
        ContentView &window = f.make();
        window.state().setDate(at("2026-06-12T12:00"));
        showActive(window, size);
        if (QTest::currentTestFailed())
            return;
        auto *scroll = window.findChild<QScrollArea *>(QStringLiteral("pageScroll"));
        QScrollBar *bar = scroll->verticalScrollBar();
        // The page ends at its cards, which are made as the view comes near
        // them: down to the end until the page is a long one.
        QTRY_VERIFY2((bar->setValue(bar->maximum()), bar->maximum() > 800), qPrintable(QString::number(bar->maximum())));
        QWidget *page = window.page();
        bar->setValue(bar->maximum() / 2);
        settle();
        const int scrolled = bar->value();
        // A thought below the place the new one takes, else a plan beside it.
        EntryCard *card = cardInView(scroll, page, [](const Entry &e) { return e.kind == Kind::note; });
        if (!card)
            card = cardInView(scroll, page, [](const Entry &e) { return e.kind == Kind::task; });
        QVERIFY(card);
        QPointer<QWidget> control = card->menuButton();
        control->setFocus(Qt::TabFocusReason);

        f.capture.show();
        QVERIFY(QTest::qWaitForWindowActive(f.capture.panel()));
        QTRY_VERIFY(capture->editor()->textView()->hasFocus());
        QTest::keyClicks(capture->editor()->textView(), QStringLiteral("Caught while reading the day"));
        QTest::keyClick(capture->editor()->textView(), Qt::Key_Return);
        QTRY_VERIFY(!f.capture.panel()->isVisible());
        QCOMPARE(f.store.entries().last().text, QStringLiteral("Caught while reading the day"));
        QTRY_VERIFY(cardFor(page, f.store.entries().last().id));
        // Back in the window, as the window manager or the user brings it.
        window.activateWindow();
        QTRY_VERIFY(window.isActiveWindow());
        settle();
        QVERIFY(control);
        QTRY_COMPARE(QApplication::focusWidget(), control.data());
        checkFocusInSight(scroll, scrolled, control);
    }
};

QTEST_MAIN(TestHoldStillX11)
#include "test_holdstill_x11.moc"
