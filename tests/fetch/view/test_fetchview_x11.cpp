// The Fetch page in the real window on an X server: the pairing code read
// back from the desktop's clipboard by another program, and, with
// KESU_SCREENSHOT=/some/folder, pictures of the page with three cards and of
// the review sheet for a person to check.
#include "fetchpagerig.h"
#include "testsupport/looks.h"

#include "capture/capturecoordinator.h"
#include "capture/voicecapture.h"
#include "platform/qt/qtpasteboard.h"
#include "testsupport/fakefilepicker.h"
#include "testsupport/fakeplatform.h"
#include "window/shell/contentview.h"

#include <QDir>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace kesu;
using testsupport::allShown;
using testsupport::keepScreenshot;
using testsupport::wrappedTextFits;

namespace {

// Fails on any visible, single-line, non-empty label narrower than its minimum size hint, and on
// any visible button narrower than its size hint or reaching outside root. Labels with an Ignored
// width and the excerpt, which is cut on purpose, are skipped.
void verifyNothingCutOff(QWidget *root)
{
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(root) || label->wordWrap() || label->text().isEmpty() ||
            label->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored ||
            label->objectName() == QLatin1String("excerptText"))
            continue;
        QVERIFY2(label->width() >= label->minimumSizeHint().width(), qPrintable(label->text()));
    }
    for (QPushButton *button : root->findChildren<QPushButton *>()) {
        if (!button->isVisibleTo(root))
            continue;
        QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->accessibleName()));
        QVERIFY2(root->rect().contains(QRect(button->mapTo(root, QPoint(0, 0)), button->size())),
                 qPrintable(button->accessibleName()));
    }
}

// The window around the rig's store and service.
struct WindowRig : FetchPageRig
{
    // The window takes these by reference, so they live as long as the rig.
    VoiceCapture voice;
    testsupport::FakeHotKeyBackend hotKeys;
    testsupport::FakeActiveWindowTracker windows;
    FakeFilePicker files;
    std::unique_ptr<CaptureCoordinator> capture;
    // Declared after capture, so it is destroyed first, while the capture coordinator it refers to
    // still exists.
    std::unique_ptr<ContentView> window;

    // Marks the welcome as seen, makes the service only if the test has not already made one, then
    // builds the window on the rig's store and service and opens it on Fetch.
    ContentView &open()
    {
        settings.setFlag(QStringLiteral("hasSeenWelcome"), true);
        if (!service)
            make(false);
        capture = std::make_unique<CaptureCoordinator>(*store, voice, settings, hotKeys, windows);
        window = std::make_unique<ContentView>(*store, voice, *capture, *service, settings, files);
        window->resize(1150, 800);
        window->show();
        window->state().setSection(Section::fetch);
        return *window;
    }
};

} // namespace

