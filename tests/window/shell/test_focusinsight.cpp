// Changes that come while the user is down a long page, offscreen: a tick
// that carries a card into the week's done plans above brings it into sight
// by the least scroll, one that leaves it in sight moves nothing; a Fetch
// delivery leaves "Your day" and the Fetch page where they were, with the
// focus on the same control, and a card set aside on the Fetch page hands
// the focus to the next card's "Review & keep".
#include "fetch/fetchrecords.h"
#include "fetch/view/fetchview.h"
#include "pagetesthelpers.h"
#include "ui/focushelpers.h"
#include "window/cards/entrycard.h"
#include "window/cards/entrylisting.h"
#include "window/cards/lazycolumn.h"
#include "window/pagekit/windowpage.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QtTest>

using namespace kesu;
using testsupport::FetchWindowFixture;
using testsupport::fetchedExcerpt;
using testsupport::liveDelivery;
using testsupport::WindowFixture;
using namespace testsupport::pages;

namespace {

QScrollArea *pageScroll(ContentView &window)
{
    return window.findChild<QScrollArea *>(QStringLiteral("pageScroll"));
}

EntryCard *cardFor(QWidget *page, const QString &text)
{
    for (LazyColumn *column : page->findChildren<LazyColumn *>())
        if (column->isVisibleTo(page))
            for (EntryCard *card : column->cards())
                if (card->entry().text == text)
                    return card;
    return nullptr;
}

// Scrolls so the widget's top, or its bottom, stands at this share of the view.
void scrollTo(QScrollArea *scroll, QWidget *widget, double share, bool bottom = false)
{
    // A card just made has its place only once the layouts have settled.
    settleLayouts();
    const int y = widget->mapTo(scroll->widget(), QPoint(0, bottom ? widget->height() : 0)).y();
    scroll->verticalScrollBar()->setValue(y - int(scroll->viewport()->height() * share));
    settle();
}

bool inSight(QScrollArea *scroll, QWidget *widget)
{
    return scroll->viewport()->rect().contains(QRect(widget->mapTo(scroll->viewport(), QPoint()), widget->size()));
}

} // namespace

