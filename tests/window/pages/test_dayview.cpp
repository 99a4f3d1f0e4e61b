// The day page in the real window, offscreen: its blocks, where each kind
// of entry shows, the next thread day, the add buttons and the layout.
#include "journal/uuidtext.h"
#include "pagetesthelpers.h"
#include "window/cards/cardstack.h"
#include "window/pages/dayview.h"
#include "window/sheets/entryeditor.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

using namespace kesu;
using testsupport::WindowFixture;
using namespace testsupport::pages;

// Dates are wall-clock moments in UTC: "2026-06-12T09:30" is a Friday.
namespace {

// Adds an entry and then, only if asked, marks it completed or archived. It returns
// store.entries().last() again after the update, so the caller gets the entry with its flags set.
Entry add(Store &store, const QString &text, Kind kind, const QString &wallClock, bool completed = false,
          bool archived = false, std::optional<QUuid> project = std::nullopt)
{
    store.add(text, kind, at(wallClock), project);
    const Entry entry = store.entries().last();
    if (completed || archived)
        store.update(entry, [&](Entry &e) {
            e.completed = completed;
            e.archived = archived;
        });
    return store.entries().last();
}

// The first descendant with this object name that is visible to root, or nullptr.
QWidget *visible(QWidget *root, const QString &name)
{
    for (auto *w : root->findChildren<QWidget *>(name))
        if (w->isVisibleTo(root))
            return w;
    return nullptr;
}

// Tells the day columns apart by their "kind" property, which must equal rawValue(kind). Returns
// nullptr if no column matches.
QWidget *dayColumn(QWidget *page, Kind kind)
{
    for (auto *w : page->findChildren<QWidget *>(QStringLiteral("dayColumn")))
        if (w->property("kind").toString() == rawValue(kind))
            return w;
    return nullptr;
}

// The text of each entry card under root, in order, found among the
// card's labels from the texts the test wrote.
QStringList cards(QWidget *root, const QStringList &known)
{
    // A null root gives an empty list, so a missing block reads as "no cards" rather than
    // crashing.
    QStringList list;
    if (!root)
        return list;
    for (auto *card : root->findChildren<QWidget *>(QStringLiteral("entryCard"))) {
        if (!card->isVisibleTo(root))
            continue;
        // A card with no label from `known` is listed as "?". When several labels match, the last
        // one wins.
        QString found = QStringLiteral("?");
        for (auto *label : card->findChildren<QLabel *>())
            if (known.contains(label->text()))
                found = label->text();
        list << found;
    }
    return list;
}

QString labelText(QWidget *root, const QString &name)
{
    QWidget *w = visible(root, name);
    if (auto *label = qobject_cast<QLabel *>(w))
        return label->text();
    // Falls back to the "text" property for non-label widgets such as buttons. Gives an empty
    // string when nothing by that name is visible.
    return w ? w->property("text").toString() : QString();
}

QStringList labels(QWidget *root)
{
    QStringList list;
    for (auto *label : root->findChildren<QLabel *>())
        if (label->isVisibleTo(root))
            list << label->text();
    return list;
}

QAbstractButton *buttonNamed(QWidget *root, const QString &accessibleName)
{
    for (auto *b : root->findChildren<QAbstractButton *>())
        if (b->accessibleName() == accessibleName && b->isVisibleTo(root))
            return b;
    return nullptr;
}

} // namespace

