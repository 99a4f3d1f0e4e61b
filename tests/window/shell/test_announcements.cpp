// What an action did, where the screen shows no confirmation, reaches a
// screen reader through the window's notification: copying, resetting the
// pairing code, a delivery, a capture saved. Failures and reads from disk
// say nothing.
#include "capture/captureeditor.h"
#include "capture/capturepanel.h"
#include "capture/floatingcapture.h"
#include "fetch/fetchrecords.h"
#include "testsupport/accessibilityevents.h"
#include "testsupport/fakepasteboard.h"
#include "testsupport/tempfolder.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QtTest>

using namespace kesu;
using testsupport::AccessibleEventSpy;
using testsupport::WindowFixture;

namespace {

// Collects the texts the announcer widget posted, in arrival order, from NameChanged events only.
// Events from other objects and events with empty names are skipped, so a test compares just the
// spoken messages.
QStringList announced(const AccessibleEventSpy &spy)
{
    QStringList texts;
    for (const auto &e : spy.of(QAccessible::NameChanged))
        if (e.object && e.object->objectName() == QLatin1String("announcer") && !e.name.isEmpty())
            texts.append(e.name);
    return texts;
}

// Returns the first visible button whose accessible name or label matches, or nullptr. Because of
// the nullptr, QTRY_VERIFY can poll it until the page has been built.
QAbstractButton *buttonNamed(QWidget *root, const QString &name)
{
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>())
        if (button->isVisible() && (button->accessibleName() == name || button->text() == name))
            return button;
    return nullptr;
}

FetchedIdea waiting()
{
    // The pending excerpt written into the inbox file before the window opens. Its capturedAt is
    // an hour, 3600 seconds, before now.
    FetchedIdea idea;
    idea.id = QString(64, QLatin1Char('7'));
    idea.source = QStringLiteral("chatgpt");
    idea.sourceURL = QStringLiteral("https://chatgpt.com/c/7");
    idea.title = QStringLiteral("Waiting");
    idea.text = QStringLiteral("Already in the inbox when the window opened");
    idea.capturedAt = dateStampNow() - 3600;
    return idea;
}

FetchPayload delivery(const QString &source)
{
    // Two messages, so receive returns 2 for an allowed source; with the waiting excerpt that
    // makes the 3 heard in the announcement. The source is a parameter so the refused row can pass
    // one that is missing from fetchSources.
    FetchPayload p;
    p.source = source;
    p.url = QStringLiteral("https://chatgpt.com/c/live");
    p.title = QStringLiteral("A live chat");
    p.messages.append({QStringLiteral("user"), QStringLiteral("Arrived while the user was reading")});
    p.messages.append({QStringLiteral("user"), QStringLiteral("And a second thought with it")});
    return p;
}

// One excerpt more, from another chat.
FetchPayload laterDelivery()
{
    // One message: after a first delivery it lifts the inbox count from 3 to 4.
    FetchPayload p;
    p.source = QStringLiteral("chatgpt");
    p.url = QStringLiteral("https://chatgpt.com/c/later");
    p.title = QStringLiteral("A later chat");
    p.messages.append({QStringLiteral("user"), QStringLiteral("Came in after the first delivery")});
    return p;
}

} // namespace

class TestAnnouncements : public QObject
{
    Q_OBJECT

