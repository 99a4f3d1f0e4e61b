// The keyboard moves the page as in a reading pane, on a real X server: a
// click on the page's background makes the page the keyboard's place, the
// page's keys scroll it, the sidebar's two lists are one Tab stop each, F6
// goes between the sidebar and the page, and a resize keeps the first card
// in view where it was.
#include "journal/journalcoding.h"
#include "tasks/boardrules.h"
#include "testsupport/looks.h"
#include "ui/focushelpers.h"
#include "window/cards/entrycard.h"
#include "window/shell/sidebar.h"
#include "windowfixture.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace kesu;
using testsupport::WindowFixture;

namespace {

// A journal of archived notes, long and short, in 40 projects.
QByteArray journal(int archived, int projects = 40)
{
    Journal j;
    for (int p = 0; p < projects; ++p) {
        Project project;
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Project %1").arg(p + 1);
        project.color = p % 4;
        j.projects.append(project);
    }
    const DateStamp now = dateStampNow();
    for (int i = 0; i < archived; ++i) {
        Entry e;
        e.id = QUuid::createUuid();
        e.text = QStringLiteral("Archived note %1 about the roses").arg(i) +
                 QString(QStringLiteral(" and the fence")).repeated(i % 7 * 3);
        e.kind = Kind::note;
        e.date = now - 3600 * (i + 1);
        e.archived = true;
        if (projects > 0 && i % 3)
            e.projectID = j.projects.at(i % projects).id;
        j.entries.append(e);
    }
    QString error;
    return encodeJournal(j, &error).value_or(QByteArray());
}

struct Shown
{
    explicit Shown(int archived, int projects = 40, QSize size = {1150, 800}, Section section = Section::archive)
        : f(true, {}, journal(archived, projects))
    {
        window = &f.make();
        window->state().setSection(section);
        window->resize(size);
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            return;
        window->activateWindow();
        (void)QTest::qWaitFor([this] { return window->isActiveWindow(); });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        settleLayouts();
        scroll = window->findChild<QScrollArea *>(QStringLiteral("pageScroll"));
        sidebar = window->findChild<Sidebar *>();
    }

    QScrollBar *bar() const { return scroll->verticalScrollBar(); }

    QPushButton *nav(const QString &title) const
    {
        for (auto *b : window->findChildren<QPushButton *>(QStringLiteral("nav")))
            if (b->text() == title)
                return b;
        return nullptr;
    }

    WindowFixture f;
    ContentView *window = nullptr;
    QScrollArea *scroll = nullptr;
    Sidebar *sidebar = nullptr;
};

QWidget *focus()
{
    return QApplication::focusWidget();
}

bool onPage(QScrollArea *scroll)
{
    return focus() && (focus() == scroll || scroll->isAncestorOf(focus()));
}

bool inView(QWidget *w, QScrollArea *scroll)
{
    return scroll->viewport()->rect().intersects(QRect(w->mapTo(scroll->viewport(), QPoint()), w->size()));
}

// The oldest archived entry's card: the listing's last.
EntryCard *lastCard(QWidget *page)
{
    EntryCard *last = nullptr;
    for (EntryCard *card : page->findChildren<EntryCard *>())
        if (!last || card->entry().date < last->entry().date)
            last = card;
    return last;
}

// The first card in view and its top's distance from the view's top.
std::pair<EntryCard *, int> firstInView(QScrollArea *scroll)
{
    EntryCard *first = nullptr;
    int top = 0;
    for (EntryCard *card : scroll->widget()->findChildren<EntryCard *>()) {
        if (!card->isVisible())
            continue;
        const int y = card->mapTo(scroll->viewport(), QPoint()).y();
        if (y + card->height() <= 0 || y >= scroll->viewport()->height())
            continue;
        if (!first || y < top) {
            first = card;
            top = y;
        }
    }
    return {first, top};
}

QList<QPushButton *> rowsOf(QWidget *list)
{
    QList<QPushButton *> rows;
    for (QObject *child : list->children())
        if (auto *row = qobject_cast<QPushButton *>(child); row && row->isVisible())
            rows.append(row);
    std::sort(rows.begin(), rows.end(), [](QPushButton *a, QPushButton *b) { return a->y() < b->y(); });
    return rows;
}

} // namespace

