// Long pages tell the truth with their scroll bar: at 10,000 entries the
// range shown first is close to the range at the end, the thumb dragged with
// the mouse stays under the pointer, and dragged to the bottom it shows the
// last card at the end of the page. Pictures go under KESU_SCREENSHOT.
#include "journal/journalcoding.h"
#include "testsupport/looks.h"
#include "testsupport/sections.h"
#include "ui/focushelpers.h"
#include "window/cards/entrycard.h"
#include "window/cards/lazycolumn.h"
#include "window/model/entryfilters.h"
#include "window/model/ideafolders.h"
#include "window/pagekit/windowpage.h"
#include "windowfixture.h"

#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QtTest>

using namespace kesu;
using testsupport::keepScreenshot;
using testsupport::WindowFixture;

namespace {

constexpr int count = 10000;

// Entries of every length and shape a journal holds: a word, a few lines,
// paragraphs, words too long for a line; in 40 projects of long names and
// none; with links and journeys.
QByteArray journal(bool archived)
{
    QRandomGenerator random(7);
    Journal j;
    for (int p = 0; p < 40; ++p) {
        Project project;
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Project %1 with a name long enough to wrap on a narrow card").arg(p);
        project.color = p % 8;
        j.projects.append(project);
    }
    const QStringList words = {QStringLiteral("roses"), QStringLiteral("fence"), QStringLiteral("morning"),
                               QStringLiteral("the"), QStringLiteral("a"), QStringLiteral("unbelievably"),
                               QStringLiteral("Donaudampfschifffahrtsgesellschaftskapitän")};
    const DateStamp now = dateStampNow();
    for (int i = 0; i < count; ++i) {
        Entry e;
        e.id = QUuid::createUuid();
        const int length = std::array{1, 5, 12, 40, 90}[random.bounded(5)];
        for (int w = 0; w < length; ++w) {
            e.text += words.at(random.bounded(int(words.size())));
            e.text += random.bounded(30) == 0 ? QStringLiteral("\n") : QStringLiteral(" ");
        }
        e.text = e.text.trimmed();
        e.kind = archived ? Kind::note : Kind::idea;
        e.date = now - 600 * i;
        e.archived = archived;
        if (random.bounded(3) != 0)
            e.projectID = j.projects.at(random.bounded(int(j.projects.size()))).id;
        if (random.bounded(10) == 0)
            e.link = QStringLiteral("https://example.com/%1").arg(i);
        if (i > 0 && random.bounded(20) == 0)
            e.parentID = j.entries.at(random.bounded(i)).id;
        j.entries.append(e);
    }
    QString error;
    return encodeJournal(j, &error).value_or(QByteArray());
}

QRect thumb(QScrollBar *bar)
{
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
}

// Lets the cards the view needs be made and laid out.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        settleLayouts();
    }
}

} // namespace

class TestScrollRangeX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rangeTellsTheTruth_data()
    {
        QTest::addColumn<Section>("section");
        QTest::addColumn<QSize>("size");
        for (const Section section : {Section::archive, Section::ideas})
            for (const QSize size : {QSize(1150, 800), QSize(720, 540)})
                QTest::addRow("%s %dx%d", qPrintable(sectionTitle(section)), size.width(), size.height())
                    << section << size;
    }

    void rangeTellsTheTruth()
    {
        QFETCH(Section, section);
        QFETCH(QSize, size);
        WindowFixture f(true, {}, journal(section == Section::archive));
        QVERIFY(f.written);
        QCOMPARE(f.store.entries().size(), count);
        ContentView &window = f.make();
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.state().setSection(section);
        settle();

        // The card that ends the page.
        QList<Entry> last;
        if (section == Section::archive) {
            last = f.store.entries();
        } else {
            const auto page =
                IdeaFolders::page(window.state().ideas(), f.store.projects(), window.state().projectFilter(), {});
            last = page.folders.last().ideas;
        }
        const QUuid lastId = EntryFilters::latestFirst(last).last().id;

        auto *scroll = window.findChild<QScrollArea *>(QStringLiteral("pageScroll"));
        QScrollBar *bar = scroll->verticalScrollBar();
        QWidget *viewport = scroll->viewport();
        const int first = bar->maximum();
        QVERIFY(first > 0);

        // The thumb dragged by the mouse to the middle stays under the
        // pointer, the view among the cards made there.
        QRect grip = thumb(bar);
        QPoint pointer = grip.center();
        QTest::mousePress(bar, Qt::LeftButton, {}, pointer);
        const int travel = bar->height() - grip.height();
        for (int step = 1; step <= 9; ++step) {
            pointer.setY(grip.center().y() + travel * step / 20);
            QTest::mouseMove(bar, pointer);
            settle();
            const int off = thumb(bar).center().y() - pointer.y();
            QVERIFY2(std::abs(off) <= 3, qPrintable(QStringLiteral("the thumb is %1 px from the pointer at step %2")
                                                        .arg(off)
                                                        .arg(step)));
        }
        const auto cardsInView = [&] {
            int cards = 0;
            for (LazyColumn *column : window.page()->findChildren<LazyColumn *>())
                for (EntryCard *card : column->cards())
                    cards += QRect(card->mapTo(viewport, QPoint()), card->size()).intersects(viewport->rect());
            return cards;
        };
        QVERIFY(cardsInView() > 0);
        keepScreenshot(&window, QStringLiteral("scrollrange-%1-%2x%3-middle")
                                    .arg(sectionTitle(section).toLower())
                                    .arg(size.width())
                                    .arg(size.height()));

        // On to the bottom: the last card, at the end of the page, in view.
        pointer.setY(bar->height() + 40);
        QTest::mouseMove(bar, pointer);
        settle();
        QTest::mouseRelease(bar, Qt::LeftButton, {}, pointer);
        settle();
        QCOMPARE(bar->value(), bar->maximum());
        EntryCard *end = qobject_cast<WindowPage *>(window.page())->cardFor(lastId);
        QVERIFY(end);
        settle();
        QCOMPARE(bar->value(), bar->maximum());
        // In view, and the page ends with it (and its folder's padding); the
        // action row follows the page.
        const QRect card(end->mapTo(viewport, QPoint()), end->size());
        QVERIFY(viewport->rect().contains(card));
        QWidget *page = window.page();
        const int after = page->mapTo(viewport, QPoint(0, page->height())).y() - card.bottom() - 1;
        QVERIFY2(after >= 0 && after <= 20, qPrintable(QStringLiteral("the page goes on %1 px below the last card").arg(after)));
        keepScreenshot(&window, QStringLiteral("scrollrange-%1-%2x%3-end")
                                    .arg(sectionTitle(section).toLower())
                                    .arg(size.width())
                                    .arg(size.height()));

        const int final = bar->maximum();
        QVERIFY2(std::abs(final - first) <= final / 10,
                 qPrintable(QStringLiteral("the range went from %1 to %2").arg(first).arg(final)));
    }
};

QTEST_MAIN(TestScrollRangeX11)
#include "test_scrollrange_x11.moc"
