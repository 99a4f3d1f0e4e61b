// The Ideas and Projects pages on a real X server at two widths: pictures
// kept under KESU_SCREENSHOT, and no button cut off or outside the page.
#include "journal/uuidtext.h"
#include "testsupport/looks.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QtTest>

using namespace kesu;
using testsupport::allShown;
using testsupport::keepScreenshot;
using testsupport::WindowFixture;
using testsupport::wrappedTextFits;

namespace {

// Fails on the first visible button outside the entry cards that is narrower than its minimum size
// hint or reaches past the page's rectangle. It also fails on the first visible one-line label
// with text that is narrower than its hint. The message names the widget by its accessible name or
// its text, and visibility is judged relative to the page, so parts a page has hidden are passed
// over.
void verifyInside(QWidget *page)
{
    // The entry cards look after their own controls.
    const auto inCard = [page](QWidget *w) {
        // Walks from the widget itself up through its parents and stops at the page, so the page's
        // own name never counts; a widget outside the page climbs to the top and gives false.
        for (; w && w != page; w = w->parentWidget())
            if (w->objectName() == QLatin1String("entryCard"))
                return true;
        return false;
    };
    for (QAbstractButton *button : page->findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(page) || inCard(button))
            continue;
        // A button narrower than its minimum size hint has its text or icon clipped.
        QVERIFY2(button->width() >= button->minimumSizeHint().width(), qPrintable(button->accessibleName()));
        // The button's top-left is mapped into page coordinates, and the rectangle it covers must
        // lie wholly inside page->rect(), which starts at the page's own origin.
        QVERIFY2(page->rect().contains(QRect(button->mapTo(page, QPoint(0, 0)), button->size())),
                 qPrintable(button->accessibleName()));
    }
    for (QLabel *label : page->findChildren<QLabel *>()) {
        // A wrapping label can take more lines instead of more width, so only one-line labels are
        // held to their hint; an empty one has nothing to clip.
        if (label->isVisibleTo(page) && !inCard(label) && !label->wordWrap() && !label->text().isEmpty())
            QVERIFY2(label->width() >= label->minimumSizeHint().width(), qPrintable(label->text()));
    }
}

// Makes three projects and eight entries dated a minute to two days before now, so they fall on
// recent days whenever the test runs. The second project's name is made of markup characters and
// the third is long enough to wrap. The ids come back in the order garden, lab, longer, and
// pages() uses index 1, the lab.
QList<QUuid> fill(WindowFixture &f)
{
    const auto garden = *f.store.addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
    const auto lab = *f.store.addProject(QStringLiteral("R&D <b>x</b>"), 2, QStringLiteral("hammer"));
    const auto longer = *f.store.addProject(
        QStringLiteral("A project whose name is much longer than a folder title usually gets, to see it wrap"), 3,
        QStringLiteral("lightbulb"));
    const DateStamp now = dateStampNow();
    // Offsets are in seconds: 60 is a minute, 3600 an hour, 86400 a day.
    f.store.add(QStringLiteral("What if the beans climbed the old ladder?"), Kind::idea, now - 60, garden);
    f.store.add(QStringLiteral("A rain barrel under the shed's gutter"), Kind::idea, now - 3600, garden);
    f.store.add(QStringLiteral("Sow the beans along the south fence"), Kind::task, now - 7200, garden);
    f.store.add(QStringLiteral("What if the lab notes were a thread?"), Kind::idea, now - 120, lab);
    f.store.add(QStringLiteral("Tried the <b>new</b> layout & it held up"), Kind::experiment, now - 240, lab);
    f.store.add(QStringLiteral("Shipped the first board"), Kind::done, now - 86400, lab);
    f.store.add(QStringLiteral("Pick up the thread on the parser tomorrow"), Kind::resume, now - 2 * 86400, lab);
    // This idea has no project.
    f.store.add(QStringLiteral("An idea with no home yet, long enough to wrap across the card when the window is "
                               "narrow and the folder is open"),
                Kind::idea, now - 300);
    Q_UNUSED(longer);
    return {garden, lab, longer};
}

} // namespace

class TestIdeasLooksX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row runs pages() once at that width; the width also ends each screenshot name, so the
    // two runs keep separate pictures.
    void pages_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1150") << 1150;
        QTest::newRow("1049") << 1049;
    }

    void pages()
    {
        QFETCH(int, width);
        WindowFixture f;
        const QList<QUuid> ids = fill(f);
        ContentView &window = f.make();
        window.resize(width, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The window system may apply the size only after showing, so the test waits for the
        // asked-for width before measuring anything.
        QTRY_COMPARE(window.width(), width);

        // The lab folder is collapsed before the Ideas page is chosen, so the page is first built
        // that way. Three entry cards are then expected: Garden's two ideas and the idea without a
        // project. The lab's idea is hidden in its collapsed folder, and tasks and the other kinds
        // are not ideas.
        window.state().setCollapsedIdeaFolders({uuidText(ids.at(1))});
        window.state().setSection(Section::ideas);
        QTRY_COMPARE(window.page()->findChildren<QWidget *>(QStringLiteral("entryCard")).size(), 3);
        QTRY_VERIFY(allShown(&window));
        verifyInside(window.page());
        keepScreenshot(&window, QStringLiteral("ideas-collapsed-%1").arg(width));

        window.state().setSection(Section::projects);
        // One project card per project: Garden, the lab and the long name.
        QTRY_COMPARE(window.page()->findChildren<QWidget *>(QStringLiteral("projectCard")).size(), 3);
        QTRY_VERIFY(allShown(&window));
        verifyInside(window.page());
        keepScreenshot(&window, QStringLiteral("projects-cards-%1").arg(width));

        // Choosing the lab while on Projects shows its story: its idea, experiment, done and
        // resume entries make the four cards.
        window.state().setProject(uuidText(ids.at(1)));
        QTRY_COMPARE(window.page()->findChildren<QWidget *>(QStringLiteral("entryCard")).size(), 4);
        QTRY_VERIFY(allShown(&window));
        verifyInside(window.page());
        keepScreenshot(&window, QStringLiteral("project-story-%1").arg(width));
    }
};

QTEST_MAIN(TestIdeasLooksX11)
#include "test_ideaslooks_x11.moc"
