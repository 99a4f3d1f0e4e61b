// The Fetch page on a real store and service: what it shows of the inbox and
// the receiver, and what its switches, buttons and cards change.
#include "fetchpagerig.h"

#include "fetch/fetchlists.h"
#include "journal/uuidtext.h"
#include "testsupport/fakealerts.h"
#include "testsupport/fakefilepicker.h"
#include "testsupport/fakeplatform.h"
#include "ui/dogmark.h"
#include "ui/symbolwidgets.h"
#include "ui/widgets.h"
#include "window/shell/contentview.h"
#include "windowfixture.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace kesu;

namespace {

// Builds a chatgpt delivery whose messages each carry one of the given texts in order, all with
// the same role; tests hand it to the service's receive, which reports how many ideas it added.
FetchPayload chat(const QStringList &texts, const QString &role = QStringLiteral("user"))
{
    FetchPayload p;
    p.source = QStringLiteral("chatgpt");
    p.url = QStringLiteral("https://chatgpt.com/c/live");
    p.title = QStringLiteral("A live chat");
    for (const QString &text : texts)
        p.messages.append({role, text});
    return p;
}

// Returns the ideaID property of each card in the order the page holds them, so comparing the list
// checks the display order.
QStringList cardIDs(const FetchView &page)
{
    QStringList ids;
    for (QWidget *card : page.cards())
        ids << card->property("ideaID").toString();
    return ids;
}

// Returns the first card whose ideaID matches, or nullptr when the page holds no such card.
QWidget *card(const FetchView &page, const QString &id)
{
    for (QWidget *c : page.cards())
        if (c->property("ideaID").toString() == id)
            return c;
    return nullptr;
}

// A visible label whose text is exactly this.
QLabel *label(QWidget *root, const QString &text)
{
    for (QLabel *l : root->findChildren<QLabel *>())
        if (l->text() == text && l->isVisibleTo(root))
            return l;
    return nullptr;
}

} // namespace