class TestPageKeysX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setReduceMotion(true); }

    void keysAfterAClickOnTheMargin_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("End") << int(Qt::Key_End) << int(Qt::NoModifier);
        QTest::newRow("Ctrl+End") << int(Qt::Key_End) << int(Qt::ControlModifier);
    }

    // A click on the page's margin leaves the page where it is and gives it
    // the keyboard: End reaches the last card, Home the top, Page Down a
    // view further.
    void keysAfterAClickOnTheMargin()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        Shown s(2000);
        QVERIFY(s.scroll && s.sidebar);
        QTRY_VERIFY(s.bar()->maximum() > 10 * s.scroll->viewport()->height());
        s.bar()->setValue(s.bar()->maximum() / 3);
        // The cards there are made, and the guesses above them corrected.
        QTRY_VERIFY(firstInView(s.scroll).first);
        settleLayouts();
        const int before = s.bar()->value();
        QVERIFY(!onPage(s.scroll));
        // The column's left padding, half-way down the view.
        QTest::mouseClick(s.window->windowHandle(), Qt::LeftButton, {},
                          s.scroll->viewport()->mapTo(s.window, QPoint(8, s.scroll->viewport()->height() / 2)));
        QTRY_VERIFY(onPage(s.scroll));
        QCOMPARE(s.bar()->value(), before);

        QTest::keyClick(focus(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(s.bar()->value() == s.bar()->maximum());
        QTRY_VERIFY(lastCard(s.window->page()) && inView(lastCard(s.window->page()), s.scroll));
        QTRY_COMPARE(lastCard(s.window->page())->entry().text, QStringLiteral("Archived note 1999 about the roses") +
                                                                   QString(QStringLiteral(" and the fence")).repeated(1999 % 7 * 3));
        QVERIFY(onPage(s.scroll));

        QTest::keyClick(focus(), Qt::Key_Home, Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE(s.bar()->value(), 0);
        QTest::keyClick(focus(), Qt::Key_PageDown);
        QTRY_COMPARE(s.bar()->value(), s.bar()->pageStep());
        QTest::keyClick(focus(), Qt::Key_Down);
        QTRY_VERIFY(s.bar()->value() > s.bar()->pageStep());
        QTest::keyClick(focus(), Qt::Key_PageUp);
        QTest::keyClick(focus(), Qt::Key_Up);
        QTRY_COMPARE(s.bar()->value(), 0);
    }

    // A button has no use for these keys: they scroll the page. Once the
    // button is out of sight the page itself holds the keyboard. A text
    // field keeps its own keys.
    void aButtonPassesTheKeysAndAFieldKeepsThem()
    {
        Shown s(300);
        QTRY_VERIFY(!s.window->page()->findChildren<EntryCard *>().isEmpty());
        EntryCard *card = s.window->page()->findChildren<EntryCard *>().first();
        QWidget *button = card->menuButton();
        QVERIFY(button && inView(button, s.scroll));
        button->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(focus(), button);
        s.bar()->setValue(0);
        QTest::keyClick(button, Qt::Key_Down);
        QTRY_VERIFY(s.bar()->value() > 0);
        QCOMPARE(focus(), button);
        QTest::keyClick(button, Qt::Key_End);
        QTRY_COMPARE(s.bar()->value(), s.bar()->maximum());
        QTRY_COMPARE(focus(), s.scroll);

        auto *search = s.window->findChild<QLineEdit *>();
        QVERIFY(search);
        s.bar()->setValue(0);
        search->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(focus(), search);
        QTest::keyClicks(search, QStringLiteral("rose"));
        QTest::keyClick(search, Qt::Key_Home);
        QCOMPARE(search->cursorPosition(), 0);
        QTest::keyClick(search, Qt::Key_End);
        QCOMPARE(search->cursorPosition(), 4);
        QCOMPARE(s.bar()->value(), 0);
    }

    // With 40 projects, Tab from "Your day" reaches the page's first control
    // in at most four presses: each of the sidebar's lists is one stop.
    void tabReachesThePageQuickly()
    {
        Shown s(50, 40, {1150, 800}, Section::day);
        QPushButton *day = s.nav(QStringLiteral("Your day"));
        QVERIFY(day);
        day->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(focus(), day);
        QStringList stops;
        for (int press = 1; press <= 4 && !onPage(s.scroll); ++press) {
            QTest::keyClick(focus(), Qt::Key_Tab);
            stops += focus() ? focus()->accessibleName() : QStringLiteral("nothing");
        }
        QVERIFY2(onPage(s.scroll) && focus() != s.scroll, qPrintable(stops.join(QStringLiteral(" → "))));
    }

    void listKeys_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("last");
        QTest::newRow("sections") << "sectionList"
                                  << "Your day"
                                  << "Your week"
                                  << "Archive";
        QTest::newRow("projects") << "projectRows"
                                  << "All projects"
                                  << "Unsorted"
                                  << "New project";
    }

    // Arrows move within a list and Home and End go to its ends, without
    // choosing; the chosen row is heard as the checked one of its choices;
    // Tab leaves the list.
    void listKeys()
    {
        QFETCH(QString, list);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, last);
        Shown s(10, 40, {1150, 800}, Section::day);
        auto *holder = s.window->findChild<QWidget *>(list);
        QVERIFY(holder);
        const QList<QPushButton *> rows = rowsOf(holder);
        QVERIFY(rows.size() >= 3);
        QCOMPARE(rows.first()->accessibleName(), first);
        QCOMPARE(rows.last()->accessibleName(), last);
        // One Tab stop: the chosen row.
        QList<QPushButton *> stops;
        for (QPushButton *row : rows)
            if (row->focusPolicy() & Qt::TabFocus)
                stops.append(row);
        QCOMPARE(stops.size(), 1);
        QCOMPARE(stops.first(), rows.first());

        QAccessibleInterface *listFace = QAccessible::queryAccessibleInterface(holder);
        QVERIFY(listFace);
        QCOMPARE(listFace->role(), QAccessible::List);
        for (QPushButton *row : rows) {
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(row);
            QVERIFY(face);
            // "New project" makes one; the others are choices.
            const bool choice = row->accessibleName() != QLatin1String("New project");
            QCOMPARE(face->role(), choice ? QAccessible::RadioButton : QAccessible::Button);
            QCOMPARE(face->text(QAccessible::Name), row->accessibleName());
            QCOMPARE(bool(face->state().checkable), choice);
            QCOMPARE(bool(face->state().checked), row == rows.first());
        }

        const Section section = s.window->state().section();
        const QString project = s.window->state().project();
        rows.first()->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(focus(), rows.first());
        QTest::keyClick(focus(), Qt::Key_Up);
        QCOMPARE(focus(), rows.first());
        QTest::keyClick(focus(), Qt::Key_Down);
        QCOMPARE(focus()->accessibleName(), second);
        QTest::keyClick(focus(), Qt::Key_End);
        QCOMPARE(focus(), rows.last());
        QVERIFY(inView(rows.last(), rows.last()->parentWidget() == holder && list == QLatin1String("projectRows")
                                        ? s.window->findChild<QScrollArea *>(QStringLiteral("projectList"))
                                        : s.window->findChild<QScrollArea *>(QStringLiteral("sidebarScroll"))));
        QTest::keyClick(focus(), Qt::Key_Down);
        QCOMPARE(focus(), rows.last());
        QTest::keyClick(focus(), Qt::Key_Home);
        QCOMPARE(focus(), rows.first());
        QTest::keyClick(focus(), Qt::Key_Down);
        // Moving is not choosing.
        QCOMPARE(s.window->state().section(), section);
        QCOMPARE(s.window->state().project(), project);
        // The row moved to is the list's stop now; Tab leaves the list.
        QWidget *moved = focus();
        QTest::keyClick(focus(), Qt::Key_Tab);
        QVERIFY(focus() && !holder->isAncestorOf(focus()));
        QTest::keyClick(focus(), Qt::Key_Backtab);
        QCOMPARE(focus(), moved);
        // Space chooses it, and the screen reader hears it chosen.
        QTest::keyClick(focus(), Qt::Key_Space);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        QTRY_VERIFY(QAccessible::queryAccessibleInterface(moved)->state().checked);
        QVERIFY(!QAccessible::queryAccessibleInterface(rows.first())->state().checked);
    }

    void f6_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::newRow("F6") << int(Qt::NoModifier);
        QTest::newRow("Shift+F6") << int(Qt::ShiftModifier);
    }

    // F6 goes from the sidebar to the page and back to the chosen section.
    void f6()
    {
        QFETCH(int, modifiers);
        Shown s(300, 40, {1150, 800}, Section::archive);
        QPushButton *archive = s.nav(QStringLiteral("Archive"));
        archive->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(focus(), archive);
        s.bar()->setValue(s.bar()->maximum() / 2);
        const int before = s.bar()->value();
        QTest::keyClick(focus(), Qt::Key_F6, Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(onPage(s.scroll));
        QCOMPARE(s.bar()->value(), before);
        QVERIFY(!focus()->accessibleName().isEmpty());
        QTRY_VERIFY(firstInView(s.scroll).first);
        testsupport::keepScreenshot(s.window, QStringLiteral("page-keys-f6"));
        // The page's keys work at once.
        QTest::keyClick(focus(), Qt::Key_PageDown);
        QTRY_VERIFY(s.bar()->value() > before);
        QTest::keyClick(focus(), Qt::Key_F6, Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE(focus(), archive);
    }

    void resizeKeepsThePlace_data()
    {
        QTest::addColumn<QSize>("from");
        QTest::addColumn<QSize>("to");
        QTest::newRow("narrower and lower") << QSize(1150, 800) << QSize(800, 600);
        QTest::newRow("wider") << QSize(800, 600) << QSize(1440, 900);
        QTest::newRow("lower only") << QSize(1150, 800) << QSize(1150, 560);
    }

    // Half-way down a long page, the first card in view stays at the same
    // distance from the top through a resize.
    void resizeKeepsThePlace()
    {
        QFETCH(QSize, from);
        QFETCH(QSize, to);
        Shown s(1500, 10, from);
        QTRY_VERIFY(s.bar()->maximum() > 0);
        s.bar()->setValue(s.bar()->maximum() / 2);
        settleLayouts();
        QTRY_VERIFY(firstInView(s.scroll).first);
        const auto [card, top] = firstInView(s.scroll);
        const QString text = card->entry().text;
        s.window->resize(to);
        QTRY_COMPARE(s.window->size(), to);
        const auto kept = [&] {
            const auto [now, at] = firstInView(s.scroll);
            return now && now->entry().text == text && std::abs(at - top) <= 1;
        };
        QTRY_VERIFY2(kept(), qPrintable(QStringLiteral("%1 at %2, was %3 at %4")
                                            .arg(firstInView(s.scroll).first ? firstInView(s.scroll).first->entry().text.left(30) : QString())
                                            .arg(firstInView(s.scroll).second)
                                            .arg(text.left(30))
                                            .arg(top)));
        // Negative wait: cards made after the resize must not move it away again.
        QTest::qWait(200);
        QVERIFY(kept());
    }
};

QTEST_MAIN(TestPageKeysX11)
#include "test_pagekeys_x11.moc"
