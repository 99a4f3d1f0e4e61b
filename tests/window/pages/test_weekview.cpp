// The week page in the real window, offscreen: its sections by kind and
// task state, the empty week, and the week copied as Markdown.
#include "journal/uuidtext.h"
#include "pagetesthelpers.h"
#include "ui/focushelpers.h"
#include "window/cards/entrycard.h"
#include "window/cards/lazycolumn.h"
#include "window/pagekit/windowpage.h"
#include "window/pages/weekview.h"
#include "windowfixture.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace kesu;
using testsupport::WindowFixture;
using namespace testsupport::pages;

// Dates are wall-clock moments in UTC. The week of Friday 2026-06-12 runs from
// Sunday the 7th to Saturday the 13th in the US English calendar.
namespace {

// Adds an entry at a UTC wall-clock moment. Flags are set afterwards through update on
// entries().last(), which relies on the new entry being last.
void add(Store &store, const QString &text, Kind kind, const QString &wallClock, bool completed = false,
         bool archived = false, std::optional<QUuid> project = std::nullopt, std::optional<QString> link = std::nullopt)
{
    store.add(text, kind, at(wallClock), project, std::nullopt, link);
    if (completed || archived)
        store.update(store.entries().last(), [&](Entry &e) {
            e.completed = completed;
            e.archived = archived;
        });
}

// A page may hold several boxes with this name; only the one visible in the page counts. Returns
// nullptr when none is visible.
QWidget *box(ContentView &window)
{
    for (auto *w : window.page()->findChildren<QWidget *>(QStringLiteral("weekBox")))
        if (w->isVisibleTo(window.page()))
            return w;
    return nullptr;
}

// The section titles as "size title", in the page's order.
QStringList sectionTitles(QWidget *root)
{
    // The pixel size prefix also pins the font, e.g. "23 Done" against "22 Still open…".
    QStringList list;
    for (auto *label : root->findChildren<QLabel *>(QStringLiteral("weekSectionTitle")))
        if (label->isVisibleTo(root))
            list << QStringLiteral("%1 %2").arg(label->font().pixelSize()).arg(label->text());
    return list;
}

// Only labels whose text is in known count, so dates and kind labels drop out. Order follows
// findChildren.
QStringList cardTexts(QWidget *root, const QStringList &known)
{
    QStringList list;
    for (auto *card : root->findChildren<QWidget *>(QStringLiteral("entryCard"))) {
        if (!card->isVisibleTo(root))
            continue;
        for (auto *label : card->findChildren<QLabel *>())
            if (known.contains(label->text()))
                list << label->text();
    }
    return list;
}

// The mark's label is left out, so the same expected list holds with and without it.
QStringList visibleLabels(QWidget *root)
{
    QStringList list;
    for (auto *label : root->findChildren<QLabel *>())
        if (label->isVisibleTo(root) && label->objectName() != QLatin1String("dogMark"))
            list << label->text();
    return list;
}

// Scrolls down page by page, as a reader goes, until every card is made.
void revealAll(ContentView &window)
{
    // Each poll of QTRY_VERIFY_WITH_TIMEOUT first scrolls one page step through the comma
    // operator, then checks every lazy column. The loop stops once all columns have made all their
    // cards, or after 5000 ms.
    QScrollBar *bar = window.findChild<QScrollArea *>(QStringLiteral("pageScroll"))->verticalScrollBar();
    const auto allMade = [&] {
        for (LazyColumn *column : window.page()->findChildren<LazyColumn *>())
            if (column->builtCount() < column->totalCount())
                return false;
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT((bar->setValue(bar->value() + bar->pageStep()), allMade()), 5000);
    settle();
}

void copy(ContentView &window)
{
    // The check also requires the button to be visible and to carry its accessible name before it
    // is clicked.
    QPushButton *button = window.page()->findChild<QPushButton *>(QStringLiteral("copyMarkdown"));
    QVERIFY(button && button->isVisibleTo(&window));
    QCOMPARE(button->accessibleName(), QStringLiteral("Copy as Markdown"));
    button->click();
}

} // namespace

class TestWeekView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // US English makes the week run Sunday to Saturday and gives dates like "Jun 9, 2026, 10:00
    // AM". It is set before any window is made.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void emptyWeekShowsOnlyTheHeader_data()
    {
        QTest::addColumn<bool>("showFox");
        QTest::newRow("with the mark") << true;
        QTest::newRow("without the mark") << false;
    }

