// The main window on a real X server: a picture of every section at two
// widths (kept under KESU_SCREENSHOT), nothing cut off in the sidebar and
// header, and the sidebar driven by real keys.
#include "journal/uuidtext.h"
#include "testsupport/looks.h"
#include "testsupport/x11tools.h"
#include "window/shell/pageheader.h"
#include "window/shell/sidebar.h"
#include "windowfixture.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace kesu;
using testsupport::allShown;
using testsupport::keepScreenshot;
using testsupport::sidebarSections;
using testsupport::WindowFixture;
using testsupport::wrappedTextFits;
using testsupport::xdotool;

namespace {

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// A small journal: two projects, a few entries today, two archived.
void fill(WindowFixture &f)
{
    const auto garden = f.store.addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
    const auto rd = f.store.addProject(QStringLiteral("R&D <b>x</b>"), 2, QStringLiteral("hammer"));
    f.store.addProject(QStringLiteral("A project whose name is much longer than the sidebar"), 3,
                       QStringLiteral("lightbulb"));
    const DateStamp now = dateStampNow();
    f.store.add(QStringLiteral("Sow the beans along the south fence"), Kind::task, now, garden);
    f.store.add(QStringLiteral("What if the lab notes were a thread?"), Kind::idea, now - 60, rd);
    f.store.add(QStringLiteral("Tried the <b>new</b> layout & it held up"), Kind::experiment, now - 120, rd);
    f.store.add(QStringLiteral("A loose thought with no project at all, long enough to wrap across the card "
                               "when the window is narrow"),
                Kind::note, now - 180);
    f.store.add(QStringLiteral("Old plan, tucked away"), Kind::task, now - 86400 * 3, garden);
    f.store.add(QStringLiteral("Draft that went nowhere"), Kind::note, now - 86400 * 9);
    for (const Entry &e : f.store.entries())
        if (e.text.startsWith(QStringLiteral("Old")) || e.text.startsWith(QStringLiteral("Draft")))
            f.store.update(e, [](Entry &x) { x.archived = true; });
    f.settings.setText(QStringLiteral("profileName"), QStringLiteral("Ann"));
}

// More projects than any window shows, each name longer than the sidebar.
void fillProjects(WindowFixture &f, int count)
{
    for (int i = 0; i < count; ++i)
        QVERIFY(f.store.addProject(QStringLiteral("Project %1 whose name runs on past the sidebar").arg(i + 1), i % 4,
                                   QStringLiteral("leaf")));
}

QLabel *labelWithText(QWidget *root, const QString &text)
{
    for (QLabel *label : root->findChildren<QLabel *>())
        if (label->text() == text)
            return label;
    return nullptr;
}

// Whether the widget lies wholly inside the visible part of root.
bool wholeInside(QWidget *w, QWidget *root)
{
    QRect r(w->mapTo(root, QPoint(0, 0)), w->size());
    for (QWidget *p = w->parentWidget(); p && p != root; p = p->parentWidget())
        if (!QRect(p->mapTo(root, QPoint(0, 0)), p->size()).contains(r))
            return false;
    return root->rect().contains(r);
}

// What of the sidebar must stay in sight while only the project list scrolls.
QList<QWidget *> sidebarFixtures(Sidebar *sidebar)
{
    QList<QWidget *> always = {labelWithText(sidebar, QStringLiteral("kesu")),
                               labelWithText(sidebar, QStringLiteral("On this computer. At your pace.")),
                               sidebar->findChild<QWidget *>(QStringLiteral("journalMenu"))};
    for (QPushButton *item : sidebar->findChildren<QPushButton *>(QStringLiteral("nav")))
        always.append(item);
    return always;
}

// Turns the mouse wheel down over the widget, as a hand would: an event made
// in the program would not travel on to the areas around it.
void wheelDown(QWidget *over)
{
    QRect seen = over->rect();
    for (QWidget *w = over; w->parentWidget(); w = w->parentWidget())
        seen = seen.intersected(QRect(over->mapFrom(w->parentWidget(), QPoint(0, 0)), w->parentWidget()->size()));
    QVERIFY(!seen.isEmpty());
    const QPoint at = over->mapToGlobal(seen.center());
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("3"), QStringLiteral("5")});
}

// A label narrower than its text shows it cut off.
void verifyNothingCutOff(QWidget *root)
{
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(root) || label->wordWrap() || label->text().isEmpty())
            continue;
        QVERIFY2(label->width() >= label->minimumSizeHint().width(), qPrintable(label->text()));
    }
    for (QPushButton *button : root->findChildren<QPushButton *>()) {
        if (!button->isVisibleTo(root))
            continue;
        QVERIFY2(button->width() >= button->sizeHint().width() ||
                     button->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored,
                 qPrintable(button->accessibleName()));
        QVERIFY2(root->rect().contains(QRect(button->mapTo(root, QPoint(0, 0)), button->size())),
                 qPrintable(button->accessibleName()));
    }
}

} // namespace

