// Every section and every sheet on a real X server at the smallest window
// and up, with long words, long project names and a board of twenty lists:
// every shown control lies wholly inside its window, or inside the content
// of the scroll area that holds it, and never beyond the sides of a page
// that scrolls only up and down. Pictures go under KESU_SCREENSHOT.
#include "fetch/fetchrecords.h"
#include "journal/taskboards.h"
#include "journal/uuidtext.h"
#include "tasks/boardrules.h"
#include "tasks/view/taskcardview.h"
#include "tasks/view/taskcolumnview.h"
#include "tasks/view/tasksview.h"
#include "testsupport/looks.h"
#include "window/shell/sidebar.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QtTest>

using namespace kesu;
using testsupport::allShown;
using testsupport::keepScreenshot;
using testsupport::sidebarSections;
using testsupport::WindowFixture;
using testsupport::wrappedTextFits;

namespace {

const QString longUrl = QStringLiteral("https://example.org/") + QString(90, QLatin1Char('a')) +
                        QStringLiteral("/roses-and-other-flowers-that-never-stop");
const QString longRun = QString(160, QLatin1Char('x'));
const QString longName = QStringLiteral("A project whose name is much longer than the sidebar and the picker");
const QString oneWordName = QStringLiteral("Supercalifragilisticexpialidociousgardenplanningproject");

// Delivers queued meta-calls first and then pending layout requests, so layouts that those calls
// post are handled in the same pass. It does not run the full event loop, so painting and exposure
// still need the QTRY waits that follow.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// Builds three fetched ideas and encodes them as inbox bytes for the fixture. Idea 0 has the long
// link as its title and the 160-letter run as its text, idea 1 the reverse pairing, and idea 2 a
// short title with the link in its text.
QByteArray inbox()
{
    QList<FetchedIdea> ideas;
    for (int i = 0; i < 3; ++i) {
        FetchedIdea idea;
        idea.id = QStringLiteral("idea-%1").arg(i);
        idea.source = QStringLiteral("chatgpt");
        idea.sourceURL = QStringLiteral("https://chatgpt.com/c/") + idea.id;
        idea.title = i == 0 ? longUrl : i == 1 ? longRun : QStringLiteral("A fetched thought about roses");
        idea.text = i == 0 ? longRun : QStringLiteral("Keep the beds narrow, ") + longUrl;
        // Each idea is 60 seconds older than the one before, so idea 2 is 120 seconds old.
        idea.capturedAt = dateStampNow() - 60 * i;
        ideas.append(idea);
    }
    return *encodeInbox(ideas);
}

// Long words in every kind of text, long names, symbols the table lacks,
// a week of entries and a board of twenty lists.
void fill(WindowFixture &f)
{
    // Three projects with order values 0, 1 and 2: a short name, a long name with spaces, and a
    // long name with no break point.
    const auto garden = f.store.addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
    const auto wide = f.store.addProject(longName, 1, QStringLiteral("star"));
    const auto word = f.store.addProject(oneWordName, 2, QStringLiteral("flame"));
    QVERIFY(garden && wide && word);
    const DateStamp now = dateStampNow();
    QVERIFY(f.store.add(QStringLiteral("Read ") + longUrl, Kind::note, now, garden, std::nullopt,
                        QStringLiteral("https://example.org/roses")));
    QVERIFY(f.store.add(longRun, Kind::idea, now - 60, wide));
    QVERIFY(f.store.add(QStringLiteral("Sow the beans along the south fence"), Kind::task, now - 120, word));
    // An experiment with no project whose text has the shape of a path, so it breaks only at the
    // slashes and inside the run.
    QVERIFY(f.store.add(QStringLiteral("/home/ann/garden/") + longRun, Kind::experiment, now - 180));
    // Whatever entry the store lists first becomes the parent of the "Next:" note, which gives
    // later tests an entry with a parentID for the journey sheet.
    const Entry first = f.store.entries().first();
    QVERIFY(f.store.add(QStringLiteral("Next: ") + longRun, Kind::note, now - 240, garden, first.id));
    // Days 1 to 4 step back 86400 seconds each, so the ideas spread over four earlier days; odd
    // days go to the long-named project and even days to the one-word project.
    for (int day = 1; day < 5; ++day)
        QVERIFY(f.store.add(QStringLiteral("Idea %1 ").arg(day) + longUrl, Kind::idea, now - 86400 * day,
                            day % 2 ? wide : word));
    QVERIFY(f.store.add(QStringLiteral("Tucked away ") + longRun, Kind::task, now - 86400 * 9, wide));
    // The archived task is found again by its text prefix and then marked archived, so at least
    // one entry is hidden from the ordinary lists.
    for (const Entry &e : f.store.entries())
        if (e.text.startsWith(QStringLiteral("Tucked")))
            f.store.update(e, [](Entry &x) { x.archived = true; });

    TaskBoards tasks(f.store);
    QVERIFY(tasks.ensureTaskBoard(*garden));
    // i runs from 4 to 18, which adds fifteen lists named "List 5" to "List 19". The long-titled
    // list makes sixteen, so the count of 20 below holds only if ensureTaskBoard has already
    // created four lists.
    for (int i = 4; i < 19; ++i)
        QVERIFY(tasks.addTaskColumn(*garden, QStringLiteral("List %1").arg(i + 1), false));
    QVERIFY(tasks.addTaskColumn(*garden, QStringLiteral("A list whose title runs on over many lines of its column"),
                                false));
    const TaskBoard board = *tasks.taskBoard(*garden);
    QCOMPARE(board.columns.size(), 20);
    // The first list gets two cards, one with the 160-letter run as its title and the link as its
    // second argument; the second list gets one card.
    QVERIFY(tasks.addTask(*garden, board.columns.at(0).id, longRun, longUrl));
    QVERIFY(tasks.addTask(*garden, board.columns.at(0).id, QStringLiteral("Water the roses"), QString()));
    QVERIFY(tasks.addTask(*garden, board.columns.at(1).id, QStringLiteral("Read ") + longUrl, QString()));
    f.settings.setText(QStringLiteral("profileName"), QStringLiteral("Ann ") + longRun);
}

// Scroll bars never count. Labels count only while they show text or a pixmap. Any other widget
// counts if it is a known input type or takes focus in any way.
bool isControl(QWidget *w)
{
    if (qobject_cast<QScrollBar *>(w))
        return false;
    if (auto *label = qobject_cast<QLabel *>(w))
        return !label->text().isEmpty() || !label->pixmap().isNull();
    return qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) ||
           qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w) ||
           w->focusPolicy() != Qt::NoFocus;
}