class TestDayView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void emptyDay_data()
    {
        QTest::addColumn<bool>("showFox");
        QTest::addColumn<bool>("archivedOnly");
        QTest::newRow("with the mark") << true << false;
        QTest::newRow("without the mark") << false << false;
        // Archived entries still count as nothing, so the day shows as empty.
        QTest::newRow("only archived entries") << true << true;
    }

    void emptyDay()
    {
        QFETCH(bool, showFox);
        QFETCH(bool, archivedOnly);
        WindowFixture f;
        f.settings.setFlag(QStringLiteral("showFox"), showFox);
        if (archivedOnly) {
            add(f.store, "put away", Kind::task, "2026-06-12T10:00", true, true);
            add(f.store, "old thread", Kind::resume, "2026-06-12T11:00", false, true);
        }
        ContentView &window = f.make();
        window.state().setDate(at("2026-06-12T12:00"));
        showAt(window, 1150);
        QWidget *page = window.page();
        QCOMPARE(page->objectName(), QStringLiteral("dayPage"));

        QWidget *empty = visible(page, QStringLiteral("emptyDay"));
        QVERIFY(empty);
        QVERIFY(labels(empty).contains(QStringLiteral("A fresh page. No catching up required.")));
        QVERIFY(labels(empty).contains(
            QStringLiteral("Start with an intention, a small discovery, or something you made.")));
        auto *mark = empty->findChild<QLabel *>(QStringLiteral("dogMark"));
        QCOMPARE(mark != nullptr, showFox);
        if (mark)
            QCOMPARE(mark->font().pixelSize(), 65);

        // Every other block still shows.
        QVERIFY(!visible(page, QStringLiteral("fetchedBanner")));
        QCOMPARE(labelText(page, QStringLiteral("threadsTitle")), QStringLiteral("Threads for this day"));
        QVERIFY(labels(page).contains(QStringLiteral("No thread left for this day yet.")));
        QCOMPARE(labelText(dayColumn(page, Kind::task), QStringLiteral("columnHint")),
                 QStringLiteral("One intention is enough."));
        QCOMPARE(labelText(dayColumn(page, Kind::note), QStringLiteral("columnHint")),
                 QStringLiteral("The unexpected belongs here, too."));
        // 2026-06-12 is a Friday, so the next weekday is Monday the 15th.
        QCOMPARE(labelText(page, QStringLiteral("nextDayDate")), QStringLiteral("Next weekday: Monday, June 15, 2026"));
        QCOMPARE(labelText(page, QStringLiteral("dayCounts")),
                 QStringLiteral("0 planned tasks completed · 0 ideas · 0 experiments · 0 things created"));
        QVERIFY(buttonNamed(page, QStringLiteral("What felt meaningful today?")));
        QVERIFY(cards(page, {}).isEmpty());

        // The mark follows the setting without anything else changing.
        f.settings.setFlag(QStringLiteral("showFox"), !showFox);
        settle();
        QCOMPARE(visible(window.page(), QStringLiteral("dogMark")) != nullptr, !showFox);
    }

    void everyKindInItsPlace()
    {
        WindowFixture f;
        const QStringList known{"open plan",    "done plan",  "note",      "idea",
                                "experiment",   "insight",    "made",      "late thread",
                                "early thread", "reflection", "yesterday", "archived idea"};
        // Entries are added out of time order. The lists below then show the page's own ordering,
        // not the order of insertion.
        add(f.store, "late thread", Kind::resume, "2026-06-12T17:00");
        add(f.store, "open plan", Kind::task, "2026-06-12T08:00");
        add(f.store, "note", Kind::note, "2026-06-12T09:00");
        add(f.store, "done plan", Kind::task, "2026-06-12T07:00", true);
        // 00:00 and 23:59 are the two ends of June 12 and must both belong to it. 23:59 on June 11
        // must not.
        add(f.store, "idea", Kind::idea, "2026-06-12T00:00");
        add(f.store, "experiment", Kind::experiment, "2026-06-12T23:59");
        add(f.store, "early thread", Kind::resume, "2026-06-12T06:00");
        add(f.store, "insight", Kind::insight, "2026-06-12T10:00");
        add(f.store, "made", Kind::done, "2026-06-12T11:00");
        const Entry reflection = add(f.store, "reflection", Kind::reflection, "2026-06-12T21:00");
        add(f.store, "yesterday", Kind::note, "2026-06-11T23:59");
        add(f.store, "archived idea", Kind::idea, "2026-06-12T12:00", false, true);
        ContentView &window = f.make();
        window.state().setDate(at("2026-06-12T12:00"));
        showAt(window, 1150);
        QWidget *page = window.page();

        QVERIFY(!visible(page, QStringLiteral("emptyDay")));
        // Threads are listed by time, early before late, though the late one was added first.
        QCOMPARE(cards(visible(page, QStringLiteral("threadsBlock")), known),
                 (QStringList{"early thread", "late thread"}));
        // The open plan comes ahead of the completed one, although the completed one is earlier in
        // the day.
        QCOMPARE(cards(dayColumn(page, Kind::task), known), (QStringList{"open plan", "done plan"}));
        QCOMPARE(cards(dayColumn(page, Kind::note), known),
                 (QStringList{"note", "idea", "experiment", "insight", "made"}));
        QVERIFY(!visible(dayColumn(page, Kind::task), QStringLiteral("columnHint")));
        QVERIFY(cards(visible(page, QStringLiteral("summaryBlock")), known).isEmpty());
        // Nine cards: two threads, two plans and five in the second column. The reflection, the
        // entry from June 11 and the archived idea are not cards.
        QCOMPARE(cards(page, known).size(), 9);

        QCOMPARE(labelText(page, QStringLiteral("dayCounts")),
                 QStringLiteral("1 planned tasks completed · 1 ideas · 1 experiments · 1 things created"));
        auto *shown = qobject_cast<QLabel *>(visible(page, QStringLiteral("reflection")));
        QVERIFY(shown);
        QCOMPARE(shown->text(), QStringLiteral("reflection"));
        QVERIFY(shown->font().italic());
        // The reflection's edit button opens the editor on the reflection entry itself.
        buttonNamed(page, QStringLiteral("Edit reflection"))->click();
        QVERIFY(window.sheets().editing());
        QCOMPARE(window.sheets().editing()->id, reflection.id);
    }

    void followsTheJournal()
    {
        WindowFixture f;
        ContentView &window = f.make();
        window.state().setDate(at("2026-06-12T12:00"));
        showAt(window, 1150);
        QVERIFY(visible(window.page(), QStringLiteral("emptyDay")));

        // Adding to the store is enough for the page to update after the event loop runs; nothing
        // calls the page directly.
        const Entry plan = add(f.store, "water the beans", Kind::task, "2026-06-12T18:00");
        settle();
        QVERIFY(!visible(window.page(), QStringLiteral("emptyDay")));
        QCOMPARE(cards(dayColumn(window.page(), Kind::task), {"water the beans"}), QStringList{"water the beans"});

        // Completed, it counts and stays listed.
        f.store.update(plan, [](Entry &e) { e.completed = true; });
        settle();
        QCOMPARE(cards(dayColumn(window.page(), Kind::task), {"water the beans"}), QStringList{"water the beans"});
        QCOMPARE(labelText(window.page(), QStringLiteral("dayCounts")),
                 QStringLiteral("1 planned tasks completed · 0 ideas · 0 experiments · 0 things created"));

        // Archived, it is gone and the day is empty again.
        f.store.update(plan, [](Entry &e) { e.archived = true; });
        settle();
        QVERIFY(visible(window.page(), QStringLiteral("emptyDay")));
        QCOMPARE(labelText(window.page(), QStringLiteral("dayCounts")),
                 QStringLiteral("0 planned tasks completed · 0 ideas · 0 experiments · 0 things created"));
    }

    // "Today" is the store's clock, for the page as for an entry made on it:
    // pinned, it holds for both, and when it passes midnight both turn to
    // the new day together.
    void todayFollowsTheStoresClock()
    {
        WindowFixture f;
        DateStamp now = at("2026-06-12T23:59:59");
        // The lambda captures `now` by reference, so assigning `now` later moves the store's clock
        // without setting it again.
        f.store.setClock([&now] { return now; });
        const Entry late = add(f.store, "shut the greenhouse", Kind::note, "2026-06-12T23:00");
        ContentView &window = f.make();
        showAt(window, 1150);
        // The window opens on the clock's day, June 12, one second before midnight.
        QCOMPARE(labelText(window.page(), QStringLiteral("threadsTitle")), QStringLiteral("Today's thread"));
        QCOMPARE(labelText(window.page(), QStringLiteral("threadsDate")), QStringLiteral("Friday, June 12, 2026"));
        window.state().setDate(at("2026-06-11T12:00"));
        settle();
        QCOMPARE(labelText(window.page(), QStringLiteral("threadsTitle")), QStringLiteral("Threads for this day"));

        // One second past midnight. Navigating to the day section must now land on Saturday the
        // 13th.
        now = at("2026-06-13T00:00:01");
        window.state().navigate(Section::day);
        settle();
        QCOMPARE(labelText(window.page(), QStringLiteral("threadsTitle")), QStringLiteral("Today's thread"));
        QCOMPARE(labelText(window.page(), QStringLiteral("threadsDate")), QStringLiteral("Saturday, June 13, 2026"));

        // A next step of last night's note is taken now, on the new day.
        const QStringList known{"shut the greenhouse", "open the greenhouse"};
        // Last night's note is dated June 12, so the new day starts with no cards.
        QVERIFY(cards(window.page(), known).isEmpty());
        window.sheets().followEntry(late);
        EntryEditor *sheet = nullptr;
        for (auto *d : window.findChildren<EntryEditor *>())
            if (d->isVisible())
                sheet = d;
        QVERIFY(sheet);
        sheet->setText(QStringLiteral("open the greenhouse"));
        sheet->save();
        // The follow-up is dated by the clock at saving time, not by the followed note's date.
        QCOMPARE(f.store.entries().last().date, now);
        settle();
        QCOMPARE(cards(window.page(), known), QStringList{"open the greenhouse"});
    }

    void nextThreadDay_data()
    {
        QTest::addColumn<QString>("day");
        QTest::addColumn<bool>("weekends");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("listed");

        // The Monday threads are listed late (20:00) ahead of early (06:00). The archived Monday
        // thread never shows.
        const QStringList monday{"monday late", "monday early"};
        // Friday, Saturday and Sunday all lead to Monday while weekends are off.
        QTest::newRow("Friday") << "2026-06-12T09:00" << false << "Next weekday: Monday, June 15, 2026" << monday;
        QTest::newRow("Saturday") << "2026-06-13T09:00" << false << "Next weekday: Monday, June 15, 2026" << monday;
        QTest::newRow("Sunday") << "2026-06-14T09:00" << false << "Next weekday: Monday, June 15, 2026" << monday;
        // With weekends on, Friday leads to Saturday, and only Saturday's thread is listed.
        QTest::newRow("Friday, weekends too")
            << "2026-06-12T09:00" << true << "Next day: Saturday, June 13, 2026" << QStringList{"saturday"};
        QTest::newRow("Monday") << "2026-06-15T09:00" << false << "Next weekday: Tuesday, June 16, 2026"
                                << QStringList{"tuesday"};
    }

    void nextThreadDay()
    {
        QFETCH(QString, day);
        QFETCH(bool, weekends);
        QFETCH(QString, line);
        QFETCH(QStringList, listed);
        WindowFixture f;
        f.settings.setFlag(QStringLiteral("threadIncludeWeekends"), weekends);
        const QStringList known{"monday late", "monday early", "monday archived", "saturday", "tuesday"};
        add(f.store, "monday late", Kind::resume, "2026-06-15T20:00");
        add(f.store, "saturday", Kind::resume, "2026-06-13T09:00");
        add(f.store, "monday archived", Kind::resume, "2026-06-15T08:00", false, true);
        add(f.store, "monday early", Kind::resume, "2026-06-15T06:00");
        add(f.store, "tuesday", Kind::resume, "2026-06-16T10:00");
        ContentView &window = f.make();
        window.state().setDate(at(day));
        showAt(window, 1150);
        QWidget *next = visible(window.page(), QStringLiteral("nextDayBlock"));
        QCOMPARE(labelText(next, QStringLiteral("nextDayTitle")), QStringLiteral("Leave a thread for tomorrow"));
        QCOMPARE(labelText(next, QStringLiteral("nextDayDate")), line);
        QCOMPARE(cards(next, known), listed);
    }

    void nextDayFollowsSettingFilterAndSearch()
    {
        WindowFixture f;
        const auto garden = f.store.addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
        const QStringList known{"water the beans", "call the bank"};
        add(f.store, "water the beans", Kind::resume, "2026-06-15T08:00", false, false, garden);
        add(f.store, "call the bank", Kind::resume, "2026-06-15T09:00");
        ContentView &window = f.make();
        window.state().setDate(at("2026-06-12T09:00"));
        showAt(window, 1150);
        // With no filter, both Monday threads show on Friday's next-day block.
        QCOMPARE(cards(window.page(), known), known);

        window.state().setProject(uuidText(*garden));
        settle();
        QCOMPARE(cards(window.page(), known), QStringList{"water the beans"});
        window.state().setProject(QStringLiteral("all"));
        // "all" clears the project filter. The search "BANK" still finds "call the bank", so
        // matching ignores case.
        window.state().setQuery(QStringLiteral("BANK"));
        settle();
        QCOMPARE(cards(window.page(), known), QStringList{"call the bank"});

        // With weekends on, the next day is Saturday, which has no threads, so the block lists
        // nothing.
        f.settings.setFlag(QStringLiteral("threadIncludeWeekends"), true);
        settle();
        QCOMPARE(labelText(window.page(), QStringLiteral("nextDayDate")),
                 QStringLiteral("Next day: Saturday, June 13, 2026"));
        QVERIFY(cards(window.page(), known).isEmpty());
    }

    void addButtonsCompose_data()
    {
        QTest::addColumn<QString>("button"); // a column's kind, or a button's name
        QTest::addColumn<Kind>("kind");
        QTest::newRow("What I planned") << "Add a plan" << Kind::task;
        QTest::newRow("What unfolded") << "Add a thought" << Kind::note;
        QTest::newRow("threads") << "Add where to continue…" << Kind::resume;
        QTest::newRow("summary") << "What felt meaningful today?" << Kind::note;
    }

    void addButtonsCompose()
    {
        QFETCH(QString, button);
        QFETCH(Kind, kind);
        WindowFixture f;
        const auto garden = f.store.addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
        ContentView &window = f.make();
        const DateStamp day = at("2026-06-12T00:00");
        window.state().setDate(day);
        window.state().setProject(uuidText(*garden));
        showAt(window, 1150);
        QAbstractButton *b = nullptr;
        // The two column rows use the column's own "columnAdd" button, which must carry the row's
        // name as its accessible name and take Tab focus. The other rows look up a button by
        // accessible name anywhere on the page.
        if (auto *column = dayColumn(window.page(), kind); column && button.startsWith(QStringLiteral("Add a "))) {
            b = qobject_cast<QAbstractButton *>(column->findChild<QWidget *>(QStringLiteral("columnAdd")));
            QCOMPARE(b->accessibleName(), button);
            QVERIFY(b->focusPolicy() & Qt::TabFocus);
        } else {
            b = buttonNamed(window.page(), button);
        }
        QVERIFY(b);
        b->click();
        QVERIFY(window.sheets().composer());
        QCOMPARE(window.sheets().composer()->kind, kind);
        // The composer takes the shown day, here its midnight, and the project of the current
        // filter.
        QCOMPARE(window.sheets().composer()->date, day);
        QCOMPARE(window.sheets().composer()->projectID, garden);
        // The project comes from the filter, yet the composer still reports projectIsPreset as
        // false.
        QCOMPARE(window.sheets().composer()->projectIsPreset, false);
    }

    void busyDayMakesCardsAsTheyScrollIntoView()
    {
        WindowFixture f;
        // 120 plans at the same moment, far more than fit on screen, so most cards are not made at
        // first.
        for (int i = 0; i < 120; ++i)
            add(f.store, QStringLiteral("plan %1").arg(i), Kind::task, "2026-06-12T08:00");
        ContentView &window = f.make();
        window.state().setDate(at("2026-06-12T12:00"));
        showAt(window, 1150);
        auto *stack = dayColumn(window.page(), Kind::task)->findChild<CardStack *>();
        QCOMPARE(stack->totalCount(), 120);
        QVERIFY(stack->builtCount() < 120);

        // Tab from the last card made so far makes the next ones.
        const int before = stack->builtCount();
        QWidget *last = stack->findChildren<QWidget *>(QStringLiteral("entryCard")).last();
        // Gives Tab focus to the first focusable, visible and enabled widget in the last card made
        // so far. Focus reaching the edge of the built cards must make more of them.
        for (QWidget *w : last->findChildren<QWidget *>())
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(last) && w->isEnabled()) {
                w->setFocus(Qt::TabFocusReason);
                break;
            }
        QVERIFY(last->isAncestorOf(QApplication::focusWidget()));
        QTRY_VERIFY(stack->builtCount() > before);

        QScrollBar *bar = window.findChild<QScrollArea *>(QStringLiteral("pageScroll"))->verticalScrollBar();
        // Each retry scrolls to the current bottom, which grows as cards are made, until all 120
        // exist. Five seconds are allowed for this.
        QTRY_VERIFY_WITH_TIMEOUT((bar->setValue(bar->maximum()), stack->builtCount() == 120), 5000);
        QCOMPARE(labelText(window.page(), QStringLiteral("dayCounts")),
                 QStringLiteral("0 planned tasks completed · 0 ideas · 0 experiments · 0 things created"));
    }

    void columnsStackWhenCompact_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1049") << 1049;
        QTest::newRow("1050") << 1050;
        QTest::newRow("1150") << 1150;
    }

    void columnsStackWhenCompact()
    {
        QFETCH(int, width);
        WindowFixture f;
        for (int i = 0; i < 4; ++i)
            add(f.store, QStringLiteral("plan %1").arg(i), Kind::task, "2026-06-12T08:00");
        ContentView &window = f.make();
        window.state().setDate(at("2026-06-12T12:00"));
        showAt(window, width);
        QWidget *planned = dayColumn(window.page(), Kind::task);
        QWidget *unfolded = dayColumn(window.page(), Kind::note);
        QTRY_VERIFY(planned->height() > 0 && unfolded->height() > 0);
        // Each column keeps at least 220 pixels of height, even the empty second column.
        QVERIFY(planned->height() >= 220);
        QVERIFY(unfolded->height() >= 220);
        auto *row = planned->parentWidget();
        if (width < 1050) {
            QCOMPARE(planned->x(), unfolded->x());
            QCOMPARE(planned->width(), row->width());
            QCOMPARE(unfolded->width(), row->width());
            // geometry().bottom() is y + height - 1, hence the extra - 1. Stacked columns are 20
            // pixels apart.
            QCOMPARE(unfolded->y() - planned->geometry().bottom() - 1, 20);
        } else {
            QCOMPARE(planned->y(), unfolded->y());
            // Side by side, the columns are 20 pixels apart and differ in width by at most one
            // pixel from rounding.
            QCOMPARE(unfolded->x() - planned->geometry().right() - 1, 20);
            QVERIFY(qAbs(planned->width() - unfolded->width()) <= 1);
            // Top-aligned: the short column keeps its own height.
            QVERIFY(planned->height() > unfolded->height());
        }
    }
};

QTEST_MAIN(TestDayView)
#include "test_dayview.moc"
