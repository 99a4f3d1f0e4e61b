// The sidebar is one column at every window height, on a real X server: at
// most one vertical scroll bar, the foot ("Meet Kesu", "Journal & settings")
// always whole in view, the section rows in view from 700 px up, and a
// project list that scrolls on its own only while it shows three rows.
// Pictures go under KESU_SCREENSHOT.
#include "journal/journalcoding.h"
#include "tasks/boardrules.h"
#include "testsupport/looks.h"
#include "ui/focushelpers.h"
#include "window/shell/sidebar.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

using namespace kesu;
using testsupport::keepScreenshot;
using testsupport::WindowFixture;

namespace {

QByteArray journalWithProjects(int count)
{
    Journal j;
    for (int p = 0; p < count; ++p) {
        Project project;
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Project %1").arg(p + 1);
        project.color = p % 4;
        project.symbol = QStringLiteral("leaf");
        j.projects.append(project);
    }
    QString error;
    return encodeJournal(j, &error).value_or(QByteArray());
}

// The part of the widget a person sees: cut by every scroll area's view and
// by the sidebar around it.
QRect seenPart(QWidget *widget, QWidget *sidebar)
{
    QRect seen(widget->mapTo(sidebar, QPoint()), widget->size());
    for (QWidget *w = widget->parentWidget(); w && w != sidebar; w = w->parentWidget())
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w))
            seen &= QRect(area->viewport()->mapTo(sidebar, QPoint()), area->viewport()->size());
    return seen & sidebar->rect();
}

bool wholeInView(QWidget *widget, QWidget *sidebar)
{
    return widget->isVisible() && seenPart(widget, sidebar).size() == widget->size();
}

// What is wrong with the sidebar at this height, one line each.
QStringList faults(QWidget *sidebar, int height)
{
    QStringList found;
    int bars = 0;
    for (QScrollBar *bar : sidebar->findChildren<QScrollBar *>())
        if (bar->orientation() == Qt::Vertical && bar->isVisible())
            ++bars;
    if (bars > 1)
        found += QStringLiteral("%1 vertical scroll bars").arg(bars);

    QWidget *guide = nullptr;
    for (auto *b : sidebar->findChildren<QPushButton *>(QStringLiteral("nav")))
        if (b->text() == QLatin1String("Meet Kesu"))
            guide = b;
    auto *menu = sidebar->findChild<QToolButton *>(QStringLiteral("journalMenu"));
    for (QWidget *foot : {guide, static_cast<QWidget *>(menu)})
        if (!foot || !wholeInView(foot, sidebar))
            found += QStringLiteral("%1 not wholly in view").arg(foot ? foot->accessibleName() : QStringLiteral("foot"));

    if (height >= 700)
        for (auto *b : sidebar->findChildren<QPushButton *>(QStringLiteral("nav")))
            if (b != guide && !wholeInView(b, sidebar))
                found += QStringLiteral("section row %1 out of view").arg(b->text());

    auto *list = sidebar->findChild<QScrollArea *>(QStringLiteral("projectList"));
    auto *column = sidebar->findChild<QScrollArea *>(QStringLiteral("sidebarScroll"));
    const QList<QWidget *> rows = [list] {
        QList<QWidget *> shown;
        for (QWidget *w : list->widget()->findChildren<QPushButton *>())
            if (w->isVisible())
                shown.append(w);
        return shown;
    }();
    int rowsInView = 0;
    for (QWidget *row : rows)
        rowsInView += wholeInView(row, sidebar) ? 1 : 0;
    const bool listScrolls = list->verticalScrollBar()->isVisible();
    const bool columnScrolls = column->verticalScrollBar()->isVisible();
    // From 700 px the section rows never scroll away: only the list scrolls.
    if (height >= 700 && columnScrolls)
        found += QStringLiteral("the section rows scroll with the projects");
    if (listScrolls && rowsInView < 3)
        found += QStringLiteral("the project list scrolls showing %1 rows").arg(rowsInView);
    // Scrolled as one, the column holds every row at full height.
    if (!listScrolls && list->widget()->height() > list->viewport()->height())
        found += QStringLiteral("rows cut off below the list without a scroll bar of its own");
    if (!columnScrolls && column->widget()->height() > column->viewport()->height() + 1)
        found += QStringLiteral("the column is cut off without a scroll bar (%1 in %2)")
                     .arg(column->widget()->height())
                     .arg(column->viewport()->height());
    return found;
}

} // namespace

