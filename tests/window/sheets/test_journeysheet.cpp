// The journey sheet over one small thread: order, what is left out, the
// archived mark, closing, and redrawing while open.
#include "journal/storefixture.h"
#include "journal/weekmarkdown.h"
#include "testsupport/accessibilityevents.h"
#include "ui/plainlabel.h"
#include "window/sheets/journeysheet.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace kesu;
using testsupport::AccessibleEventSpy;

namespace {

// A →  B → C, and D, another next step of A dated before B but written
// after C.
struct Thread
{
    // One change call appends five entries. Their dates are unrelated 5, A 10, D 20, B 30, C 40,
    // but D is appended last, so list order and date order differ. The ids are kept so tests can
    // find and edit each entry.
    explicit Thread(const QString &folder)
        : store(folder)
    {
        store.change([&](Store::Lists &lists) {
            // Builds one entry with a fresh id and appends it. It returns the id so later entries
            // can name it as their parent.
            const auto make = [&](const QString &text, DateStamp date, std::optional<QUuid> parent, Kind kind) {
                Entry e;
                e.id = QUuid::createUuid();
                e.text = text;
                e.date = date;
                e.parentID = parent;
                e.kind = kind;
                lists.entries.append(e);
                return e.id;
            };
            make(QStringLiteral("unrelated"), 5, std::nullopt, Kind::note);
            a = make(QStringLiteral("A"), 10, std::nullopt, Kind::idea);
            b = make(QStringLiteral("B"), 30, a, Kind::experiment);
            c = make(QStringLiteral("C"), 40, b, Kind::note);
            d = make(QStringLiteral("D"), 20, a, Kind::experiment);
            return true;
        });
    }
    // Reads the current stored copy, since tests edit entries through the store; an unknown id
    // gives a default Entry.
    Entry entry(const QUuid &id) const
    {
        for (const Entry &e : store.entries())
            if (e.id == id)
                return e;
        return {};
    }