// Where the widget cannot be reached: empty when it can.
QString unreachable(QWidget *w, QWidget *root)
{
    // Starts from the widget's own rectangle in its parent's coordinates and carries it up one
    // ancestor at a time until it reaches root or a widget with no parent.
    QRect r(w->pos(), w->size()); // in the parent's coordinates
    for (QWidget *child = w, *parent = w->parentWidget(); child != root && parent;
         child = parent, parent = parent->parentWidget()) {
        // A scroll area's content sits inside the area's viewport, which the viewport is expected
        // to clip. So at the step from content to viewport, the rectangle is tested against the
        // content's full size and not against the viewport.
        auto *area = qobject_cast<QScrollArea *>(parent->parentWidget());
        if (area && parent == area->viewport() && child == area->widget()) {
            // r is in the content's coordinates: it must lie in the content.
            const QRect content(QPoint(0, 0), child->size());
            if (!content.contains(r))
                return QStringLiteral("outside the content of %1").arg(area->objectName());
            // A page that only scrolls up and down shows the whole width.
            const bool sideways = area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff &&
                                  area->objectName() != QLatin1String("pageScroll") &&
                                  area->objectName() != QLatin1String("sidebarScroll");
            // QRect::right() is left + width - 1. A rectangle from 10 to 710 in a viewport 700
            // wide therefore fails, because 710 >= 700.
            if (!sideways && (r.left() < 0 || r.right() >= area->viewport()->width()))
                return QStringLiteral("beyond the sides of %1 (%2..%3 of %4)")
                    .arg(area->objectName())
                    .arg(r.left())
                    .arg(r.right())
                    .arg(area->viewport()->width());
            // From here on the whole scroll area stands for it.
            child = area->viewport();
            parent = area;
            r = QRect(area->pos(), area->size());
            // If the area is root itself, nothing above it is checked.
            if (area == root)
                return {};
            continue;
        }
        // Outside scroll areas, a rectangle that leaves its parent's bounds anywhere means part of
        // the widget is clipped away.
        if (!QRect(QPoint(0, 0), parent->size()).contains(r))
            return QStringLiteral("cut by %1 %2 (%3,%4 %5x%6 in %7x%8)")
                .arg(QString::fromLatin1(parent->metaObject()->className()), parent->objectName())
                .arg(r.x())
                .arg(r.y())
                .arg(r.width())
                .arg(r.height())
                .arg(parent->width())
                .arg(parent->height());
        // Moves r into the next ancestor's coordinates before the next check.
        r.translate(parent->pos());
    }
    return {};
}

