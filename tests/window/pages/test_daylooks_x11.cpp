// The day and week pages on a real X server at the window's two widths:
// nothing cut off or wider than the column, every control reachable with
// Tab, and the copied week as another program pastes it.
// KESU_SCREENSHOT=/some/folder keeps a picture of each look.
#include "fetch/fetchrecords.h"
#include "pagetesthelpers.h"
#include "testsupport/looks.h"
#include "ui/look.h"
#include "window/cards/cardstack.h"
#include "window/model/daygroups.h"
#include "window/pages/weekview.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

using namespace kesu;
using testsupport::WindowFixture;
using namespace testsupport::pages;

namespace {

// Fills the week around 2026-06-12 with thirteen entries, all in the "Garden" project. There is
// one of every kind, texts long enough to wrap, and a few entries on other days of the week.
void fillWeek(Store &store)
{
    const auto garden = store.addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
    const struct
    {
        const char *text;
        Kind kind;
        const char *when;
        bool completed;
    } rows[] = {
        {"Plan the raised beds & order the seed mix before the frost ends", Kind::task, "2026-06-12T08:00", true},
        {"Call the plumber about the outdoor tap", Kind::task, "2026-06-12T09:00", false},
        {"Write the first draft of the garden notes", Kind::task, "2026-06-12T10:00", false},
        {"Tomatoes like the south wall better than the greenhouse", Kind::insight, "2026-06-12T11:00", false},
        {"A small rain sensor for the watering timer", Kind::idea, "2026-06-12T12:00", false},
        {"Tried mulching half of the bed with straw", Kind::experiment, "2026-06-12T13:00", false},
        {"Built the trellis for the beans", Kind::done, "2026-06-12T14:00", false},
        {"The neighbour's cat sleeps in the herb box", Kind::note, "2026-06-12T15:00", false},
        {"Pick up the compost sieve idea again", Kind::resume, "2026-06-12T07:00", false},
        {"Quiet morning, good light. The garden felt like a place to think.", Kind::reflection, "2026-06-12T21:00",
         false},
        {"Check how the straw half held the moisture", Kind::resume, "2026-06-15T08:00", false},
        {"Sketch the shed shelves", Kind::done, "2026-06-09T16:00", false},
        {"Seed swap on Saturday?", Kind::idea, "2026-06-10T18:00", false},
    };
    // Store::add takes no completion flag. The one completed row is therefore marked afterwards on
    // the entry just appended.
    for (const auto &row : rows) {
        store.add(QString::fromUtf8(row.text), row.kind, at(QString::fromLatin1(row.when)), garden);
        if (row.completed)
            store.update(store.entries().last(), [](Entry &e) { e.completed = true; });
    }
}

// The texts shown narrower or lower than they need.
QStringList clippedLabels(QWidget *page)
{
    QStringList clipped;
    for (auto *label : page->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(page) || label->text().isEmpty())
            continue;
        // A word-wrapped label needs the height heightForWidth gives at its current width. Any
        // other label needs its size hint's height. A label is clipped when it is narrower than
        // its minimum width or lower than that needed height.
        const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        if (label->width() < label->minimumSizeHint().width() || label->height() < needed)
            clipped << label->text();
    }
    return clipped;
}

// Whether the page's lists have made their every card.
bool allBuilt(QWidget *page)
{
    // A LazyColumn makes cards only as they come near the view. A visible column that has built
    // fewer than its total means part of the page does not exist yet. Hidden columns are ignored.
    for (auto *column : page->findChildren<LazyColumn *>())
        if (column->isVisibleTo(page) && column->builtCount() < column->totalCount())
            return false;
    return true;
}

} // namespace