    // Declared before the ids, and initialised in the constructor's list, so the store exists
    // before the body writes into it.
    OpenStore store;
    QUuid a, b, c, d;
};

// A thread of `steps` entries, each the next step of the one before, of
// texts of many lengths; every `archivedEvery`-th is archived (0: none).
void writeChain(OpenStore &store, int steps, int archivedEvery = 0)
{
    // All entries go in through one change call. Each new entry's parent is the one before, and
    // the first entry has none.
    store.change([&](Store::Lists &lists) {
        std::optional<QUuid> previous;
        for (int i = 0; i < steps; ++i) {
            Entry e;
            e.id = QUuid::createUuid();
            // The repeat count i % 7 * 4 runs from 0 to 24 and back; for example step 3 gets 12
            // repeats. Texts of varied length give boxes of varied height.
            e.text = QStringLiteral("Step %1 ").arg(i) + QStringLiteral("and a few more words ").repeated(i % 7 * 4);
            // The date is the index, so date order matches the chain's order.
            e.date = i;
            // Index 0 counts as a multiple, so with archivedEvery 5, steps 0, 5, 10 and so on are
            // archived.
            e.archived = archivedEvery > 0 && i % archivedEvery == 0;
            e.parentID = previous;
            previous = e.id;
            lists.entries.append(e);
        }
        return true;
    });
}

// The entries the sheet holds, in its order, read without looking at any widgets.
QStringList texts(const JourneySheet &view)
{
    QStringList out;
    for (const Entry &e : view.shown())
        out << e.text;
    return out;
}

// What each item shows on screen, line by line.
QStringList lines(const JourneySheet &view)
{
    QStringList out;
    // The sheet's step boxes are sorted by their y position, because findChildren order is not
    // screen order. Hidden boxes are skipped, and each box's visible labels are joined with "|".
    auto steps = view.findChildren<QWidget *>(QStringLiteral("journeyStep"));
    std::sort(steps.begin(), steps.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
    for (const QWidget *step : steps) {
        if (!step->isVisibleTo(&view))
            continue;
        QStringList shown;
        for (const QLabel *label : step->findChildren<QLabel *>())
            if (label->isVisibleTo(step))
                shown << label->text();
        out << shown.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

class TestJourneySheet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Shown first are the viewed entry's ancestors, oldest first, then the viewed entry, then the
    // steps after it by date. From A, D (20) comes before B (30) and C (40). From B, the sibling D
    // is not on its line and is left out. An entry with no parent or children stands alone.
    void showsTheLineageThenLaterStepsByDate_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("from the root") << QStringLiteral("A")
                                       << QStringList{QStringLiteral("A"), QStringLiteral("D"), QStringLiteral("B"),
                                                      QStringLiteral("C")};
        QTest::newRow("from the middle, without its sibling")
            << QStringLiteral("B") << QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        QTest::newRow("from the end") << QStringLiteral("C")
                                      << QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        QTest::newRow("from the other branch")
            << QStringLiteral("D") << QStringList{QStringLiteral("A"), QStringLiteral("D")};
        QTest::newRow("alone") << QStringLiteral("unrelated") << QStringList{QStringLiteral("unrelated")};
    }

    void showsTheLineageThenLaterStepsByDate()
    {
        QFETCH(QString, from);
        QFETCH(QStringList, shown);
        QTemporaryDir dir;
        Thread thread(dir.path());
        // Entries are found by text, since each text in the thread is unique.
        Entry viewed;
        for (const Entry &e : thread.store.entries())
            if (e.text == from)
                viewed = e;
        JourneySheet view(thread.store, viewed);
        view.show();
        QCOMPARE(texts(view), shown);
        // Each shown entry has exactly one visible step box.
        QCOMPARE(lines(view).size(), shown.size());
    }

    // C is archived first. Each line is the type's display name, the text and the date, with
    // "Archived" only on C. The title for a thread started by an idea is "An idea, taking shape.".
    void eachStepShowsTypeTextDateAndArchived()
    {
        QTemporaryDir dir;
        Thread thread(dir.path());
        QVERIFY(thread.store.update(thread.entry(thread.c), [](Entry &e) { e.archived = true; }));
        JourneySheet view(thread.store, thread.entry(thread.b));
        view.show();
        QCOMPARE(view.size(), QSize(580, 540));
        QCOMPARE(view.findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("An idea, taking shape."));
        // The expected dates are made with markdownDate in the current locale and system time
        // zone.
        const auto date = [](DateStamp stamp) { return markdownDate(stamp, QLocale(), QTimeZone::systemTimeZone()); };
        QCOMPARE(lines(view),
                 (QStringList{QStringLiteral("Idea|A|") + date(10), QStringLiteral("Experiment|B|") + date(30),
                              QStringLiteral("Thought|C|") + date(40) + QStringLiteral("|Archived")}));
    }

    // A screen reader meets the steps as a list of items, in order, each
    // heard whole: type, text, date and "Archived".
    void stepsAreAListOfItems()
    {
        // The scroll area's inner widget is the list; invisible children are skipped, and each
        // visible item's name joins its parts with ", ".
        QTemporaryDir dir;
        Thread thread(dir.path());
        QVERIFY(thread.store.update(thread.entry(thread.c), [](Entry &e) { e.archived = true; }));
        JourneySheet view(thread.store, thread.entry(thread.b));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *scroll = view.findChild<QScrollArea *>(QStringLiteral("journey"));
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(scroll->widget());
        QCOMPARE(list->role(), QAccessible::List);
        QStringList items;
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface *child = list->child(i);
            if (child->state().invisible)
                continue;
            QCOMPARE(child->role(), QAccessible::ListItem);
            items << child->text(QAccessible::Name);
        }
        const auto date = [](DateStamp stamp) { return markdownDate(stamp, QLocale(), QTimeZone::systemTimeZone()); };
        QCOMPARE(items, (QStringList{QStringLiteral("Idea, A, ") + date(10), QStringLiteral("Experiment, B, ") + date(30),
                                     QStringLiteral("Thought, C, ") + date(40) + QStringLiteral(", Archived")}));
    }

    // The steps are one Tab stop; the arrow keys, Home and End go from step
    // to step, each heard as an item of the journey's list with its place
    // among all the steps, built or not, and brought into view.
    void stepsAreReachedOneByOne_data()
    {
        // Places count from 1. With three steps, Down on the last step stays on 3. With three
        // hundred, End reaches place 300 and the list still counts all 300 children.
        QTest::addColumn<int>("steps");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QList<int>>("places");
        QTest::newRow("three steps") << 3 << QStringList{"Tab", "Down", "Down", "Down", "Up", "Home", "End"}
                                     << QList<int>{1, 2, 3, 3, 2, 1, 3};
        QTest::newRow("three hundred steps") << 300 << QStringList{"Tab", "Down", "End", "Up", "Home"}
                                             << QList<int>{1, 2, 300, 299, 1};
    }

    void stepsAreReachedOneByOne()
    {
        QFETCH(int, steps);
        QFETCH(QStringList, keys);
        QFETCH(QList<int>, places);
        QTemporaryDir dir;
        OpenStore store(dir.path());
        writeChain(store, steps);
        JourneySheet view(store, store.entries().first());
        view.show();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        auto *scroll = view.findChild<QScrollArea *>(QStringLiteral("journey"));
        auto *done = view.findChild<QPushButton *>(QStringLiteral("done"));
        // Focus starts on Done with a Tab reason, so the first Tab lands on the steps.
        done->setFocus(Qt::TabFocusReason);
        AccessibleEventSpy spy;
        for (qsizetype k = 0; k < keys.size(); ++k) {
            const QString &key = keys.at(k);
            // Maps each key name to its key code; any name not listed falls through to End.
            const Qt::Key code = key == QLatin1String("Tab")    ? Qt::Key_Tab
                                 : key == QLatin1String("Down") ? Qt::Key_Down
                                 : key == QLatin1String("Up")   ? Qt::Key_Up
                                 : key == QLatin1String("Home") ? Qt::Key_Home
                                                                : Qt::Key_End;
            // Each key goes to whichever widget holds focus now, as a real keypress would.
            QTest::keyClick(QApplication::focusWidget(), code);
            QCoreApplication::processEvents();
            const QString step = QStringLiteral("after %1 (%2)").arg(key).arg(k);
            QAccessibleInterface *item = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
            QVERIFY2(item, qPrintable(step));
            // Descends through focus children to the innermost focused interface, stopping where
            // one reports itself.
            while (QAccessibleInterface *inner = item->focusChild()) {
                if (inner == item)
                    break;
                item = inner;
            }
            QVERIFY2(item->role() == QAccessible::ListItem, qPrintable(step));
            QAccessibleInterface *list = item->parent();
            QVERIFY2(list && list->role() == QAccessible::List, qPrintable(step));
            QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Steps of the journey"));
            QCOMPARE(list->childCount(), steps);
            // indexOfChild counts from 0, so 1 is added to compare with the 1-based place.
            QCOMPARE(list->indexOfChild(item) + 1, places.at(k));
            // writeChain numbers its steps from 0, so place n holds "Step n-1 ".
            QVERIFY2(item->text(QAccessible::Name).contains(QStringLiteral("Step %1 ").arg(places.at(k) - 1)),
                     qPrintable(item->text(QAccessible::Name)));
            // The viewport's rectangle in screen coordinates must meet the item's rectangle, which
            // shows the item was scrolled into view.
            const QRect seen(scroll->viewport()->mapToGlobal(QPoint()), scroll->viewport()->size());
            QVERIFY2(seen.intersects(item->rect()), qPrintable(step));
            // The last Focus event sent to assistive tools must name this same item.
            const auto focus = spy.of(QAccessible::Focus);
            QVERIFY2(!focus.isEmpty() && focus.last().name == item->text(QAccessible::Name), qPrintable(step));
        }
    }

    void doneAndEscapeClose_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Done") << false;
        QTest::newRow("Escape") << true;
    }