class TestFetchViewX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The real Qt pasteboard replaces the rig's fake one, so copying reaches the X clipboard and
    // xclip, another process, reads it back.
    void pairingCodeOnTheDesktopClipboard()
    {
        WindowRig rig;
        QtPasteboard clipboard;
        rig.make(false);
        rig.service->setPasteboard(&clipboard);
        ContentView &window = rig.open();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(window.page() && window.page()->findChild<FetchView *>());
        const auto readBack = [] {
            QProcess xclip;
            xclip.start(QStringLiteral("xclip"),
                        {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
            // The clipboard is ours: keep answering xclip while it asks.
            if (!QTest::qWaitFor([&] { return xclip.state() == QProcess::NotRunning; }, 10000))
                return QStringLiteral("(xclip hung)");
            return QString::fromUtf8(xclip.readAllStandardOutput());
        };
        // Buttons are found by accessible name, since the page's copy and reset buttons are named
        // that way.
        for (QPushButton *b : window.page()->findChildren<QPushButton *>())
            if (b->accessibleName() == QLatin1String("Copy pairing code"))
                b->click();
        const QString first = rig.service->pairingTokenForCode();
        // The token is 64 characters long.
        QCOMPARE(first.size(), 64);
        QCOMPARE(readBack(), first);

        for (QPushButton *b : window.page()->findChildren<QPushButton *>())
            if (b->accessibleName() == QLatin1String("Reset connection codes"))
                b->click();
        for (QPushButton *b : window.page()->findChildren<QPushButton *>())
            if (b->accessibleName() == QLatin1String("Copy pairing code"))
                b->click();
        // After a reset the token must differ and the clipboard must hold the new one, not the
        // old.
        QVERIFY(rig.service->pairingTokenForCode() != first);
        QCOMPARE(readBack(), rig.service->pairingTokenForCode());
    }

    // Fills the page with a chat, a nine-line report and an idea full of markup and a very long
    // word, plus four handled ideas from a day before, then checks layout and saves pictures.
    void threeCardsAndTheSheet()
    {
        WindowRig rig;
        QVERIFY(rig.store->addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf")));
        // A project name with markup, to show it is not read as rich text where projects appear.
        QVERIFY(rig.store->addProject(QStringLiteral("R&D <b>lab</b>"), 2, QStringLiteral("hammer")));
        const DateStamp now = dateStampNow();
        FetchedIdea chat = FetchPageRig::idea(QStringLiteral("c1"), now - 3600);
        chat.title = QStringLiteral("Planning the spring garden");
        chat.text = QStringLiteral("What if the garden beds were rotated every season, so the beans follow the "
                                   "squash and the soil gets a rest?");
        FetchedIdea report = FetchPageRig::idea(QStringLiteral("r1"), now - 60);
        report.source = QStringLiteral("claude-code");
        report.role = QStringLiteral("report");
        report.sourceURL = QStringLiteral("file:///home/ann/garden-planner");
        report.title = QStringLiteral("Session report");
        QStringList lines;
        for (int n = 1; n <= 9; ++n)
            lines << QStringLiteral("%1. Changed the planner so that step %1 keeps its notes.").arg(n);
        report.text = lines.join(u'\n');
        FetchedIdea odd = FetchPageRig::idea(QStringLiteral("g1"), now - 7200);
        odd.source = QStringLiteral("grok");
        odd.title = QStringLiteral("R&D <b>notes</b>");
        odd.text = QStringLiteral("<b>x</b><img src=\"file:///etc/x.png\"> & a very_long_word_without_any_break_"
                                  "at_all_that_must_not_run_out_of_the_card_on_the_right_side_of_the_page_ever");
        odd.sourceURL = QStringLiteral("javascript:alert(1)");
        QList<FetchedIdea> ideas = {odd, chat, report};
        for (int n = 0; n < 4; ++n)
            ideas << FetchPageRig::idea(QStringLiteral("h%1").arg(n), now - 86400,
                                        n % 2 ? QStringLiteral("dismissed") : QStringLiteral("accepted"));
        QVERIFY(rig.writeInbox(ideas));
        rig.enableAll();
        // make(true) after enableAll, so the service is made with every source on and starts
        // listening.
        rig.make(true);
        ContentView &window = rig.open();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(rig.service->running());
        // A delivery with a title but no messages; the page must still show exactly the three
        // cards.
        rig.service->receive([] {
            FetchPayload p;
            p.source = QStringLiteral("claude");
            p.url = QStringLiteral("https://claude.ai/chat/1");
            p.title = QStringLiteral("dup");
            return p;
        }());
        FetchView *page = nullptr;
        QTRY_VERIFY(window.page() && (page = window.page()->findChild<FetchView *>()));
        page->setShowHistory(true);
        QTRY_COMPARE(page->cards().size(), 3);
        QTRY_VERIFY(page->isVisible());
        QTRY_VERIFY(allShown(&window));
        QTRY_VERIFY(wrappedTextFits(&window));
        verifyNothingCutOff(page);
        // Each card must sit wholly inside the page, so the long word does not push a card out.
        for (QWidget *card : page->cards())
            QVERIFY(page->rect().contains(QRect(card->mapTo(page, QPoint(0, 0)), card->size())));
        keepScreenshot(window.grab(), QStringLiteral("fetch-top"));
        auto *scroll = window.findChild<QScrollArea *>();
        // Scrolls the first card into view with a 40 pixel margin.
        scroll->ensureWidgetVisible(page->cards().first(), 0, 40);
        QTRY_VERIFY(allShown(&window));
        QTRY_VERIFY(wrappedTextFits(&window));
        keepScreenshot(window.grab(), QStringLiteral("fetch-cards"));
        // Scrolling to the bottom brings the opened history into view.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        keepScreenshot(window.grab(), QStringLiteral("fetch-earlier"));

        // Stamps now-60, now-3600 and now-7200 put the report first, so the sheet opens on it.
        page->cards().first()->findChild<QPushButton *>(QStringLiteral("reviewButton"))->click();
        FetchedReview *sheet = page->sheet();
        QVERIFY(sheet);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        sheet->findChild<QPlainTextEdit *>()->setPlainText(QStringLiteral("Garden: keep notes per step"));
        QTRY_VERIFY(wrappedTextFits(sheet));
        verifyNothingCutOff(sheet);
        keepScreenshot(sheet->grab(), QStringLiteral("fetch-sheet"));
        // The sheet over its window, each drawn by itself: the screen's own
        // copy may lag behind the last repaint.
        QPixmap both = window.grab();
        {
            QPainter painter(&both);
            // The sheet's top-left corner is mapped from screen to window coordinates so its own
            // grab lands where it appears over the window.
            painter.drawPixmap(window.mapFromGlobal(sheet->mapToGlobal(QPoint(0, 0))), sheet->grab());
        }
        keepScreenshot(both, QStringLiteral("fetch-window-and-sheet"));
    }
};

QTEST_MAIN(TestFetchViewX11)
#include "test_fetchview_x11.moc"