// Each slot builds its own FetchPageRig or window fixture, so no store, settings or service
// carries over from one test to the next.
class TestFetchView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A fresh rig with nothing written to the inbox: no cards, no history, no delivery or error
    // line, and the status for a service that is not running.
    void emptyInbox()
    {
        FetchPageRig rig;
        FetchView &page = rig.show();
        // The header counts only pending ideas, so it reads 0 here.
        QVERIFY(label(&page, QStringLiteral("Fetched ideas · 0 to review")));
        QVERIFY(rig.named<QLabel>(&page, QStringLiteral("emptyInbox"))->isVisibleTo(&page));
        QVERIFY(page.cards().isEmpty());
        QVERIFY(!page.showHistory());
        QVERIFY(page.historyRows().isEmpty());
        QVERIFY(!rig.named<QLabel>(&page, QStringLiteral("lastDelivery"))->isVisibleTo(&page));
        QVERIFY(!rig.named<QLabel>(&page, QStringLiteral("fetchError"))->isVisibleTo(&page));
        QCOMPARE(rig.named<QLabel>(&page, QStringLiteral("fetchStatus"))->text(),
                 QStringLiteral("Fetch is paused or not connected"));
        // The mascot at 45 and the toggles in their order.
        QCOMPARE(page.findChild<DogMark *>()->size(), 45.0);
        // findChildren gives the boxes in creation order, so this also checks that the master
        // switch comes before the four per-source switches.
        QStringList toggles;
        for (QCheckBox *box : page.findChildren<QCheckBox *>())
            toggles << box->accessibleName();
        QCOMPARE(toggles, (QStringList{"Enable Fetch on this computer", "ChatGPT", "Claude", "Grok", "Claude Code"}));
        // Expanding an empty history shows no rows.
        page.setShowHistory(true);
        QVERIFY(page.historyRows().isEmpty());
    }

    // Clicking the switches must start and stop a real listener: listeningSockets counts actual
    // open sockets, not what the page claims.
    void switchesBindAndStopForReal()
    {
        FetchPageRig rig;
        FetchView &page = rig.show();
        auto *enable = rig.control<QCheckBox>(&page, QStringLiteral("Enable Fetch on this computer"));
        auto *status = rig.named<QLabel>(&page, QStringLiteral("fetchStatus"));

        enable->click();
        QVERIFY(rig.service->enabled());
        // QTRY polls because the service may not be running yet when the click returns.
        QTRY_VERIFY(rig.service->running());
        QTRY_COMPARE(status->text(), QStringLiteral("Listening locally · 127.0.0.1 only"));
        QCOMPARE(status->palette().color(QPalette::WindowText), Palette::accent());
        // A nonzero port shows the listener is bound.
        QVERIFY(rig.service->port() != 0);
        QCOMPARE(listeningSockets(), 1);

        rig.control<QCheckBox>(&page, QStringLiteral("Grok"))->click();
        rig.control<QCheckBox>(&page, QStringLiteral("Claude Code"))->click();
        // Grok was clicked before Claude Code, yet the list reads claude-code then grok, so the
        // service keeps sources in its own sorted order, and the settings key holds the same two.
        QCOMPARE(rig.service->sources(), (QStringList{"claude-code", "grok"}));
        QCOMPARE(rig.settings.texts(QStringLiteral("fetchSources"))->size(), 2);
        rig.control<QCheckBox>(&page, QStringLiteral("Grok"))->click();
        QCOMPARE(rig.service->sources(), QStringList{"claude-code"});

        // The second click turns Fetch off; the socket count must drop back to 0, not just the
        // status text change.
        enable->click();
        QVERIFY(!rig.service->enabled());
        QTRY_COMPARE(status->text(), QStringLiteral("Fetch is paused or not connected"));
        QTRY_COMPARE(listeningSockets(), 0);
        // The switches follow the service when it changes elsewhere.
        rig.service->setSource(QStringLiteral("chatgpt"), true);
        QTRY_VERIFY(rig.control<QCheckBox>(&page, QStringLiteral("ChatGPT"))->isChecked());
        QVERIFY(!enable->isChecked());
    }

    // Builds an inbox of three pending and sixty handled ideas: h0 to h59 with stamps 1000 minus
    // n, even n accepted and odd n dismissed, p-old inserted before h0 and p-new before h30.
    void inboxOfThreePendingAndSixtyHandled()
    {
        FetchPageRig rig;
        QList<FetchedIdea> ideas;
        for (int n = 0; n < 60; ++n) {
            if (n == 0)
                ideas << FetchPageRig::idea(QStringLiteral("p-old"), 100);
            if (n == 30)
                ideas << FetchPageRig::idea(QStringLiteral("p-new"), 300);
            ideas << FetchPageRig::idea(QStringLiteral("h%1").arg(n), 1000 - n,
                                        n % 2 ? QStringLiteral("dismissed") : QStringLiteral("accepted"));
        }
        // With p-old at index 0, hn sits at index n+1 until p-new is inserted at 31; from there hn
        // sits at n+2, so index 5 is h4 and index 40 is h38.
        ideas[5].state = QStringLiteral("hand-edited");  // h4
        ideas[40].state = QStringLiteral("hand-edited"); // h38
        // p-mid comes last in the inbox but has a stamp between the other two pending ideas.
        FetchedIdea mid = FetchPageRig::idea(QStringLiteral("p-mid"), 200);
        mid.source = QStringLiteral("claude-code");
        mid.role = QStringLiteral("report");
        mid.sourceURL = QStringLiteral("file:///home/ann/garden");
        ideas << mid;
        QVERIFY(rig.writeInbox(ideas));
        FetchView &page = rig.show();

        QVERIFY(label(&page, QStringLiteral("Fetched ideas · 3 to review")));
        QVERIFY(!rig.named<QLabel>(&page, QStringLiteral("emptyInbox"))->isVisibleTo(&page));
        // Cards go by stamp, newest first (300, 200, 100), not by inbox position, which would put
        // p-mid first.
        QCOMPARE(cardIDs(page), (QStringList{"p-new", "p-mid", "p-old"}));
        QWidget *report = card(page, QStringLiteral("p-mid"));
        // A claude-code idea with role report gets the combined source text and an extra report
        // marker; a chat idea gets only its source name.
        QCOMPARE(report->findChild<SymbolLabel *>(QStringLiteral("sourceLabel"))->text(),
                 QStringLiteral("Claude Code · reported work"));
        QVERIFY(report->findChild<QWidget *>(QStringLiteral("reportLabel")));
        QVERIFY(!card(page, QStringLiteral("p-new"))->findChild<QWidget *>(QStringLiteral("reportLabel")));
        QCOMPARE(card(page, QStringLiteral("p-new"))->findChild<SymbolLabel *>(QStringLiteral("sourceLabel"))->text(),
                 QStringLiteral("ChatGPT"));

        // History rows are built only once the section is opened.
        QVERIFY(page.historyRows().isEmpty());
        rig.control<QToolButton>(&page, QStringLiteral("Earlier fetches"))->click();
        QVERIFY(page.showHistory());
        const QList<QWidget *> rows = page.historyRows();
        // Sixty handled ideas give fifty rows: h59 down to h10, taken from the end of the inbox
        // backwards, so h0 to h9 drop out although their stamps are the largest.
        QCOMPARE(rows.size(), 50);
        QCOMPARE(rows.first()->property("ideaID").toString(), QStringLiteral("h59"));
        QCOMPARE(rows.last()->property("ideaID").toString(), QStringLiteral("h10"));
        const auto state = [&](int row) {
            return rows.at(row)->findChild<QLabel *>(QStringLiteral("ideaState"))->text();
        };
        // Row 0 is h59 (odd, dismissed) and row 1 is h58 (even, accepted); known states show
        // capitalised.
        QCOMPARE(state(0), QStringLiteral("Dismissed"));
        QCOMPARE(state(1), QStringLiteral("Accepted"));
        // h38 sits at row 59 minus 38 = 21 because rows run from h59 downwards.
        QCOMPARE(state(59 - 38), QStringLiteral("Hand-edited"));
    }

    // Markup in any field an outside source supplies must show as literal characters, in cards and
    // history alike.
    void cardShowsOutsideTextAsTyped()
    {
        FetchPageRig rig;
        FetchedIdea odd = FetchPageRig::idea(QStringLiteral("odd"), 5);
        odd.source = QStringLiteral("<i>grok</i>");
        odd.title = QStringLiteral("R&D <b>title</b>");
        odd.text = QStringLiteral("<b>x</b><img src=\"file:///etc/x.png\">");
        odd.sourceURL = QStringLiteral("javascript:alert(1)");
        FetchedIdea longOne = FetchPageRig::idea(QStringLiteral("long"), 4);
        QStringList lines;
        for (int n = 1; n <= 12; ++n)
            lines << QStringLiteral("line %1").arg(n);
        longOne.text = lines.join(u'\n');
        QVERIFY(
            rig.writeInbox({odd, longOne, FetchPageRig::idea(QStringLiteral("err"), 3, QStringLiteral("<u>w</u>"))}));
        FetchView &page = rig.show();
        page.setShowHistory(true);

        // Every label on the page, not just the ones checked below, must be plain text so no field
        // is read as rich text.
        for (QLabel *l : page.findChildren<QLabel *>())
            QCOMPARE(l->textFormat(), Qt::PlainText);
        QWidget *c = card(page, QStringLiteral("odd"));
        // label matches exact text, so finding it proves the markup came through unchanged.
        QVERIFY(label(c, odd.text));
        QVERIFY(label(c, odd.title));
        QCOMPARE(c->findChild<SymbolLabel *>(QStringLiteral("sourceLabel"))->text(), QStringLiteral("<i>grok</i>"));
        QCOMPARE(page.historyRows().first()->findChild<QLabel *>(QStringLiteral("ideaState"))->text(),
                 QStringLiteral("<u>w</u>"));
        // No way to open a scheme other than https and file.
        QVERIFY(!c->findChild<QWidget *>(QStringLiteral("sourceLink")));

        // Cut at six lines, the whole text kept for the sheet.
        auto *excerpt = card(page, QStringLiteral("long"))->findChild<QLabel *>(QStringLiteral("excerptText"));
        // The cut depends on the label's width, so wait until layout has given it one.
        QTRY_VERIFY(excerpt->width() > 0);
        // Twelve lines come down to six.
        QCOMPARE(excerpt->text().split(u'\n').size(), 6);
        QVERIFY(excerpt->text().startsWith(QStringLiteral("line 1\nline 2")));
        // Cut as every line-limited label is: the mark right after the last word.
        QVERIFY(excerpt->text().endsWith(QStringLiteral("line 6…")));
        QVERIFY(!excerpt->text().contains(QStringLiteral("line 7")));
        // fullText keeps all twelve lines for the review sheet even though the label shows six.
        QCOMPARE(excerpt->property("fullText").toString(), lines.join(u'\n'));
        // The height must hold six lines but stay under seven.
        QVERIFY(excerpt->height() < 7 * excerpt->fontMetrics().height());
        QTRY_VERIFY(excerpt->height() >= 6 * excerpt->fontMetrics().height());
    }

    // With several excerpts pending, a screen reader tells each card's
    // buttons apart by the excerpt's first words; the faces keep their texts.
    void cardButtonsNameTheirExcerpt()
    {
        // Idea b's text has leading spaces and a second line; the expected quote is its first line
        // without the spaces, while a keeps the rig's default text.
        FetchPageRig rig;
        FetchedIdea two = FetchPageRig::idea(QStringLiteral("b"), 2);
        two.text = QStringLiteral("  Plant the garlic before frost\nand mulch it");
        QVERIFY(rig.writeInbox({FetchPageRig::idea(QStringLiteral("a"), 1), two}));
        FetchView &page = rig.show();
        const QList<std::pair<QString, QString>> cards{{QStringLiteral("a"), QStringLiteral("Text of a")},
                                                       {QStringLiteral("b"),
                                                        QStringLiteral("Plant the garlic before frost")}};
        for (const auto &[id, quote] : cards) {
            QWidget *c = card(page, id);
            const auto named = [&](const char *object) {
                auto *button = c->findChild<QPushButton *>(QLatin1String(object));
                // Pairs what the button shows with the name a screen reader gets from it.
                return std::pair(button->text(), QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name));
            };
            // The face uses && because a single & in a button text marks a shortcut; the
            // accessible name has the plain ampersand and the quoted excerpt.
            QCOMPARE(named("reviewButton"), std::pair(QStringLiteral("Review && keep"),
                                                      QStringLiteral("Review & keep “%1”").arg(quote)));
            QCOMPARE(named("dismissButton"), std::pair(QStringLiteral("Dismiss"), QStringLiteral("Dismiss “%1”").arg(quote)));
            QCOMPARE(named("sourceLink"), std::pair(QStringLiteral("Source"), QStringLiteral("Source of “%1”").arg(quote)));
        }
    }

    // Idea c keeps the rig's default https address and f gets a file URL with an escaped space;
    // both go to rig.opener in click order.
    void sourceOpensThroughTheOpener()
    {
        FetchPageRig rig;
        FetchedIdea folder = FetchPageRig::idea(QStringLiteral("f"), 2);
        folder.sourceURL = QStringLiteral("file:///home/ann/my%20project");
        QVERIFY(rig.writeInbox({FetchPageRig::idea(QStringLiteral("c"), 1), folder}));
        FetchView &page = rig.show();
        card(page, QStringLiteral("c"))->findChild<QPushButton *>(QStringLiteral("sourceLink"))->click();
        card(page, QStringLiteral("f"))->findChild<QPushButton *>(QStringLiteral("sourceLink"))->click();
        QCOMPARE(rig.opener.opened,
                 (QList<QUrl>{QUrl(QStringLiteral("https://chatgpt.com/c/c")), QUrl(folder.sourceURL)}));
        // The %20 in the stored URL must become a real space in the local path.
        QCOMPARE(rig.opener.opened.last().toLocalFile(), QStringLiteral("/home/ann/my project"));
    }

    // A delivery to the running service must add cards on top without rebuilding the old one, and
    // dismissing needs no dialog.
    void liveDeliveryAndDismiss()
    {
        FetchPageRig rig;
        // The service must be running for receive to add ideas.
        rig.enableAll();
        QVERIFY(rig.writeInbox({FetchPageRig::idea(QStringLiteral("old"), 1)}));
        FetchView &page = rig.show();
        QVERIFY(!rig.named<QLabel>(&page, QStringLiteral("lastDelivery"))->isVisibleTo(&page));
        QPointer<QWidget> kept = card(page, QStringLiteral("old"));

        // One delivery with two messages yields two ideas, so receive returns 2.
        QCOMPARE(rig.service->receive(chat({QStringLiteral("first thought"), QStringLiteral("second thought")})), 2);
        QTRY_COMPARE(page.cards().size(), 3);
        // The later message of one delivery comes first; the old card stays as it was.
        QCOMPARE(page.cards().at(0)->findChild<QLabel *>(QStringLiteral("excerptText"))->property("fullText"),
                 QStringLiteral("second thought"));
        // Same widget pointer as before the delivery: the old card was kept, not rebuilt.
        QCOMPARE(page.cards().last(), kept.data());
        QVERIFY(label(&page, QStringLiteral("Fetched ideas · 3 to review")));
        auto *last = rig.named<QLabel>(&page, QStringLiteral("lastDelivery"));
        QVERIFY(last->isVisibleTo(&page));
        QVERIFY(last->text().startsWith(QStringLiteral("Last delivery: ")));

        // Dismiss asks nothing; its card goes on a later turn, never under the click.
        page.setShowHistory(true);
        QPointer<QPushButton> dismiss = kept->findChild<QPushButton *>(QStringLiteral("dismissButton"));
        // The QPointer still holds right after the click, so the card is deleted on a later turn,
        // while the service already records dismissed.
        dismiss->click();
        QVERIFY(dismiss);
        QCOMPARE(rig.service->ideas().first().state, QStringLiteral("dismissed"));
        // Waits for the deferred deletion of the card.
        QTRY_VERIFY(!kept);
        QCOMPARE(page.cards().size(), 2);
        QCOMPARE(page.historyRows().size(), 1);
        QCOMPARE(page.historyRows().first()->property("ideaID").toString(), QStringLiteral("old"));
        QVERIFY(label(&page, QStringLiteral("Fetched ideas · 2 to review")));
    }

    // A long inbox shows its first cards at once and the rest on later
    // turns, always as the head of the list, also when a delivery comes
    // in between.
    void longInboxInBatches()
    {
        // count is three full batches plus 5, so loading needs several later turns; ids are
        // zero-padded to three digits so p%03d names sort like their numbers.
        FetchPageRig rig;
        rig.enableAll();
        QList<FetchedIdea> ideas;
        const int count = FetchView::cardBatch * 3 + 5;
        for (int n = 0; n < count; ++n)
            ideas << FetchPageRig::idea(QStringLiteral("p%1").arg(n, 3, 10, QLatin1Char('0')), n);
        QVERIFY(rig.writeInbox(ideas));
        FetchView &page = rig.show();
        // Only the first batch exists right after show; since stamp equals n, the highest number
        // comes first.
        QCOMPARE(page.cards().size(), FetchView::cardBatch);
        QCOMPARE(cardIDs(page).first(), QStringLiteral("p%1").arg(count - 1, 3, 10, QLatin1Char('0')));
        QVERIFY(label(&page, QStringLiteral("Fetched ideas · %1 to review").arg(count)));
        // A delivery lands while later batches are still pending; it must end up above every
        // batched card.
        QCOMPARE(rig.service->receive(chat({QStringLiteral("arrives meanwhile")})), 1);
        QTRY_COMPARE(page.cards().size(), count + 1);
        QStringList expected = {rig.service->ideas().last().id};
        for (int n = count - 1; n >= 0; --n)
            expected << QStringLiteral("p%1").arg(n, 3, 10, QLatin1Char('0'));
        QCOMPARE(cardIDs(page), expected);
        // Counting every fetchedCard child, not just page.cards(), shows no duplicate or stray
        // card widget was left behind.
        QCOMPARE(page.findChildren<QWidget *>(QStringLiteral("fetchedCard")).size(), count + 1);
        // Tab runs through the cards in the order shown, then to the history.
        QWidget *w = page.findChild<QWidget *>(QStringLiteral("earlierFetches"));
        QWidget *lastCard = page.cards().last();
        // Walks back from the history control to the nearest widget that takes Tab focus; it must
        // lie inside the last card, so Tab leaves the cards straight for the history.
        QWidget *before = w->previousInFocusChain();
        while (before && !(before->focusPolicy() & Qt::TabFocus))
            before = before->previousInFocusChain();
        QVERIFY(lastCard->isAncestorOf(before));
    }

    // breakInbox makes saving fail; the dismiss must then show an error in the error colour, keep
    // the card and leave the idea pending.
    void failedDismissKeepsTheCard()
    {
        FetchPageRig rig;
        QVERIFY(rig.writeInbox({FetchPageRig::idea(QStringLiteral("a"), 1)}));
        FetchView &page = rig.show();
        QVERIFY(rig.breakInbox());
        card(page, QStringLiteral("a"))->findChild<QPushButton *>(QStringLiteral("dismissButton"))->click();
        auto *error = rig.named<QLabel>(&page, QStringLiteral("fetchError"));
        QTRY_VERIFY(error->isVisibleTo(&page));
        QVERIFY2(error->text().startsWith(QStringLiteral("Could not save fetched ideas: ")), qPrintable(error->text()));
        QCOMPARE(error->palette().color(QPalette::WindowText), Palette::error());
        QCOMPARE(cardIDs(page), QStringList{"a"});
        QCOMPARE(rig.service->ideas().first().state, QStringLiteral("pending"));
    }

    // Fake picker and alerts are given to the service before the page is shown, so the connect
    // menu's installer uses them.
    void connectMenu()
    {
        FetchPageRig rig;
        FakeFilePicker picker;
        FakeAlerts alerts;
        rig.make(false);
        rig.service->setCodeHookFacilities(&picker, &alerts);
        FetchView &page = rig.show();
        auto *connect = rig.control<QPushButton>(&page, QStringLiteral("Connect a Claude Code project…"));
        const auto items = [&] {
            QStringList out;
            for (QAction *a : connect->menu()->actions())
                out << a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (off)"));
            return out;
        };
        // With no projects the menu holds one disabled entry; the lambda marks disabled entries
        // with (off).
        QCOMPARE(items(), QStringList{"Create a Kesu project first (off)"});

        QVERIFY(rig.store->addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf")));
        QVERIFY(rig.store->addProject(QStringLiteral("R&D"), 1, QStringLiteral("leaf")));
        // Adding projects refreshes the menu; R&D appears as R&&D because a single & would mark a
        // shortcut, while projectName keeps the real name.
        QTRY_COMPARE(items(), (QStringList{"Garden", "R&&D"}));
        QCOMPARE(connect->menu()->actions().at(1)->property("projectName").toString(), QStringLiteral("R&D"));

        // Choosing one runs the installer after the menu is gone; a cancelled
        // folder panel changes nothing.
        connect->menu()->actions().at(1)->trigger();
        // Right after trigger the picker has not been called; it runs on a later turn.
        QCOMPARE(picker.calls, 0);
        QTRY_COMPARE(picker.calls, 1);
        QVERIFY(!rig.service->error());
    }

    // The pairing token may reach the pasteboard and the stored credentials but never any text on
    // the page.
    void pairingCodeCopiedNeverShown()
    {
        FetchPageRig rig;
        FetchView &page = rig.show();
        const QString before = rig.service->pairingTokenForCode();
        rig.control(&page, QStringLiteral("Copy pairing code"))->click();
        QCOMPARE(rig.pasteboard.text, before);
        rig.control(&page, QStringLiteral("Reset connection codes"))->click();
        const QString after = rig.service->pairingTokenForCode();
        QVERIFY(after != before);
        // settle lets the reset finish so the stored secret can be compared with the new token.
        QVERIFY(rig.settle());
        QCOMPARE(rig.credentials.secret, after);
        // The reset did not write to the pasteboard; only the first copy did.
        QCOMPARE(rig.pasteboard.writes, 1);
        rig.control(&page, QStringLiteral("Copy pairing code"))->click();
        QCOMPARE(rig.pasteboard.text, after);
        QVERIFY(QApplication::activeModalWidget() == nullptr);

        // Checks each widget's accessible name, tooltip and text property against both the old and
        // the new token.
        for (QWidget *w : page.findChildren<QWidget *>()) {
            const QStringList shown = {w->accessibleName(), w->toolTip(), w->property("text").toString()};
            for (const QString &token : {before, after})
                for (const QString &s : shown)
                    QVERIFY(!s.contains(token));
        }
    }

    // Leaving the Fetch section must close an open review sheet and lose the open history, so
    // coming back starts collapsed.
    void leavingTheSectionStartsAfresh()
    {
        testsupport::WindowFixture f;
        f.settings.setFlag(QStringLiteral("fetchEnabled"), true);
        ContentView &window = f.make();
        window.resize(1150, 800);
        window.show();
        // refreshNow after each setSection so the page is built or torn down before the checks.
        window.state().setSection(Section::fetch);
        window.refreshNow();
        auto *page = window.page()->findChild<FetchView *>();
        QVERIFY(page);
        page->setShowHistory(true);
        page->review(FetchPageRig::idea(QStringLiteral("x"), 1));
        QPointer<FetchedReview> sheet = page->sheet();
        QVERIFY(sheet && sheet->isVisible());

        window.state().setSection(Section::day);
        window.refreshNow();
        QTRY_VERIFY(!sheet);
        window.state().setSection(Section::fetch);
        window.refreshNow();
        // Finds the Fetch page again after returning, since the one held before may no longer be
        // current.
        page = window.page()->findChild<FetchView *>();
        QVERIFY(page);
        QVERIFY(!page->showHistory());
        QVERIFY(!page->sheet());
        QVERIFY(!page->reviewing());
    }
};

QTEST_MAIN(TestFetchView)
#include "test_fetchview.moc"