    // The sheet is a child of a shown window and deletes itself on close. Done or Escape must
    // finish it once, and QTRY_VERIFY waits for the deferred deletion to remove it from the
    // window.
    void doneAndEscapeClose()
    {
        QFETCH(bool, escape);
        QTemporaryDir dir;
        Thread thread(dir.path());
        QWidget window;
        window.show();
        auto *view = new JourneySheet(thread.store, thread.entry(thread.b), &window);
        view->setAttribute(Qt::WA_DeleteOnClose);
        QSignalSpy finished(view, &QDialog::finished);
        view->open();
        QCOMPARE(view->windowModality(), Qt::WindowModal);
        auto *done = view->findChild<QPushButton *>(QStringLiteral("done"));
        QVERIFY(!done->autoDefault() && !done->isDefault());
        if (escape)
            QTest::keyClick(view, Qt::Key_Escape);
        else
            done->click();
        QCOMPARE(finished.count(), 1);
        QTRY_VERIFY(window.findChildren<JourneySheet *>().isEmpty());
    }

    // Opened from B. E is added as a next step of C on day 50, A's text is refined, and C is
    // archived. QTRY waits until the open sheet redraws all three changes.
    void aStoreChangeRedrawsTheJourney()
    {
        QTemporaryDir dir;
        Thread thread(dir.path());
        JourneySheet view(thread.store, thread.entry(thread.b));
        view.show();
        QVERIFY(thread.store.add(QStringLiteral("E"), Kind::done, 50, std::nullopt, thread.c));
        QVERIFY(thread.store.update(thread.entry(thread.a), [](Entry &e) { e.text = QStringLiteral("A, refined"); }));
        QVERIFY(thread.store.update(thread.entry(thread.c), [](Entry &e) { e.archived = true; }));
        QTRY_COMPARE(texts(view), (QStringList{QStringLiteral("A, refined"), QStringLiteral("B"), QStringLiteral("C"),
                                               QStringLiteral("E")}));
        QVERIFY(lines(view).at(0).contains(QStringLiteral("A, refined")));
        QVERIFY(lines(view).at(2).endsWith(QStringLiteral("|Archived")));

        // A step that stops continuing the thread leaves it.
        QVERIFY(thread.store.update(thread.entry(thread.c), [](Entry &e) { e.parentID.reset(); }));
        QTRY_COMPARE(texts(view), (QStringList{QStringLiteral("A, refined"), QStringLiteral("B")}));
        QCOMPARE(lines(view).size(), 2);
    }