class TestDayLooksX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        installLook(*qApp);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void looks_data()
    {
        QTest::addColumn<Section>("section");
        QTest::addColumn<bool>("full");
        QTest::addColumn<int>("width");
        // Eight rows in all: two widths times two sections times empty or full. 1049 is one pixel
        // below the width at which the day columns stack, so both layouts are covered.
        for (int width : {1150, 1049}) {
            for (const Section section : {Section::day, Section::week}) {
                for (bool full : {false, true})
                    QTest::addRow("%s %s %d", qPrintable(sectionTitle(section)), full ? "full" : "empty", width)
                        << section << full << width;
            }
        }
    }

    void looks()
    {
        QFETCH(Section, section);
        QFETCH(bool, full);
        QFETCH(int, width);
        WindowFixture f;
        QList<FetchedIdea> inbox;
        if (full) {
            fillWeek(f.store);
            for (int i = 0; i < 3; ++i) {
                FetchedIdea idea;
                // Three distinct 64-character ids, each one letter repeated.
                idea.id = QString(64, QLatin1Char('a' + i));
                idea.source = QStringLiteral("claude");
                idea.sourceURL = QStringLiteral("https://claude.ai/chat/%1").arg(i);
                idea.title = QStringLiteral("Garden plans");
                idea.text = QStringLiteral("Excerpt %1").arg(i);
                idea.capturedAt = at("2026-06-12T10:00");
                inbox << idea;
            }
        }
        // The file is written even for the empty case, so the service always finds an inbox. It is
        // written before the FetchService below is constructed and reads it.
        QVERIFY(testsupport::writeAll(f.store.folder() + QStringLiteral("/fetched-ideas.json"), *encodeInbox(inbox)));
        FakeCredentialStore credentials;
        FetchService fetch(f.store, f.settings, credentials, false);
        ContentView window(f.store, f.voice, f.capture, fetch, f.settings, f.files);
        window.state().setSection(section);
        // The date is set before the window is shown, so its first layout already shows the week
        // of the filled data.
        window.state().setDate(at("2026-06-12T12:00"));
        window.resize(width, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The window system may apply the size later than resize() is called, so the test waits
        // for the width.
        QTRY_COMPARE(window.width(), width);
        settle();
        QWidget *page = window.page();
        QTRY_VERIFY(page->isVisible() && page->width() > 0);

        // The page stays inside the column, and no text is cut off, once every
        // lazily made part has been scrolled into view.
        auto *scroll = window.findChild<QScrollArea *>(QStringLiteral("pageScroll"));
        QScrollBar *bar = scroll->verticalScrollBar();
        // The comma expression scrolls one page down on every retry and then checks. It succeeds
        // only when nothing is clipped and every lazy column has made all its cards, so the loop
        // goes down the page until everything exists.
        QTRY_VERIFY((bar->setValue(bar->value() + bar->pageStep()), clippedLabels(page).isEmpty() && allBuilt(page)));
        // Back at the top, the labels are checked again, because layouts may shift once cards
        // further down have been made.
        bar->setValue(0);
        QTRY_COMPARE(clippedLabels(page), QStringList());
        // The page's right edge, mapped into the viewport, must not pass the viewport's width.
        // This rules out sideways overflow.
        QVERIFY(page->mapTo(scroll->viewport(), QPoint(page->width(), 0)).x() <= scroll->viewport()->width());

        // Every button of the page a person can press takes the focus from
        // the keyboard and has a name; a type icon that does nothing is no stop.
        for (auto *button : page->findChildren<QAbstractButton *>()) {
            // Hidden and disabled buttons are skipped, which is how a type icon that does nothing
            // is left out.
            if (!button->isVisibleTo(page) || !button->isEnabled())
                continue;
            // A failure names the button by objectName, since it has no accessible name to show.
            QVERIFY2(!button->accessibleName().isEmpty(), qPrintable(button->objectName()));
            QVERIFY2(button->focusPolicy() & Qt::TabFocus, qPrintable(button->accessibleName()));
        }

        if (testsupport::screenshotsWanted()) {
            bar->setValue(0);
            settle();
            // Names such as "day-full-1150"; the second picture adds "-end".
            const QString name = QStringLiteral("%1-%2-%3")
                                     .arg(section == Section::day ? "day" : "week", full ? "full" : "empty")
                                     .arg(width);
            testsupport::keepScreenshot(window.screen()->grabWindow(window.winId()), name);
            // A second picture further down the page.
            bar->setValue(bar->maximum());
            settle();
            testsupport::keepScreenshot(window.screen()->grabWindow(window.winId()), name + QStringLiteral("-end"));
        }
    }

    // What another program pastes after "Copy as Markdown": the week's text
    // byte for byte, or nothing at all for an empty week.
    void copyReachesOtherPrograms_data()
    {
        QTest::addColumn<bool>("full");
        QTest::newRow("full week") << true;
        QTest::newRow("empty week") << false;
    }

    void copyReachesOtherPrograms()
    {
        QFETCH(bool, full);
        WindowFixture f;
        if (full)
            fillWeek(f.store);
        ContentView &window = f.make();
        window.state().setSection(Section::week);
        // The empty case looks at a week of 2020 with nothing in it. The full case looks at the
        // filled week.
        window.state().setDate(at(full ? "2026-06-12T12:00" : "2020-01-01T12:00"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        settle();
        // The clipboard is filled beforehand. For an empty week, xclip must then print nothing,
        // which shows that the copy replaced these contents.
        QGuiApplication::clipboard()->setText(QStringLiteral("former contents"));
        auto *copy = window.page()->findChild<QAbstractButton *>(QStringLiteral("copyMarkdown"));
        QVERIFY(copy);
        QTest::mouseClick(copy, Qt::LeftButton);

        // The expected text comes from the store's own Markdown for the week the window shows.
        const QString expected = f.store.markdown(window.state().week());
        QCOMPARE(expected.isEmpty(), !full);
        if (full)
            QVERIFY(expected.contains(QStringLiteral("· Garden ·")));
        // xclip reads the clipboard as another X client would. On X11 the owning window answers
        // such a request itself, which is why QSignalSpy::wait runs the event loop while waiting.
        QProcess xclip;
        QSignalSpy finished(&xclip, &QProcess::finished);
        xclip.start(QStringLiteral("xclip"),
                    {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
        // The window answers the request from its own event loop.
        QVERIFY(finished.wait(10000));
        QCOMPARE(xclip.exitStatus(), QProcess::NormalExit);
        QCOMPARE(xclip.exitCode(), 0);
        // Both sides are compared as UTF-8 bytes, so the "·" separators must survive the trip
        // exactly.
        QCOMPARE(xclip.readAllStandardOutput(), expected.toUtf8());
    }
};

QTEST_MAIN(TestDayLooksX11)
#include "test_daylooks_x11.moc"