class TestSidebarFitX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setReduceMotion(true); }

    void everyHeight_data()
    {
        QTest::addColumn<int>("projects");
        for (const int projects : {0, 6, 40, 200})
            QTest::addRow("%d projects", projects) << projects;
    }

    // Every height from the least window up, in 10 px steps.
    void everyHeight()
    {
        QFETCH(int, projects);
        WindowFixture f(true, {}, journalWithProjects(projects));
        QCOMPARE(f.store.projects().size(), projects);
        ContentView &window = f.make();
        window.resize(1150, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *sidebar = window.findChild<Sidebar *>();
        QVERIFY(sidebar);
        QStringList all;
        for (int height = 540; height <= 1200; height += 10) {
            window.resize(1150, height);
            QTRY_COMPARE(window.height(), height);
            QTRY_COMPARE(sidebar->height(), height);
            settleLayouts();
            QStringList found;
            // Layouts may take a turn or two to settle after the resize.
            (void)QTest::qWaitFor([&] {
                settleLayouts();
                found = faults(sidebar, height);
                return found.isEmpty();
            }, 1000);
            for (const QString &fault : std::as_const(found))
                all += QStringLiteral("%1 px: %2").arg(height).arg(fault);
            if (!found.isEmpty())
                keepScreenshot(&window, QStringLiteral("sidebar-%1-projects-%2-failed").arg(projects).arg(height));
        }
        QVERIFY2(all.isEmpty(), qPrintable(all.join(QLatin1Char('\n'))));
    }

    void oneRingOnAFocusedRow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("row");
        for (const QSize size : {QSize(720, 540), QSize(1150, 800)})
            for (const char *row : {"Your week", "All projects", "Project 2", "Meet Kesu", "Journal & settings"})
                QTest::addRow("%dx%d %s", size.width(), size.height(), row) << size << QString::fromUtf8(row);
    }

    // The focus shows as one ring at the row's edge: nothing inside the row
    // changes with it, so no second frame is drawn within.
    void oneRingOnAFocusedRow()
    {
        QFETCH(QSize, size);
        QFETCH(QString, row);
        WindowFixture f(true, {}, journalWithProjects(40));
        ContentView &window = f.make();
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QTRY_VERIFY(window.isActiveWindow());
        auto *sidebar = window.findChild<Sidebar *>();
        QWidget *control = nullptr;
        for (QAbstractButton *b : sidebar->findChildren<QAbstractButton *>())
            if (b->accessibleName() == row)
                control = b;
        QVERIFY(control);
        // As after a key moved the focus: styles draw their focus frames then.
        window.setAttribute(Qt::WA_KeyboardFocusChange);
        control->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(control->hasFocus());
        settleLayouts();
        QTRY_VERIFY(wholeInView(control, sidebar));
        const QImage focused = control->grab().toImage();
        keepScreenshot(&window, QStringLiteral("sidebar-ring-%1x%2-%3").arg(size.width()).arg(size.height()).arg(row));
        control->clearFocus();
        QTRY_VERIFY(!control->hasFocus());
        const QImage plain = control->grab().toImage();
        QCOMPARE(focused.size(), plain.size());
        QVERIFY2(focused != plain, "no ring at all");
        // The ring's band: the row's border, 2 px, and a pixel of smoothing.
        constexpr int band = 3;
        const int scale = int(control->devicePixelRatioF());
        const QRect inside = QRect(QPoint(), plain.size()).adjusted(band * scale, band * scale, -band * scale, -band * scale);
        // Where the ring rounds a corner (radius up to 9) it comes further in.
        const int corner = 10 * scale;
        const auto inCorner = [&](int x, int y) {
            return (x < corner || x >= plain.width() - corner) && (y < corner || y >= plain.height() - corner);
        };
        int changed = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                changed += !inCorner(x, y) && focused.pixel(x, y) != plain.pixel(x, y) ? 1 : 0;
        QVERIFY2(changed == 0, qPrintable(QStringLiteral("%1 pixels inside the ring change with the focus").arg(changed)));
    }

    // The heights of a 1150 × 800 screen's default window and of a
    // 1366 × 768 laptop's, for a person to look at.
    void pictures()
    {
        WindowFixture f(true, {}, journalWithProjects(40));
        ContentView &window = f.make();
        window.resize(1150, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *sidebar = window.findChild<Sidebar *>();
        for (const int height : {705, 740, 775}) {
            window.resize(1150, height);
            QTRY_COMPARE(window.height(), height);
            settleLayouts();
            QTRY_VERIFY2(faults(sidebar, height).isEmpty(), qPrintable(faults(sidebar, height).join(QLatin1Char('\n'))));
            keepScreenshot(&window, QStringLiteral("sidebar-40-projects-1150x%1").arg(height));
        }
    }
};

QTEST_MAIN(TestSidebarFitX11)
#include "test_sidebarfit_x11.moc"