    // Only the boxes near the visible part exist; each is as tall as its
    // content and none overlaps the next, wherever the list is scrolled.
    void aLongJourneyBuildsOnlyWhatIsNearTheView()
    {
        // Three hundred chained steps, every fifth archived, all listed, but fewer than 40 step
        // boxes built at once.
        QTemporaryDir dir;
        OpenStore store(dir.path());
        writeChain(store, 300, 5);
        JourneySheet view(store, store.entries().first());
        view.show();
        QCOMPARE(view.shown().size(), 300);
        auto *scroll = view.findChild<QScrollArea *>(QStringLiteral("journey"));
        const auto check = [&] {
            QList<QWidget *> steps;
            for (QWidget *step : view.findChildren<QWidget *>(QStringLiteral("journeyStep")))
                if (step->isVisibleTo(&view))
                    steps << step;
            QVERIFY(!steps.isEmpty());
            QVERIFY2(steps.size() < 40, qPrintable(QString::number(steps.size())));
            std::sort(steps.begin(), steps.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
            for (qsizetype i = 0; i < steps.size(); ++i) {
                QWidget *step = steps.at(i);
                // Each box's height equals its layout's height for its width, and the next box
                // starts 16 pixels below it.
                QCOMPARE(step->height(), step->layout()->totalHeightForWidth(step->width()));
                if (i + 1 < steps.size())
                    QCOMPARE(steps.at(i + 1)->y(), step->y() + step->height() + 16);
            }
            // Something is on screen.
            const QRect visible(0, scroll->verticalScrollBar()->value(), scroll->viewport()->width(),
                                scroll->viewport()->height());
            QVERIFY(
                std::any_of(steps.begin(), steps.end(), [&](QWidget *s) { return s->geometry().intersects(visible); }));
        };
        check();
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
        check();
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        check();
        // At the bottom the last box is step 299, whose default kind shows as a Thought.
        QVERIFY(lines(view).last().startsWith(QStringLiteral("Thought|Step 299 ")));
    }

    // A step whose text is one run of 300,000 letters: the sheet opens, the
    // step holds every line of it, and the step after it is reached.
    void aStepOfOneLongRunOfLetters()
    {
        // One unbroken run of 300,000 letters replaces B's text. grab() must render the sheet both
        // at the top and after scrolling to the end.
        QTemporaryDir dir;
        Thread thread(dir.path());
        const QString run(300'000, QLatin1Char('x'));
        QVERIFY(thread.store.update(thread.entry(thread.b), [&](Entry &e) { e.text = run; }));
        JourneySheet view(thread.store, thread.entry(thread.b));
        view.show();
        QVERIFY(!view.grab().isNull());
        QWidget *step = nullptr;
        for (QWidget *s : view.findChildren<QWidget *>(QStringLiteral("journeyStep"))) {
            if (s->isVisibleTo(&view) && s->findChild<PlainLabel *>(QStringLiteral("text"))->text() == run)
                step = s;
        }
        QVERIFY(step);
        const PlainLabel *text = step->findChild<PlainLabel *>(QStringLiteral("text"));
        // The shown lines joined together give back the whole run, and the label is at least as
        // tall as those lines need.
        QCOMPARE(text->shownLines().join(QString()), run);
        QVERIFY(text->height() >= text->shownLines().size() * QFontMetrics(text->font()).lineSpacing());
        QCOMPARE(step->height(), step->layout()->totalHeightForWidth(step->width()));
        auto *scroll = view.findChild<QScrollArea *>(QStringLiteral("journey"));
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QVERIFY(!view.grab().isNull());
        // After scrolling to the end, the step after the long one, C, is shown.
        QVERIFY(lines(view).last().startsWith(QStringLiteral("Thought|C|")));
    }

    // Only a hand-edited file can hold a cycle of parents.
    void aCycleListsNoEntryTwice()
    {
        QTemporaryDir dir;
        OpenStore store(dir.path());
        // X and Y are made each other's parent. The view from the first entry must still list each
        // once: Y, then X.
        const QUuid x = store.addEntry(QStringLiteral("X"));
        const QUuid y = store.addEntry(QStringLiteral("Y"));
        store.change([&](Store::Lists &lists) {
            lists.entries[0].parentID = y;
            lists.entries[1].parentID = x;
            return true;
        });
        JourneySheet view(store, store.entries().first());
        view.show();
        QCOMPARE(texts(view), (QStringList{QStringLiteral("Y"), QStringLiteral("X")}));
    }
};

// QTEST_MAIN creates the application and runs each test slot with its data rows.
QTEST_MAIN(TestJourneySheet)
#include "test_journeysheet.moc"
