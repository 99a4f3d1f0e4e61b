// The main window on a real X server: a picture of every section at two
// widths (kept under KESU_SCREENSHOT), nothing cut off in the sidebar and
// header, and the sidebar driven by real keys.
#include "journal/uuidtext.h"
#include "testsupport/looks.h"
#include "window/pageheader.h"
#include "window/sidebar.h"
#include "windowfixture.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace kesu;
using testsupport::allShown;
using testsupport::keepScreenshot;
using testsupport::sidebarSections;
using testsupport::WindowFixture;
using testsupport::wrappedTextFits;

namespace {

void settle()
{
    // Queued calls run first, then layout requests, so layouts those calls asked for are done in
    // the same step, without running the whole event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// A small journal: two projects, a few entries today, two archived.
void fill(WindowFixture &f)
{
    const auto garden = f.store.addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
    // Names with markup characters, and one longer than the sidebar, give the cut-off checks
    // something to catch.
    const auto rd = f.store.addProject(QStringLiteral("R&D <b>x</b>"), 2, QStringLiteral("hammer"));
    f.store.addProject(QStringLiteral("A project whose name is much longer than the sidebar"), 3,
                       QStringLiteral("lightbulb"));
    const DateStamp now = dateStampNow();
    // Offsets are in seconds: four entries a minute apart today, then two three and nine days
    // back.
    f.store.add(QStringLiteral("Sow the beans along the south fence"), Kind::task, now, garden);
    f.store.add(QStringLiteral("What if the lab notes were a thread?"), Kind::idea, now - 60, rd);
    f.store.add(QStringLiteral("Tried the <b>new</b> layout & it held up"), Kind::experiment, now - 120, rd);
    f.store.add(QStringLiteral("A loose thought with no project at all, long enough to wrap across the card "
                               "when the window is narrow"),
                Kind::note, now - 180);
    f.store.add(QStringLiteral("Old plan, tucked away"), Kind::task, now - 86400 * 3, garden);
    f.store.add(QStringLiteral("Draft that went nowhere"), Kind::note, now - 86400 * 9);
    // Archived by text prefix after adding, since add takes no archived flag. The two older
    // entries end up archived.
    for (const Entry &e : f.store.entries())
        if (e.text.startsWith(QStringLiteral("Old")) || e.text.startsWith(QStringLiteral("Draft")))
            f.store.update(e, [](Entry &x) { x.archived = true; });
    f.settings.setText(QStringLiteral("profileName"), QStringLiteral("Ann"));
}

// A label narrower than its text shows it cut off.
void verifyNothingCutOff(QWidget *root)
{
    for (QLabel *label : root->findChildren<QLabel *>()) {
        // Word-wrapped labels are skipped because they reflow rather than cut off.
        if (!label->isVisibleTo(root) || label->wordWrap() || label->text().isEmpty())
            continue;
        QVERIFY2(label->width() >= label->minimumSizeHint().width(), qPrintable(label->text()));
    }
    for (QPushButton *button : root->findChildren<QPushButton *>()) {
        if (!button->isVisibleTo(root))
            continue;
        // A button with an Ignored horizontal policy may be narrower than its size hint, so it is
        // exempt from the width check.
        QVERIFY2(button->width() >= button->sizeHint().width() ||
                     button->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored,
                 qPrintable(button->accessibleName()));
        // Each visible button must also lie wholly inside the root widget.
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
        // The window's width may only change once the window system applies the resize, so the
        // test waits for it.
        QTRY_COMPARE(window.width(), width);
        for (const QString &section : sidebarSections) {
            window.setSection(section);
            settle();
            QTRY_VERIFY(window.page() && window.page()->isVisible());
            QTRY_VERIFY(allShown(&window));
            QTRY_VERIFY(wrappedTextFits(&window));
            verifyNothingCutOff(window.findChild<Sidebar *>());
            // Two sections are left out of the header check.
            if (section != QLatin1String("Tasks") && section != QLatin1String("Meet Kesu"))
                verifyNothingCutOff(window.findChild<PageHeader *>());
            QString name = section.toLower();
            // "Your day" at width 1150 is kept as "window-your-day-1150".
            name.replace(QLatin1Char(' '), QLatin1Char('-'));
            keepScreenshot(&window, QStringLiteral("window-%1-%2").arg(name).arg(width));
        }
        // A project's page, with its name as the subtitle.
        window.setProject(uuidText(f.store.projects().at(1).id));
        window.setSection(QStringLiteral("Projects"));
        settle();
        QTRY_COMPARE(window.page()->findChildren<QWidget *>(QStringLiteral("entryCard")).size(), 2);
        QTRY_VERIFY(allShown(&window));
        QTRY_VERIFY(wrappedTextFits(&window));
        keepScreenshot(&window, QStringLiteral("window-project-%1").arg(width));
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
        // The last navigation button with that text wins.
        for (auto *b : window.findChildren<QPushButton *>(QStringLiteral("nav")))
            if (b->text() == QLatin1String("Your day"))
                day = b;
        day->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(day->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget()->accessibleName(), QStringLiteral("Your week"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(window.section(), QStringLiteral("Your week"));
        // On through the navigation to the project rows.
        for (int i = 0; i < 8; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget()->accessibleName(), QStringLiteral("Unsorted"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        // The row after "Unsorted" opens the first project in store order.
        QCOMPARE(window.project(), uuidText(f.store.projects().first().id));
        QCOMPARE(window.section(), QStringLiteral("Projects"));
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
        window.setSection(QStringLiteral("Archive"));
        // Another section is shown first, so the day page is made after the window's search and
        // action row.
        window.setSection(QStringLiteral("Your day"));
        QTRY_VERIFY(allShown(&window));
        // Four cards: the four entries of today in fill that are not archived.
        QTRY_COMPARE(window.page()->findChildren<QWidget *>(QStringLiteral("entryCard")).size(), 4);
        auto *search = window.findChild<QWidget *>(QStringLiteral("search"));
        search->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(search->hasFocus());
        // Through the page, reaching each card once, in the order they show.
        QList<QWidget *> cards;
        QWidget *focus = search;
        // At most 30 Tabs, so a focus loop inside the page cannot run forever.
        for (int step = 0; step < 30; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTRY_VERIFY(QApplication::focusWidget() != focus);
            focus = QApplication::focusWidget();
            // Focus leaving the page ends the walk. The control it lands on is checked below.
            if (!window.page()->isAncestorOf(focus))
                break;
            // A focused control whose parent is an entry card counts that card, once only.
            QWidget *card = focus->parentWidget();
            if (card->objectName() == QLatin1String("entryCard") && !cards.contains(card))
                cards.append(card);
        }
        QCOMPARE(focus->accessibleName(), QStringLiteral("Catch a thought"));
        QCOMPARE(cards.size(), 4);
        for (int i = 1; i < cards.size(); ++i) {
            const QPoint at = cards.at(i)->mapTo(&window, QPoint());
            const QPoint before = cards.at(i - 1)->mapTo(&window, QPoint());
            // Each card must lie below or to the right of the one reached before it.
            QVERIFY(at.y() > before.y() || at.x() > before.x());
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget()->accessibleName(), QStringLiteral("Open floating capture · Alt+F"));
    }
};

QTEST_MAIN(TestWindowLooksX11)
#include "test_windowlooks_x11.moc"
