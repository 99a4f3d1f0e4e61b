// Every page ends at its content: scrolled to the end, the page's lowest
// control and the column's padding below it fill the view to its bottom,
// with no blank stretch after them. Pictures go under KESU_SCREENSHOT.
#include "fetch/fetchrecords.h"
#include "testsupport/looks.h"
#include "windowfixture.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace kesu;
using testsupport::allShown;
using testsupport::keepScreenshot;
using testsupport::WindowFixture;
using testsupport::wrappedTextFits;

namespace {

// Encodes three ideas, captured 0, 60 and 120 seconds before now, for the fetch page to list.
// encodeInbox's result is dereferenced and passed as the fixture's inbox.
QByteArray inbox()
{
    QList<FetchedIdea> ideas;
    for (int i = 0; i < 3; ++i) {
        FetchedIdea idea;
        idea.id = QStringLiteral("idea-%1").arg(i);
        idea.source = QStringLiteral("chatgpt");
        idea.sourceURL = QStringLiteral("https://chatgpt.com/c/") + idea.id;
        idea.title = QStringLiteral("A fetched thought about roses %1").arg(i);
        idea.text = QStringLiteral("Keep the beds narrow so the paths stay dry and the roots can breathe.");
        idea.capturedAt = dateStampNow() - 60 * i;
        ideas.append(idea);
    }
    return *encodeInbox(ideas);
}

// Wrapped texts on every page: each asks for far more height squeezed
// narrow than it takes at the column's width.
void fill(WindowFixture &f)
{
    // Long enough to wrap over several lines at either window width.
    const QString longText = QStringLiteral("Plant the roses along the south fence where the morning sun reaches "
                                            "them first and the wind off the hill cannot");
    const DateStamp now = dateStampNow();
    // Each of three projects gets an idea, dated i minutes back, and a note, dated i days back.
    for (int i = 0; i < 3; ++i) {
        const auto project = f.store.addProject(QStringLiteral("Garden %1").arg(i), i, QStringLiteral("leaf"));
        QVERIFY(project);
        QVERIFY(f.store.add(QStringLiteral("Idea %1: ").arg(i) + longText, Kind::idea, now - 60 * i, project));
        QVERIFY(f.store.add(QStringLiteral("Note %1: ").arg(i) + longText, Kind::note, now - 86400 * i, project));
    }
    // Four tasks with no project, 9 to 12 days old, are archived below so the archive page has
    // content.
    for (int i = 0; i < 4; ++i)
        QVERIFY(f.store.add(QStringLiteral("Tucked away %1: ").arg(i) + longText, Kind::task, now - 86400 * (9 + i)));
    // Matched by prefix, since only the archived tasks start with "Tucked".
    for (const Entry &e : f.store.entries())
        if (e.text.startsWith(QLatin1String("Tucked")))
            QVERIFY(f.store.update(e, [](Entry &x) { x.archived = true; }));
}

// Waits until the window is still and laid out before anything is measured.
void settle(QWidget *root)
{
    // Queued calls go first because they may post layout requests, which the second call then
    // delivers. allShown and wrappedTextFits are then polled until both hold.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QTRY_VERIFY(allShown(root));
    QTRY_VERIFY(wrappedTextFits(root));
}

// The bottom of the lowest control in the column, in the view's coordinates.
int lowestControl(QWidget *column, QWidget *viewport)
{
    // Starts at 0, so a column with no visible widget reports 0.
    int bottom = 0;
    for (QWidget *w : column->findChildren<QWidget *>()) {
        // Hidden and zero-sized widgets would place a bottom edge where nothing shows.
        if (!w->isVisible() || w->size().isEmpty())
            continue;
        // Only leaves count. The column and other containers may stretch past their content, and
        // their bottoms would hide the very gap being measured.
        const bool leaf = std::none_of(w->children().cbegin(), w->children().cend(), [](QObject *child) {
            return child->isWidgetType() && static_cast<QWidget *>(child)->isVisible();
        });
        if (leaf)
            bottom = std::max(bottom, w->mapTo(viewport, QPoint(0, w->height())).y());
    }
    return bottom;
}

} // namespace