class TestFocusInSight : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void aTickIntoTheDonePlansFollowsTheCardOnlyOutOfSight_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("ticked");
        QTest::addColumn<bool>("moves");
        for (const QSize size : {QSize(1150, 800), QSize(720, 540)}) {
            const QByteArray width = QByteArray::number(size.width());
            // The latest plan heads the done plans, a long way up; the
            // earliest one ends them, just above where it stood.
            QTest::newRow("to the top of the done plans " + width) << size << "Saturday plan" << true;
            QTest::newRow("to the end of the done plans " + width) << size << "Wednesday plan 11" << false;
        }
    }

    void aTickIntoTheDonePlansFollowsTheCardOnlyOutOfSight()
    {
        QFETCH(QSize, size);
        QFETCH(QString, ticked);
        QFETCH(bool, moves);
        WindowFixture f;
        for (int i = 0; i < 12; ++i) {
            const QString hour = QStringLiteral("%1:00").arg(8 + i, 2, 10, QLatin1Char('0'));
            f.store.add(QStringLiteral("Friday plan %1: the long southern bed watered, then the seedlings along "
                                       "the fence, and which of them took the heat")
                            .arg(i),
                        Kind::task, at(QStringLiteral("2026-06-12T") + hour));
            f.store.update(f.store.entries().last(), [](Entry &e) { e.completed = true; });
            f.store.add(QStringLiteral("Wednesday plan %1").arg(i), Kind::task,
                        at(QStringLiteral("2026-06-10T") + hour));
        }
        f.store.add(QStringLiteral("Saturday plan"), Kind::task, at("2026-06-13T09:00"));
        ContentView &window = f.make();
        window.state().setDate(at("2026-06-12T12:00"));
        window.state().setSection(Section::week);
        showActive(window, size);
        if (QTest::currentTestFailed())
            return;
        QScrollArea *scroll = pageScroll(window);
        QScrollBar *bar = scroll->verticalScrollBar();
        QWidget *page = window.page();
        QTRY_VERIFY_WITH_TIMEOUT((bar->setValue(bar->maximum()), cardFor(page, ticked)), 5000);
        EntryCard *card = cardFor(page, ticked);
        scrollTo(scroll, card, 0.5);
        QVERIFY(inSight(scroll, card));
        const int scrolled = bar->value();
        QVERIFY(scrolled > 1000);

        card->iconButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(card->iconButton(), Qt::Key_Space);
        QTRY_VERIFY(cardFor(page, ticked) && cardFor(page, ticked)->entry().completed);
        settle();
        QAbstractButton *tick = cardFor(page, ticked)->iconButton();
        QCOMPARE(QApplication::focusWidget(), tick);
        QCOMPARE(tick->accessibleName(), QStringLiteral("Mark “%1” not done").arg(ticked));
        bool moved = false;
        checkFocusInSight(scroll, scrolled, tick, &moved);
        QCOMPARE(moved, moves);
        // The whole card came into sight with its button.
        QVERIFY(inSight(scroll, cardFor(page, ticked)));
    }

    void aFetchDeliveryLeavesTheDayWhereItWas_data()
    {
        QTest::addColumn<double>("share"); // where the focused card's bottom stands in the view
        QTest::addColumn<bool>("moves");
        QTest::newRow("card in the middle") << 0.5 << false;
        // The banner coming above pushes it out at the bottom: the page follows.
        QTest::newRow("card at the bottom") << 0.99 << true;
    }

    void aFetchDeliveryLeavesTheDayWhereItWas()
    {
        QFETCH(double, share);
        QFETCH(bool, moves);
        // The excerpt is stamped by the store's clock, which no midnight moves here.
        const DateStamp noon = dateStampFrom(QDateTime({2026, 6, 12}, {12, 0}));
        FetchWindowFixture b({});
        b.f.store.setClock([noon] { return noon + 60; });
        for (int i = 0; i < 30; ++i)
            b.f.store.add(QStringLiteral("Plan %1 of a long day").arg(i), Kind::task, noon + i);
        ContentView &window = b.make();
        window.state().setDate(noon);
        showActive(window, QSize(1150, 800));
        if (QTest::currentTestFailed())
            return;
        QScrollArea *scroll = pageScroll(window);
        QWidget *page = window.page();
        const QString text = QStringLiteral("Plan 20 of a long day");
        const auto entry = std::find_if(b.f.store.entries().cbegin(), b.f.store.entries().cend(),
                                        [&](const Entry &e) { return e.text == text; });
        // Below the cards made for the view: made on asking, as a keyboard user reaching it would.
        EntryCard *card = qobject_cast<WindowPage *>(page)->cardFor(entry->id);
        QVERIFY(card);
        scrollTo(scroll, card, share, true);
        QVERIFY(inSight(scroll, card));
        const int scrolled = scroll->verticalScrollBar()->value();
        QVERIFY(scrolled > 400);
        QPointer<QWidget> focused = card->menuButton();
        focused->setFocus(Qt::TabFocusReason);

        QCOMPARE(b.fetch.receive(liveDelivery()).value_or(-1), 1);
        QAbstractButton *banner = page->findChild<QAbstractButton *>(QStringLiteral("fetchedBanner"));
        QTRY_VERIFY(banner->isVisibleTo(page));
        settle();
        QVERIFY(focused);
        QCOMPARE(QApplication::focusWidget(), focused.data());
        bool moved = false;
        checkFocusInSight(scroll, scrolled, focused, &moved);
        QCOMPARE(moved, moves);
    }

    void theFetchPageHoldsStillWhileExcerptsComeAndGo_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("next"); // which card has the focus after, counted from the focused one
        QTest::addColumn<QString>("control"); // and which of its controls
        QTest::newRow("a delivery") << "delivery" << 0 << "dismissButton";
        // The next excerpt's main action, "Review & keep".
        QTest::newRow("set aside") << "dismiss" << 1 << "reviewButton";
    }

    void theFetchPageHoldsStillWhileExcerptsComeAndGo()
    {
        QFETCH(QString, change);
        QFETCH(int, next);
        QFETCH(QString, control);
        QList<FetchedIdea> inbox;
        const DateStamp yesterday = dateStampNow() - 86400;
        for (int i = 0; i < 12; ++i)
            inbox.append(fetchedExcerpt(i, yesterday - 60 * i));
        FetchWindowFixture b(inbox);
        QVERIFY(b.written);
        ContentView &window = b.make();
        window.state().setSection(Section::fetch);
        showActive(window, QSize(1150, 800));
        if (QTest::currentTestFailed())
            return;
        auto *page = window.page()->findChild<FetchView *>();
        QVERIFY(page);
        QScrollArea *scroll = pageScroll(window);
        const QList<QWidget *> cards = page->cards();
        QCOMPARE(cards.size(), 12);
        const qsizetype at = 6;
        scrollTo(scroll, cards.at(at), 0.3);
        QVERIFY(inSight(scroll, cards.at(at)));
        const int scrolled = scroll->verticalScrollBar()->value();
        QVERIFY(scrolled > 1000);
        const QString expected = cards.at(at + next)->property("ideaID").toString();
        QPointer<QAbstractButton> dismiss = cards.at(at)->findChild<QAbstractButton *>(QStringLiteral("dismissButton"));
        dismiss->setFocus(Qt::TabFocusReason);

        if (change == QLatin1String("delivery")) {
            QCOMPARE(b.fetch.receive(liveDelivery()).value_or(-1), 1);
            QTRY_COMPARE(page->cards().size(), 13);
        } else {
            QTest::keyClick(dismiss, Qt::Key_Space);
            QTRY_COMPARE(page->cards().size(), 11);
        }
        settle();
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QCOMPARE(focus->objectName(), control);
        QCOMPARE(focus->parentWidget()->property("ideaID").toString(), expected);
        if (next == 0)
            QCOMPARE(focus, dismiss.data());
        checkFocusInSight(scroll, scrolled, focus);
    }

    // An edit that changes an entry's type carries its card to another
    // section of the week: to one not made yet far below, or past the cards
    // made so far of a long one. The focus goes with the card, to the same
    // control, and the page shows it.
    void aTypeChangeTakesTheFocusToTheMovedCard_data()
    {
        QTest::addColumn<QString>("moved");
        QTest::addColumn<int>("kind");
        QTest::newRow("to the open plans, not made yet") << "Done on Wednesday" << int(Kind::task);
        QTest::newRow("to the end of the insights") << "Done early on Tuesday" << int(Kind::insight);
    }

    void aTypeChangeTakesTheFocusToTheMovedCard()
    {
        QFETCH(QString, moved);
        QFETCH(int, kind);
        WindowFixture f;
        f.store.add(QStringLiteral("Done on Wednesday"), Kind::done, at("2026-06-10T09:00"));
        f.store.add(QStringLiteral("Done early on Tuesday"), Kind::done, at("2026-06-09T07:00"));
        // Insights later in the week, more than one batch of cards.
        for (int i = 0; i < 2 * EntryListing::batch; ++i)
            f.store.add(QStringLiteral("Insight %1: the cloth kept the seedlings cool through the afternoon").arg(i),
                        Kind::insight, at(QStringLiteral("2026-06-1%1T%2:00").arg(i % 3).arg(8 + i % 10, 2, 10,
                                                                                              QLatin1Char('0'))));
        for (int i = 0; i < 6; ++i)
            f.store.add(QStringLiteral("Open plan %1").arg(i), Kind::task, at("2026-06-11T09:00"));
        ContentView &window = f.make();
        window.state().setDate(at("2026-06-10T12:00"));
        window.state().setSection(Section::week);
        showActive(window, QSize(1150, 800));
        if (QTest::currentTestFailed())
            return;
        QWidget *page = window.page();
        EntryCard *card = cardFor(page, moved);
        QVERIFY(card);
        // The open plans' section starts with one card made.
        int openMade = 0;
        for (int i = 0; i < 6; ++i)
            openMade += cardFor(page, QStringLiteral("Open plan %1").arg(i)) != nullptr;
        QCOMPARE(openMade, 1);
        const QUuid id = card->entry().id;
        card->menuButton()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(card->menuButton()->hasFocus());

        Entry changed = card->entry();
        QVERIFY(f.store.update(changed, [kind](Entry &e) { e.kind = Kind(kind); }));
        QTRY_VERIFY(cardFor(page, moved) && cardFor(page, moved)->entry().kind == Kind(kind));
        settle();
        EntryCard *now = cardFor(page, moved);
        QCOMPARE(now->entry().id, id);
        QCOMPARE(QApplication::focusWidget(), now->menuButton());
        QVERIFY(inSight(pageScroll(window), now->menuButton()));
    }
};

QTEST_MAIN(TestFocusInSight)
#include "test_focusinsight.moc"