    // The window with Fetch on for ChatGPT (never listening) over an inbox
    // that already holds one pending excerpt.
    struct Rig
    {
        WindowFixture f;
        // Members are built in declaration order, so the inbox file and the settings exist before
        // fetch is constructed from them. The && skips the settings when the write fails, and the
        // comma expression ends in true, so written reports only whether the file was written.
        bool written = testsupport::writeAll(f.store.folder() + QStringLiteral("/fetched-ideas.json"),
                                             *encodeInbox({waiting()})) &&
                       (f.settings.setFlag(QStringLiteral("fetchEnabled"), true),
                        f.settings.setTexts(QStringLiteral("fetchSources"), {QStringLiteral("chatgpt")}), true);
        kesu::FakeCredentialStore credentials;
        FetchService fetch{f.store, f.settings, credentials, false};
        kesu::FakePasteboard pasteboard;
        // Created in the test after the pasteboard is attached. Declared last, it is destroyed
        // first, before the fetch service, fixture and pasteboard it was given.
        std::unique_ptr<ContentView> window;
    };

private Q_SLOTS:
    // Fixes the locale so the announced texts compare word for word.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Each row names an action and every announcement it must produce, in order; an empty list
    // means the action must stay silent.
    void actionIsHeard_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("heard");
        QTest::newRow("copy the week") << "copy week" << QStringList{"Copied the week as Markdown"};
        QTest::newRow("copy the pairing code") << "copy code" << QStringList{"Copied the pairing code"};
        QTest::newRow("reset the connection codes") << "reset codes" << QStringList{"Connection codes reset"};
        // How many wait in the inbox, the one already there counted.
        QTest::newRow("a delivery arrives") << "delivery" << QStringList{"Fetched from ChatGPT: 3 to review"};
        // Both deliveries are heard separately: 2 added over the 1 waiting gives 3, then 1 more
        // gives 4.
        QTest::newRow("a second delivery") << "second delivery"
                                           << QStringList{"Fetched from ChatGPT: 3 to review",
                                                          "Fetched from ChatGPT: 4 to review"};
        // claude is not in fetchSources, so receive returns no count and nothing is announced.
        QTest::newRow("a delivery from a source not allowed") << "refused delivery" << QStringList{};
        QTest::newRow("a capture saved") << "capture" << QStringList{"Saved to your journal"};
        // Return on an empty editor saves no entry and must say nothing.
        QTest::newRow("a capture with nothing to save") << "empty capture" << QStringList{};
    }

    void actionIsHeard()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, heard);
        // A fresh rig per row, so announcements and inbox counts never carry over between rows.
        Rig rig;
        QVERIFY(rig.written);
        // Attached before the window is built, so copying reaches the fake, which the copy-code
        // row then reads.
        rig.fetch.setPasteboard(&rig.pasteboard);
        rig.window = std::make_unique<ContentView>(rig.f.store, rig.f.voice, rig.f.capture, rig.fetch, rig.f.settings,
                                                   rig.f.files);
        ContentView &window = *rig.window;
        window.resize(1150, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The inbox read at the start is no news.
        QTRY_COMPARE(rig.fetch.ideas().size(), 1);
        // Flushes what the window posted while opening before the spy starts listening, so only
        // events caused by the action are counted.
        QCoreApplication::processEvents();
        AccessibleEventSpy spy;

        if (action == QLatin1String("copy week")) {
            window.state().setSection(Section::week);
            QTRY_VERIFY(buttonNamed(&window, QStringLiteral("Copy as Markdown")));
            buttonNamed(&window, QStringLiteral("Copy as Markdown"))->click();
        } else if (action == QLatin1String("copy code") || action == QLatin1String("reset codes")) {
            window.state().setSection(Section::fetch);
            const QString name =
                action == QLatin1String("copy code") ? QStringLiteral("Copy pairing code") : QStringLiteral("Reset connection codes");
            QTRY_VERIFY(buttonNamed(&window, name));
            const QString before = rig.pasteboard.text;
            buttonNamed(&window, name)->click();
            // Only the copy row waits here for the code to reach the pasteboard.
            if (action == QLatin1String("copy code"))
                QTRY_VERIFY(!rig.pasteboard.text.isEmpty());
        } else if (action.endsWith(QLatin1String("delivery"))) {
            const bool refused = action.startsWith(QLatin1String("refused"));
            // receive returns how many excerpts were added, or nothing when the source is refused;
            // value_or(-1) folds both outcomes into one comparison.
            const std::optional<int> added =
                rig.fetch.receive(delivery(refused ? QStringLiteral("claude") : QStringLiteral("chatgpt")));
            QCOMPARE(added.value_or(-1), refused ? -1 : 2);
            if (action.startsWith(QLatin1String("second"))) {
                // Waits for the first announcement before the second delivery, so the list then
                // holds the two texts in order.
                QTRY_COMPARE(announced(spy).size(), 1);
                QCOMPARE(rig.fetch.receive(laterDelivery()).value_or(-1), 1);
            }
        } else {
            rig.f.capture.show();
            CapturePanel *panel = rig.f.capture.panel();
            QVERIFY(QTest::qWaitForWindowExposed(panel));
            // The floating capture's view sits under the panel's hosting view; the cast yields
            // null for any other root, which the next check catches.
            auto *view = qobject_cast<FloatingCapture *>(panel->hostingView()->rootView());
            QVERIFY(view);
            QWidget *text = view->editor()->textView();
            if (action == QLatin1String("capture"))
                QTest::keyClicks(text, QStringLiteral("Pinch out the tomatoes"));
            // Return submits in both capture rows; only the saving row typed text first.
            QTest::keyClick(text, Qt::Key_Return);
            // Waits until the entry is stored, so the announcement follows a real save.
            if (action == QLatin1String("capture"))
                QTRY_COMPARE(rig.f.store.entries().size(), 1);
        }
        // Copying the code and resetting it wait for the keyring's answer.
        QTRY_COMPARE(announced(spy), heard);
        // A second look after the queue drains catches any late or repeated announcement.
        QCoreApplication::processEvents();
        QCOMPARE(announced(spy), heard);
        // Nothing shows: the notification is one transparent pixel, never a stop.
        for (QWidget *status : QApplication::allWidgets())
            if (status->objectName() == QLatin1String("announcer")) {
                // The announcer stays a single pixel and out of the focus chain, so it neither
                // shows nor catches Tab.
                QCOMPARE(status->size(), QSize(1, 1));
                QCOMPARE(status->focusPolicy(), Qt::NoFocus);
            }
    }
};

QTEST_MAIN(TestAnnouncements)
#include "test_announcements.moc"