class TestWindowLooksX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everySection_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1150") << 1150;
        QTest::newRow("1049") << 1049;
    }

    void everySection()
    {
        QFETCH(int, width);
        WindowFixture f;
        fill(f);
        ContentView &window = f.make();
        window.resize(width, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(window.width(), width);
        for (const Section section : sidebarSections) {
            window.state().setSection(section);
            settle();
            QTRY_VERIFY(window.page() && window.page()->isVisible());
            QTRY_VERIFY(allShown(&window));
            QTRY_VERIFY(wrappedTextFits(&window));
            verifyNothingCutOff(window.findChild<Sidebar *>());
            if (section != Section::tasks && section != Section::guide)
                verifyNothingCutOff(window.findChild<PageHeader *>());
            QString name = sectionTitle(section).toLower();
            name.replace(QLatin1Char(' '), QLatin1Char('-'));
            keepScreenshot(&window, QStringLiteral("window-%1-%2").arg(name).arg(width));
        }
        // A project's page, with its name as the subtitle.
        window.state().setProject(uuidText(f.store.projects().at(1).id));
        window.state().setSection(Section::projects);
        settle();
        QTRY_COMPARE(window.page()->findChildren<QWidget *>(QStringLiteral("entryCard")).size(), 2);
        QTRY_VERIFY(allShown(&window));
        QTRY_VERIFY(wrappedTextFits(&window));
        keepScreenshot(&window, QStringLiteral("window-project-%1").arg(width));
    }

    // The column keeps its brand, sections, guide, menu and footer in sight
    // and lets the project list alone scroll, down to the height where even
    // three rows do not fit; below it the column scrolls as one. Never two
    // scroll bars, and the page begins where the sidebar ends.
    void sidebarFitsTheWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("projects");
        QTest::addColumn<bool>("columnScrolls");
        QTest::newRow("1150x800, 40 projects") << QSize(1150, 800) << 40 << false;
        QTest::newRow("1440x900, 6 projects") << QSize(1440, 900) << 6 << false;
        QTest::newRow("1440x900, 40 projects") << QSize(1440, 900) << 40 << false;
        QTest::newRow("720x540, 40 projects") << QSize(720, 540) << 40 << true;
        QTest::newRow("720x540, no projects") << QSize(720, 540) << 0 << true;
    }

    void sidebarFitsTheWindow()
    {
        QFETCH(QSize, size);
        QFETCH(int, projects);
        QFETCH(bool, columnScrolls);
        WindowFixture f;
        fillProjects(f, projects);
        ContentView &window = f.make();
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(window.size(), size);
        settle();
        QTRY_VERIFY(allShown(&window));
        QTRY_VERIFY(wrappedTextFits(&window));
        auto *sidebar = window.findChild<Sidebar *>();
        auto *column = sidebar->findChild<QScrollArea *>(QStringLiteral("sidebarScroll"));
        auto *list = sidebar->findChild<QScrollArea *>(QStringLiteral("projectList"));
        QVERIFY(column && list);
        keepScreenshot(&window, QStringLiteral("sidebar-%1x%2-%3").arg(size.width()).arg(size.height()).arg(projects));

        QCOMPARE(sidebar->geometry(), QRect(0, 0, Sidebar::width, size.height()));
        QCOMPARE(window.findChild<QScrollArea *>(QStringLiteral("pageScroll"))->x(), Sidebar::width);
        QTRY_COMPARE(column->verticalScrollBar()->isVisible(), columnScrolls);
        QVERIFY2(!(column->verticalScrollBar()->isVisible() && list->verticalScrollBar()->isVisible()),
                 "two scroll bars");
        const QList<QPushButton *> rows = list->widget()->findChildren<QPushButton *>();
        QCOMPARE(rows.size(), projects + 3);
        if (columnScrolls) {
            // Every row in the one long column; the wheel over it moves it.
            QCOMPARE(list->viewport()->height(), list->widget()->height());
            wheelDown(column->viewport());
            QTRY_VERIFY(column->verticalScrollBar()->value() > 0);
        } else {
            for (QWidget *w : sidebarFixtures(sidebar)) {
                QVERIFY(w);
                QVERIFY2(wholeInside(w, sidebar), qPrintable(w->objectName() + w->accessibleName()));
            }
            // At least three rows in sight, the rest scrolled to.
            const int three = 3 * rows.first()->height() + 2 * 12;
            QVERIFY2(list->viewport()->height() >= qMin(three, list->widget()->height()),
                     qPrintable(QString::number(list->viewport()->height())));
            QCOMPARE(list->verticalScrollBar()->isVisible(), list->widget()->height() > list->viewport()->height());
            if (list->verticalScrollBar()->isVisible()) {
                wheelDown(list->viewport());
                QTRY_VERIFY(list->verticalScrollBar()->value() > 0);
                QCOMPARE(column->verticalScrollBar()->value(), 0);
            }
        }

        // A name cut short carries the whole of it as its tooltip.
        int cut = 0;
        for (QPushButton *row : rows) {
            if (row->objectName() != QLatin1String("projectRow"))
                continue;
            const QString name = row->property("fullName").toString();
            const bool elided = row->text() != name;
            cut += elided;
            QVERIFY(!elided || row->text().endsWith(QStringLiteral("…")));
            QCOMPARE(row->toolTip(), elided ? name : QString());
        }
        QCOMPARE(cut, projects);
    }

    // The first launch focuses the guide's item, pinned at the foot of the
    // column; the column stays at its top, where the brand is, until the
    // keyboard itself moves onto an item out of sight.
    void lowWindowOpensAtTheBrand()
    {
        WindowFixture f(false);
        fillProjects(f, 40);
        ContentView &window = f.make();
        window.resize(720, 540);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QTRY_VERIFY(window.isActiveWindow());
        auto *sidebar = window.findChild<Sidebar *>();
        QPushButton *guide = nullptr;
        for (QPushButton *item : sidebar->findChildren<QPushButton *>(QStringLiteral("nav")))
            if (item->property("section").toString() == QLatin1String("Meet Kesu"))
                guide = item;
        QTRY_VERIFY(guide && guide->hasFocus());
        settle();
        QTRY_VERIFY(allShown(&window));
        keepScreenshot(&window, QStringLiteral("sidebar-first-launch-720x540"));
        QVERIFY(wholeInside(labelWithText(sidebar, QStringLiteral("kesu")), sidebar));
        QVERIFY(wholeInside(guide, sidebar));

        QTest::keyClick(guide, Qt::Key_Backtab);
        QTRY_VERIFY(!guide->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY(guide->hasFocus());
        QTRY_VERIFY(wholeInside(guide, sidebar));
    }

    void sidebarByKeyboard()
    {
        WindowFixture f;
        fill(f);
        ContentView &window = f.make();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QTRY_VERIFY(window.isActiveWindow());
        QPushButton *day = nullptr;
        for (auto *b : window.findChildren<QPushButton *>(QStringLiteral("nav")))
            if (b->text() == QLatin1String("Your day"))
                day = b;
        day->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(day->hasFocus());
        // The sections are one list: the arrows move within it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTRY_COMPARE(QApplication::focusWidget()->accessibleName(), QStringLiteral("Your week"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(window.state().section(), Section::week);
        // Tab goes on to the project list, at its chosen row.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget()->accessibleName(), QStringLiteral("All projects"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTRY_COMPARE(QApplication::focusWidget()->accessibleName(), QStringLiteral("Unsorted"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(window.state().project(), uuidText(f.store.projects().first().id));
        QCOMPARE(window.state().section(), Section::projects);
    }

    // The column's controls come in the order they are seen: search, the
    // page's cards, then the action row, though the page is made last.
    void columnByKeyboard()
    {
        WindowFixture f;
        fill(f);
        ContentView &window = f.make();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QTRY_VERIFY(window.isActiveWindow());
        window.state().setSection(Section::archive);
        window.state().setSection(Section::day);
        QTRY_VERIFY(allShown(&window));
        QTRY_COMPARE(window.page()->findChildren<QWidget *>(QStringLiteral("entryCard")).size(), 4);
        auto *search = window.findChild<QWidget *>(QStringLiteral("search"));
        search->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(search->hasFocus());
        // Through the page, reaching each card once, in the order they show.
        QList<QWidget *> cards;
        QWidget *focus = search;
        for (int step = 0; step < 30; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTRY_VERIFY(QApplication::focusWidget() != focus);
            focus = QApplication::focusWidget();
            if (!window.page()->isAncestorOf(focus))
                break;
            QWidget *card = focus->parentWidget();
            if (card->objectName() == QLatin1String("entryCard") && !cards.contains(card))
                cards.append(card);
        }
        QCOMPARE(focus->accessibleName(), QStringLiteral("Catch a thought"));
        QCOMPARE(cards.size(), 4);
        for (int i = 1; i < cards.size(); ++i) {
            const QPoint at = cards.at(i)->mapTo(&window, QPoint());
            const QPoint before = cards.at(i - 1)->mapTo(&window, QPoint());
            QVERIFY(at.y() > before.y() || at.x() > before.x());
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget()->accessibleName(), QStringLiteral("Open floating capture · Alt+F"));
    }
};

QTEST_MAIN(TestWindowLooksX11)
#include "test_windowlooks_x11.moc"