class TestPageEndsX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // 5 sections × 2 sizes × 4 visits give 40 rows. Each size carries the padding expected below
    // the lowest control at that size.
    void pageEndsAtItsContent_data()
    {
        QTest::addColumn<Section>("section");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("padding");
        QTest::addColumn<QString>("visit");
        const QList<Section> sections = {Section::ideas, Section::archive, Section::fetch, Section::guide,
                                         Section::projects};
        // The first visit; after the guide, the tallest page; back from
        // another page; after a change to the journal.
        const QStringList visits = {QStringLiteral("first"), QStringLiteral("after guide"),
                                    QStringLiteral("return"), QStringLiteral("change")};
        const QList<std::pair<QSize, int>> sizes = {{QSize(1150, 800), 36}, {QSize(720, 540), 22}};
        for (const Section section : sections)
            for (const auto &[size, padding] : sizes)
                for (const QString &visit : visits)
                    QTest::addRow("%s %dx%d %s", qPrintable(sectionTitle(section)), size.width(), size.height(),
                                  qPrintable(visit))
                        << section << size << padding << visit;
    }

    // Builds the window at the row's size, takes the row's route to the section, then measures the
    // gap below the page's end.
    void pageEndsAtItsContent()
    {
        QFETCH(Section, section);
        QFETCH(QSize, size);
        QFETCH(int, padding);
        QFETCH(QString, visit);
        // inbox() gives the fetch page its three ideas; fill then adds the journal entries before
        // the window exists.
        WindowFixture f(true, {}, {}, inbox());
        fill(f);
        ContentView &window = f.make();
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Measurement waits until the window actually has the requested size, since a shown window
        // may take it later.
        QTRY_COMPARE(window.size(), size);
        settle(&window);

        // For the guide itself, "after guide" is the same route as "first".
        if (visit == QLatin1String("after guide") && section != Section::guide) {
            window.state().setSection(Section::guide);
            settle(&window);
        }
        window.state().setSection(section);
        settle(&window);
        if (visit == QLatin1String("return")) {
            window.state().setSection(section == Section::day ? Section::week : Section::day);
            settle(&window);
            window.state().setSection(section);
            settle(&window);
        }
        // The new entry arrives while the page is already showing, so the page must relayout in
        // place.
        if (visit == QLatin1String("change")) {
            QVERIFY(f.store.add(QStringLiteral("A thought that came later, long enough to wrap over a line or two "
                                               "of the narrowest column"),
                                Kind::idea, dateStampNow()));
            settle(&window);
        }

        auto *scroll = window.findChild<QScrollArea *>(QStringLiteral("pageScroll"));
        auto *column = window.findChild<QWidget *>(QStringLiteral("mainColumn"));
        QVERIFY(scroll && column);
        QScrollBar *bar = scroll->verticalScrollBar();
        QWidget *viewport = scroll->viewport();
        // Scrolled to the end, the content and its padding reach the view's
        // bottom and no further; a page shorter than the view does not scroll.
        const auto gap = [&] {
            bar->setValue(bar->maximum());
            const int end = lowestControl(column, viewport) + padding;
            return bar->maximum() > 0 ? viewport->height() - end : std::min(0, viewport->height() - end);
        };
        // Allows 3 pixels either way. The message calls gap again, so it reports the state at
        // failure time.
        QTRY_VERIFY2(std::abs(gap()) <= 3, qPrintable(QStringLiteral("%1 px between the page's end and the view's "
                                                                     "bottom (range %2, view %3)")
                                                           .arg(gap())
                                                           .arg(bar->maximum())
                                                           .arg(viewport->height())));
        // Spaces in the section title and visit become dashes, giving names such as
        // pageend-ideas-720x540-after-guide.
        keepScreenshot(&window, QStringLiteral("pageend-%1-%2x%3-%4")
                                    .arg(sectionTitle(section).toLower().replace(QLatin1Char(' '), QLatin1Char('-')))
                                    .arg(size.width())
                                    .arg(size.height())
                                    .arg(QString(visit).replace(QLatin1Char(' '), QLatin1Char('-'))));
    }
};

QTEST_MAIN(TestPageEndsX11)
#include "test_pageends_x11.moc"