    void emptyWeekShowsOnlyTheHeader()
    {
        QFETCH(bool, showFox);
        WindowFixture f;
        f.settings.setFlag(QStringLiteral("showFox"), showFox);
        // Just before the week's first moment, at its end, and inside it but archived: none of the
        // three may show.
        add(f.store, "last week", Kind::done, "2026-06-06T23:59:59");
        add(f.store, "next week", Kind::done, "2026-06-14T00:00");
        add(f.store, "put away", Kind::done, "2026-06-10T12:00", false, true);
        ContentView &window = f.make();
        window.state().setSection(Section::week);
        window.state().setDate(at("2026-06-12T12:00"));
        showAt(window, 1150);
        QWidget *week = box(window);
        QVERIFY(week);
        QCOMPARE(visibleLabels(week), (QStringList{"A week of making room.", "A record of your work, without a score.",
                                                   "Your captured work will gather here throughout the week."}));
        auto *mark = week->findChild<QLabel *>(QStringLiteral("dogMark"));
        // The mark exists only when the flag is on, and then at 56 pixels.
        QCOMPARE(mark != nullptr, showFox);
        if (mark)
            QCOMPARE(mark->font().pixelSize(), 56);
        QVERIFY(week->findChildren<QWidget *>(QStringLiteral("entryCard")).isEmpty());

        // The former contents of the clipboard are gone, replaced by an empty text.
        QGuiApplication::clipboard()->setText(QStringLiteral("former"));
        copy(window);
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data && data->hasText());
        QCOMPARE(data->text(), QString());
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    }

    // One entry per kind, with the idea at the week's first moment and the experiment at its last
    // minute, so both edges are inside.
    void sectionsInTheirOrder()
    {
        WindowFixture f;
        const QStringList known{"open plan", "done plan", "note",   "idea",       "experiment",
                                "insight",   "made",      "thread", "reflection", "second made"};
        add(f.store, "reflection", Kind::reflection, "2026-06-08T09:00");
        add(f.store, "open plan", Kind::task, "2026-06-09T09:00");
        add(f.store, "note", Kind::note, "2026-06-09T10:00");
        add(f.store, "idea", Kind::idea, "2026-06-07T00:00");
        add(f.store, "thread", Kind::resume, "2026-06-10T09:00");
        add(f.store, "insight", Kind::insight, "2026-06-11T09:00");
        add(f.store, "made", Kind::done, "2026-06-12T09:00");
        add(f.store, "done plan", Kind::task, "2026-06-12T10:00", true);
        add(f.store, "experiment", Kind::experiment, "2026-06-13T23:59");
        add(f.store, "second made", Kind::done, "2026-06-13T08:00");
        ContentView &window = f.make();
        window.state().setSection(Section::week);
        window.state().setDate(at("2026-06-10T12:00"));
        showAt(window, 1150);
        // A failed QTRY inside revealAll returns only from the helper, so the test checks the
        // failure itself before going on.
        revealAll(window);
        QVERIFY(!QTest::currentTestFailed());
        QWidget *week = box(window);
        // Read against the cards below, insight and reflection each fall under "Thought", and the
        // two plans split into the completed and open sections. Only the last title is 22 pixels.
        QCOMPARE(sectionTitles(week),
                 (QStringList{"23 Done", "23 Experiment", "23 Thought", "23 Idea", "23 Continue from here",
                              "23 Thought", "23 Plans brought to life", "22 Still open — keep, move or let go."}));
        // Notes never show; each section lists its own entries, latest first.
        QCOMPARE(cardTexts(week, known), (QStringList{"second made", "made", "experiment", "insight", "idea", "thread",
                                                      "reflection", "done plan", "open plan"}));
        QVERIFY(
            !visibleLabels(week).contains(QStringLiteral("Your captured work will gather here throughout the week.")));
    }

    // Sixty entries on one day cycle through captureKinds.
    void longWeekHasEverySectionAndMakesCardsAsTheyScrollIntoView()
    {
        WindowFixture f;
        for (int i = 0; i < 60; ++i) {
            const Kind kind = captureKinds[std::size_t(i) % captureKinds.size()];
            add(f.store, QStringLiteral("entry %1").arg(i), kind, QStringLiteral("2026-06-10T10:00"));
        }
        ContentView &window = f.make();
        window.state().setSection(Section::week);
        window.state().setDate(at("2026-06-12T12:00"));
        showAt(window, 1150);
        auto *week = qobject_cast<WeekView *>(window.page());
        // Every section from the start, so the scroll range is the page's;
        // not every card.
        const QStringList titles = {"23 Done", "23 Experiment", "23 Idea", "23 Continue from here",
                                    "22 Still open — keep, move or let go."};
        QCOMPARE(sectionTitles(box(window)), titles);
        // Counts only cards that have been made so far, not entries in the week.
        const auto made = [&] { return int(box(window)->findChildren<QWidget *>(QStringLiteral("entryCard")).size()); };
        // Notes never show.
        constexpr int listed = 50;
        // On first show, fewer cards are made than will be listed.
        QVERIFY(made() < listed);

        // Tab from the first section's last card reaches the next section's first.
        QList<LazyColumn *> columns = box(window)->findChildren<LazyColumn *>();
        // Sorted by y, so index 0 is the topmost section.
        std::sort(columns.begin(), columns.end(), [](LazyColumn *a, LazyColumn *b) { return a->y() < b->y(); });
        QVERIFY(columns.size() == 5);
        // Each step moves focus one card further down, clamped to the last card made so far. It
        // stops once the first column has made every card and focus sits inside its last one, or
        // after twelve tries.
        for (int i = 0; i < 12 && !(columns.at(0)->cards().size() == columns.at(0)->totalCount() &&
                                    columns.at(0)->cards().last()->isAncestorOf(QApplication::focusWidget()));
             ++i) {
            columns.at(0)->cards().at(std::min<qsizetype>(i, columns.at(0)->cards().size() - 1))
                ->menuButton()
                ->setFocus(Qt::TabFocusReason);
            settle();
        }
        QVERIFY(columns.at(0)->cards().last()->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(!columns.at(1)->cards().isEmpty());
        QVERIFY(columns.at(1)->cards().first()->isAncestorOf(QApplication::focusWidget()));

        revealAll(window);
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(made(), listed);

        // A refresh keeps what the user has scrolled through.
        window.state().setDate(at("2026-06-11T12:00"));
        settle();
        QCOMPARE(qobject_cast<WeekView *>(window.page()), week);
        QCOMPARE(sectionTitles(box(window)), titles);
        QCOMPARE(made(), listed);
    }

    // A week holding only a note shows the header without the empty-week line, yet the copy still
    // includes the note.
    void onlyNotesShowTheHeaderAlone()
    {
        WindowFixture f;
        add(f.store, "just a note", Kind::note, "2026-06-09T10:00");
        ContentView &window = f.make();
        window.state().setSection(Section::week);
        window.state().setDate(at("2026-06-12T12:00"));
        showAt(window, 1150);
        QCOMPARE(visibleLabels(box(window)),
                 (QStringList{"A week of making room.", "A record of your work, without a score."}));
        copy(window);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("- **Thought** · Unsorted · Jun 9, 2026, 10:00\u202FAM\n  just a note"));
    }

    void copyIsTheStoresMarkdown_data()
    {
        // "garden" is swapped for the project's id at run time.
        QTest::addColumn<QString>("filter"); // "garden" stands for the project's id
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("markdown");

        // Oldest first: 7th, 8th, 9th and 13th. The archived plan and the entries on the 6th and
        // 14th are left out, and a link goes on its own indented line.
        QTest::newRow("whole week, oldest first")
            << "all"
            << ""
            << QStringLiteral("- **Idea** · Garden · Jun 7, 2026, 12:00\u202FAM\n  Tomato idea\n\n"
                              "- **Thought** · Unsorted · Jun 8, 2026, 2:30\u202FPM\n  Loose note & more\n"
                              "  https://example.org/a\n\n"
                              "- **Plan** · Garden · Jun 9, 2026, 8:05\u202FAM\n  Sow beans\n\n"
                              "- **Plan** · Unsorted · Jun 13, 2026, 11:59\u202FPM\n  Fix the gate");
        QTest::newRow("one project") << "garden"
                                     << ""
                                     << QStringLiteral(
                                            "- **Idea** · Garden · Jun 7, 2026, 12:00\u202FAM\n  Tomato idea\n\n"
                                            "- **Plan** · Garden · Jun 9, 2026, 8:05\u202FAM\n  Sow beans");
        // An empty filter keeps only unsorted entries. "NOTE" still matches "Loose note", so the
        // search ignores case.
        QTest::newRow("no project") << ""
                                    << "NOTE"
                                    << QStringLiteral("- **Thought** · Unsorted · Jun 8, 2026, 2:30\u202FPM\n"
                                                      "  Loose note & more\n  https://example.org/a");
        // No entry matches, so the copy is empty; the former clipboard text must still be
        // replaced.
        QTest::newRow("search matching nothing") << "all"
                                                 << "zucchini" << QString();
    }

    // A tick on "Your day" after a look at the week: the week shows again
    // as tall as a window made afresh shows it. Far below the view, the
    // first card of "Plans brought to life" was made before the tick; the
    // ticked plan now comes first there, and a fresh page guesses the
    // other's height.
    void aTickOnTheDayLeavesTheWeekAsTallAsAFreshOne()
    {
        WindowFixture f;
        const QString long_ = QStringLiteral("Donaudampfschifffahrtsgesellschaftskapitän unbelievably ");
        // i % 3 spreads the twelve over the 10th, 11th and 12th; for example, i = 5 gives 5 % 3 =
        // 2, the 12th.
        for (int i = 0; i < 12; ++i)
            add(f.store, QStringLiteral("Made %1: ").arg(i) + long_.repeated(4), Kind::done,
                QStringLiteral("2026-06-1%1T08:00").arg(i % 3));
        add(f.store, QStringLiteral("Sowed the beans ") + long_.repeated(3), Kind::task, "2026-06-09T09:00", true);
        add(f.store, "Fix the gate", Kind::task, "2026-06-12T09:00");
        // Switches to the week, lets it settle, and returns the page's height.
        const auto weekHeight = [](ContentView &window) {
            window.state().setSection(Section::week);
            settle();
            settleLayouts();
            return window.page()->height();
        };
        ContentView &window = f.make();
        window.state().setDate(at("2026-06-12T12:00"));
        showActive(window, QSize(900, 800));
        // The first look at the week makes its cards before anything is ticked.
        weekHeight(window);
        window.state().setSection(Section::day);
        settle();
        // "Fix the gate" was added last, on the 12th, the day the window shows.
        EntryCard *gate = qobject_cast<WindowPage *>(window.page())->cardFor(f.store.entries().last().id);
        QVERIFY(gate);
        // Ticking the plan's icon marks it completed in the store, which moves it into "Plans
        // brought to life".
        gate->iconButton()->click();
        settle();
        QVERIFY(f.store.entries().last().completed);
        const int kept = weekHeight(window);

        // A second window on the same store and services, whose week is built once, with the tick
        // already in place.
        ContentView fresh(f.store, f.voice, f.capture, f.fetch, f.settings, f.files);
        fresh.state().setDate(at("2026-06-12T12:00"));
        showActive(fresh, QSize(900, 800));
        QCOMPARE(kept, weekHeight(fresh));
    }

    void copyIsTheStoresMarkdown()
    {
        QFETCH(QString, filter);
        QFETCH(QString, query);
        QFETCH(QString, markdown);
        WindowFixture f;
        const auto garden = f.store.addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
        // Seven entries: four inside the week, one archived, and two just outside at the 6th 23:59
        // and the 14th 00:00.
        add(f.store, "Fix the gate", Kind::task, "2026-06-13T23:59");
        add(f.store, "Sow beans", Kind::task, "2026-06-09T08:05", true, false, garden);
        add(f.store, "Loose note & more", Kind::note, "2026-06-08T14:30", false, false, std::nullopt,
            QStringLiteral("https://example.org/a"));
        add(f.store, "Archived plan", Kind::task, "2026-06-10T10:00", false, true, garden);
        add(f.store, "Tomato idea", Kind::idea, "2026-06-07T00:00", false, false, garden);
        add(f.store, "Next week", Kind::note, "2026-06-14T00:00");
        add(f.store, "Last week", Kind::note, "2026-06-06T23:59");
        ContentView &window = f.make();
        window.state().setSection(Section::week);
        // The 11th lies in the week of the 7th to the 13th.
        window.state().setDate(at("2026-06-11T12:00"));
        window.state().setProject(filter == QLatin1String("garden") ? uuidText(*garden) : filter);
        window.state().setQuery(query);
        showAt(window, 1150);
        // Seeding the clipboard shows that every copy replaces it, even the empty one.
        QGuiApplication::clipboard()->setText(QStringLiteral("former"));
        copy(window);
        QCOMPARE(QGuiApplication::clipboard()->text(), markdown);
        // The page copies exactly what the store's markdown gives for the state's week.
        QCOMPARE(QGuiApplication::clipboard()->text(), f.store.markdown(window.state().week()));
    }
};

QTEST_MAIN(TestWeekView)
#include "test_weekview.moc"