QString describe(QWidget *w)
{
    // Prefers the accessible name, then the label's text, then the button's text. The result is
    // cut to 60 characters so the long test strings do not flood the failure output.
    QString name = w->accessibleName();
    if (name.isEmpty())
        if (auto *label = qobject_cast<QLabel *>(w))
            name = label->text();
    if (name.isEmpty())
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            name = button->text();
    return QStringLiteral("%1 \"%2\" (%3)").arg(QString::fromLatin1(w->metaObject()->className()), name.left(60),
                                                 w->objectName());
}

// Everything in sight that cannot be reached or is cut, one line each.
QStringList problems(QWidget *root)
{
    QStringList found;
    for (QScrollArea *area : root->findChildren<QScrollArea *>()) {
        // First pass: a page or sidebar that scrolls only up and down fails when its content is
        // wider than the view, because the overflow could never be reached.
        const bool upAndDown = area->objectName() == QLatin1String("pageScroll") ||
                               area->objectName() == QLatin1String("sidebarScroll");
        if (upAndDown && area->isVisibleTo(root) && area->widget()->width() > area->viewport()->width())
            found += QStringLiteral("%1 is %2 wide in a view of %3")
                         .arg(area->objectName())
                         .arg(area->widget()->width())
                         .arg(area->viewport()->width());
    }
    for (QWidget *w : root->findChildren<QWidget *>()) {
        // Top-level widgets are skipped, so sheets and menus are checked on their own roots.
        // Widgets hidden relative to root or of zero size are skipped as well.
        if (w->isWindow() || !w->isVisibleTo(root) || w->size().isEmpty() || !isControl(w))
            continue;
        // Scroll bars and the inside of composite controls belong to their owner.
        bool inner = false;
        // Any composite ancestor between the widget and root makes it an inner part, for example
        // the line edit of an editable combo box or a spin box.
        for (QWidget *p = w->parentWidget(); p && p != root; p = p->parentWidget())
            inner = inner || qobject_cast<QScrollBar *>(p) || qobject_cast<QAbstractSpinBox *>(p) ||
                    qobject_cast<QComboBox *>(p) || qobject_cast<QTextEdit *>(p) ||
                    qobject_cast<QPlainTextEdit *>(p) || qobject_cast<QLineEdit *>(p);
        if (inner)
            continue;
        const QString problem = unreachable(w, root);
        if (!problem.isEmpty())
            found += describe(w) + QLatin1Char(' ') + problem;
        // A button keeps the height its text needs, and its text unless it elides on purpose.
        if (auto *button = qobject_cast<QPushButton *>(w)) {
            // The size hint is capped by maximumHeight, so a button whose height is limited on
            // purpose is not reported as squashed.
            if (button->height() < qMin(button->sizeHint().height(), button->maximumHeight()))
                found += QStringLiteral("squashed ") + describe(w);
            // An Ignored horizontal size policy marks a button that may be narrower than its text,
            // so it is not reported as cut.
            if (button->width() < button->sizeHint().width() &&
                button->sizePolicy().horizontalPolicy() != QSizePolicy::Ignored)
                found += QStringLiteral("cut ") + describe(w);
        }
        // A label that does not wrap and is narrower than its minimum size hint has lost part of
        // its text.
        if (auto *label = qobject_cast<QLabel *>(w); label && !label->wordWrap() && !label->text().isEmpty() &&
                                                     label->width() < label->minimumSizeHint().width())
            found += QStringLiteral("cut ") + describe(w);
    }
    return found;
}

void verifyEverythingReachable(QWidget *root, const QString &where)
{
    // Layouts may take a turn or two to settle after the last change.
    QTRY_VERIFY2(problems(root).isEmpty(), qPrintable(where + QStringLiteral(": ") + problems(root).join(QStringLiteral("\n  "))));
}

// The first wrapped label lower than its lines need, if any.
QString cutWrappedLabel(QWidget *root)
{
    // Only wrapped labels are checked, with heightForWidth giving the height their text needs at
    // the current width. This serves as the failure message for wrappedTextFits.
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->isVisible() && label->wordWrap() && !label->text().isEmpty() &&
            label->height() < label->heightForWidth(label->width()))
            return QStringLiteral("%1: %2 < %3").arg(describe(label)).arg(label->height()).arg(
                label->heightForWidth(label->width()));
    }
    return {};
}

void waitForLayout(QWidget *root)
{
    // Posted layout work runs first. After that come the wait for every widget to be shown and the
    // wait for wrapped text to fit, in that order.
    settle();
    QTRY_VERIFY(allShown(root));
    QTRY_VERIFY2(wrappedTextFits(root), qPrintable(cutWrappedLabel(root)));
}

QString fileName(const QString &text)
{
    // Lowercases the title and turns spaces into hyphens, so "Tasks" becomes "tasks" and a
    // two-word title becomes two words joined by a hyphen.
    QString name = text.toLower();
    name.replace(QLatin1Char(' '), QLatin1Char('-'));
    return name;
}

// The sheet that just opened over the window.
QDialog *openSheet(QWidget *window)
{
    // Polls until some child dialog of the window is visible, keeping the last visible one found.
    // It returns null if none shows up before qWaitFor times out.
    QDialog *sheet = nullptr;
    (void)QTest::qWaitFor([&] {
        for (QDialog *d : window->findChildren<QDialog *>())
            if (d->isVisible())
                sheet = d;
        return sheet != nullptr;
    });
    return sheet;
}

void checkSheet(QWidget *window, const QString &name, int width)
{
    QDialog *sheet = openSheet(window);
    QVERIFY2(sheet, qPrintable(name));
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    waitForLayout(sheet);
    verifyEverythingReachable(sheet, name);
    // A sheet sits over its window, title bar and all, and fits inside it.
    const auto insideWindow = [window, sheet] { return window->frameGeometry().contains(sheet->frameGeometry()); };
    QTRY_VERIFY2(insideWindow(), qPrintable(QStringLiteral("%1: %2,%3 %4x%5 over %6,%7 %8x%9")
                                                .arg(name)
                                                .arg(sheet->frameGeometry().x())
                                                .arg(sheet->frameGeometry().y())
                                                .arg(sheet->frameGeometry().width())
                                                .arg(sheet->frameGeometry().height())
                                                .arg(window->frameGeometry().x())
                                                .arg(window->frameGeometry().y())
                                                .arg(window->frameGeometry().width())
                                                .arg(window->frameGeometry().height())));
    // Both "project" and "new-project" end with "project", so each of the project sheets must be
    // exactly 460 wide.
    if (name.endsWith(QLatin1String("project")))
        QCOMPARE(sheet->width(), 460);
    // A failed sheet gets an extra picture with a "-failed" name on top of the ordinary one.
    if (QTest::currentTestFailed())
        keepScreenshot(sheet, QStringLiteral("fit-sheet-%1-%2-failed").arg(name).arg(width));
    keepScreenshot(sheet, QStringLiteral("fit-sheet-%1-%2").arg(name).arg(width));
    // The sheet must be hidden before the next sheet opens, or openSheet could find this dialog
    // again in place of the new one.
    sheet->reject();
    QTRY_VERIFY(!sheet->isVisible());
    settle();
}

} // namespace

class TestFitX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Pictures show where things end up, not halfway there.
    void initTestCase() { setReduceMotion(true); }

    // Three window sizes, from the smallest window at 720x540 up to 1440x900. Both the section
    // test and the sheet test take their rows from here.
    void sizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("720x540") << QSize(720, 540);
        QTest::newRow("1049x800") << QSize(1049, 800);
        QTest::newRow("1440x900") << QSize(1440, 900);
    }

    void everySectionFits_data() { sizes_data(); }
    void everySectionFits()
    {
        QFETCH(QSize, size);
        // The inbox bytes built above are handed to the fixture so the fetched ideas appear in the
        // window.
        WindowFixture f(true, {}, {}, inbox());
        fill(f);
        ContentView &window = f.make();
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // On X11 the resize may land after the window is exposed, so the test waits until the size
        // matches before it measures anything.
        QTRY_COMPARE(window.size(), size);
        const QString garden = uuidText(f.store.projects().first().id);
        QStringList shown;
        for (const Section section : sidebarSections)
            shown.append(sectionTitle(section));
        // "Project" is not a section title. Below it maps to Section::projects with the second
        // project, the one with the long name, chosen.
        shown.append(QStringLiteral("Project")); // one project's page
        for (const QString &section : std::as_const(shown)) {
            // The board is the garden's; every other page shows all projects but one.
            window.state().setProject(section == QLatin1String("Tasks")     ? garden
                                      : section == QLatin1String("Project") ? uuidText(f.store.projects().at(1).id)
                                                                            : QStringLiteral("all"));
            window.state().setSection(section == QLatin1String("Project") ? Section::projects
                                                                          : *sectionWithTitle(section));
            // Layout is awaited once after the switch and again after the board's twenty lists
            // exist, because those lists can still change the layout.
            waitForLayout(&window);
            QTRY_VERIFY(window.page() && window.page()->isVisible());
            if (section == QLatin1String("Tasks"))
                QTRY_COMPARE(window.page()->findChildren<TaskColumnView *>().size(), 20);
            waitForLayout(&window);
            const QString name = QStringLiteral("fit-%1-%2x%3").arg(fileName(section)).arg(size.width()).arg(size.height());
            keepScreenshot(&window, name);
            verifyEverythingReachable(&window, section);
            // Stops at the first failing section so the report and the last picture both belong to
            // that section.
            if (QTest::currentTestFailed())
                return;
        }
    }

    // On the first launch the guide is chosen; the focus ring must not mark
    // another item as chosen beside it.
    void firstFocusIsTheSelection()
    {
        // The fixture built with false leads to the guide being the chosen section, as the
        // comparisons below check.
        WindowFixture f(false);
        ContentView &window = f.make();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QTRY_VERIFY(window.isActiveWindow());
        QCOMPARE(window.state().section(), Section::guide);
        QTRY_VERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->property("section").toString(), QStringLiteral("Meet Kesu"));
        QCOMPARE(QApplication::focusWidget()->property("selected").toBool(), true);
    }

    void everySheetFits_data() { sizes_data(); }
    void everySheetFits()
    {
        QFETCH(QSize, size);
        WindowFixture f;
        fill(f);
        ContentView &window = f.make();
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const Project wide = f.store.projects().at(1);
        // Keeps the last entry, in store order, that has a parent. fill makes sure at least one
        // such entry exists.
        Entry linked;
        for (const Entry &e : f.store.entries())
            if (e.parentID)
                linked = e;

        window.sheets().editProject(wide);
        checkSheet(&window, QStringLiteral("project"), size.width());
        window.sheets().createProject();
        checkSheet(&window, QStringLiteral("new-project"), size.width());
        window.sheets().compose(Kind::note);
        checkSheet(&window, QStringLiteral("new-entry"), size.width());
        // The second entry in store order is used both for editing and for the next-step sheet.
        window.sheets().editEntry(f.store.entries().at(1));
        checkSheet(&window, QStringLiteral("edit-entry"), size.width());
        window.sheets().followEntry(f.store.entries().at(1));
        checkSheet(&window, QStringLiteral("next-step"), size.width());
        window.sheets().showJourney(linked);
        checkSheet(&window, QStringLiteral("journey"), size.width());

        // The board's sheets.
        window.state().setProject(uuidText(f.store.projects().first().id));
        window.state().setSection(Section::tasks);
        waitForLayout(&window);
        auto *tasks = window.page()->findChild<TasksView *>();
        QVERIFY(tasks);
        QTRY_COMPARE(tasks->columnViews().size(), 20);
        tasks->addListButton()->click();
        checkSheet(&window, QStringLiteral("new-list"), size.width());
        TaskColumnView *first = tasks->columnViews().first();
        // Qt stores a literal ampersand in action text as "&&". Turning "&&" back into "&" lets
        // the visible labels be matched, such as the one for renaming and settings.
        const auto trigger = [&](TaskColumnView *list, const QString &text) {
            QMenu *menu = list->openListMenu();
            for (QAction *action : menu->actions())
                if (action->text().replace(QStringLiteral("&&"), QStringLiteral("&")) == text)
                    action->trigger();
            // Each menu is closed after its action fires so that no open menu sits over the sheet
            // being checked.
            menu->close();
        };
        // Opens the settings of the last list on the board and then the removal of the first list,
        // so each list sheet is seen with real data.
        trigger(tasks->columnViews().last(), QStringLiteral("Rename & settings…"));
        checkSheet(&window, QStringLiteral("edit-list"), size.width());
        trigger(first, QStringLiteral("Remove list…"));
        checkSheet(&window, QStringLiteral("remove-list"), size.width());
        const TaskCard card = first->cards().first();
        QMenu *cardMenu = first->openCardMenu(card.id);
        // The first action of the first card's menu opens the task sheet that is checked as
        // "task".
        cardMenu->actions().first()->trigger();
        cardMenu->close();
        checkSheet(&window, QStringLiteral("task"), size.width());
    }
};

QTEST_MAIN(TestFitX11)
#include "test_fit_x11.moc"
