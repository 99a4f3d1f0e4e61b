// Quick capture and the settings window as a screen reader meets them: every
// control it can reach has a name that says what it does, and every choice's
// accessible actions do what a click does.
#include "capture/capturecoordinator.h"
#include "capture/captureeditor.h"
#include "capture/capturepanel.h"
#include "capture/shortcutsettings.h"
#include "capture/voicecapture.h"
#include "journal/store.h"
#include "platform/settings.h"
#include "testsupport/accessibility.h"
#include "testsupport/accessibilityevents.h"
#include "testsupport/listfields.h"
#include "testsupport/fakedictation.h"
#include "testsupport/fakeplatform.h"

#include <QAccessibleTableInterface>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kesu;
using namespace testsupport;

// init gives each test function its own temporary store, settings and voice input, and cleanup
// releases them. Each test makes its own coordinator over these and keeps it in m_capture, so
// cleanup can drop it first.
class TestCaptureAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // A new temporary folder per test function, so one test's store never carries over into
        // the next.
        m_dir = std::make_unique<QTemporaryDir>();
        m_store = std::make_unique<Store>(m_dir->path());
        m_store->addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"), {QStringLiteral("gd")});
        // The second project also answers to "gd", so a draft that starts with "gd" matches both
        // projects.
        m_store->addProject(QStringLiteral("Garden shed"), 1, QStringLiteral("hammer"),
                            {QStringLiteral("gd"), QStringLiteral("gs")});
        m_settings = std::make_unique<Settings>();
        m_voice = std::make_unique<VoiceCapture>(m_dictation.backends());
    }

    void cleanup()
    {
        // The coordinator holds references to voice, settings and store, so it must go before
        // them. The folder stays until the next init replaces it.
        m_capture.reset();
        m_voice.reset();
        m_settings.reset();
        m_store.reset();
    }

    void panel_data()
    {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<bool>("glass");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("glass") << "" << true;
        // Only "Garden shed" answers to "gs", and the "-c" turns the draft into a continuation, so
        // the panel opens with its continuation controls.
        QTest::newRow("a continuation") << "gs -c water the beds" << false;
        // Both projects answer to "gd": their suggestions show.
        QTest::newRow("two matches") << "gd water the beds" << false;
    }

    void panel()
    {
        QFETCH(QString, draft);
        QFETCH(bool, glass);
        // Both values are stored before the coordinator exists, so the panel is shown with them
        // from the start.
        m_settings->setText(QStringLiteral("captureDraft"), draft);
        m_settings->setFlag(QStringLiteral("captureGlass"), glass);
        m_capture = std::make_unique<CaptureCoordinator>(*m_store, *m_voice, *m_settings, m_hotKeys, m_windows);
        m_capture->show();
        QWidget *panel = m_capture->panel();
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        settleEvents();

        // The snapshot callback turns the four settings that the panel's choices can write into
        // one string, so verifyNamesAndChoices can see what a choice changed.
        verifyNamesAndChoices(panel, [this] {
            QStringList values;
            // Each value is wrapped in a one-element array because a QJsonDocument holds only an
            // array or an object; a stored true becomes [true].
            for (const char *key : {"captureGlass", "captureProject", "captureManualProject", "dictationLanguage"})
                values << QString::fromUtf8(QJsonDocument(QJsonArray{m_settings->value(QString::fromLatin1(key))})
                                                .toJson(QJsonDocument::Compact));
            return values.join(QLatin1Char('|'));
        });
        verifyRoles(panel);
    }

    // Typing sends a name change only where a name changes: the panel's
    // controls are renamed on every keystroke, mostly to the name they had.
    void typingSendsOnlyRealNameChanges()
    {
        m_capture = std::make_unique<CaptureCoordinator>(*m_store, *m_voice, *m_settings, m_hotKeys, m_windows);
        m_capture->show();
        QWidget *panel = m_capture->panel();
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        settleEvents();
        auto *editor = panel->findChild<CaptureEditor *>();
        QVERIFY(editor);
        // Names are recorded before typing, so the first NameChanged for each object is compared
        // with the name it already had.
        QHash<QObject *, QString> names;
        for (QAccessibleInterface *iface : shownObjects(panel))
            names.insert(iface->object(), iface->text(QAccessible::Name));

        AccessibleEventSpy spy;
        QTest::keyClicks(editor->textView(), "water the beds now");
        settleEvents();
        // The saved draft shows that the keystrokes really reached the editor.
        QCOMPARE(m_settings->text(QStringLiteral("captureDraft")), QStringLiteral("water the beds now"));
        QStringList repeats;
        for (const auto &e : spy.of(QAccessible::NameChanged)) {
            // An event counts as a repeat when its name equals the last one known for that object;
            // the map is then updated. A label renamed A, then B, then B again yields one repeat.
            if (names.contains(e.object) && names.value(e.object) == e.name)
                repeats.append(e.name);
            names.insert(e.object, e.name);
        }
        // On failure, the message lists every repeated name.
        QVERIFY2(repeats.isEmpty(), qPrintable(repeats.join(QLatin1Char('\n'))));
    }

    void settingsWindow()
    {
        m_capture = std::make_unique<CaptureCoordinator>(*m_store, *m_voice, *m_settings, m_hotKeys, m_windows);
        ShortcutSettings window(*m_capture, *m_settings);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(accessibleOf(&window)->text(QAccessible::Name), QStringLiteral("Settings"));

        // With both flags unset, the defaults give "fox" and an empty string, so a fresh settings
        // object reads "fox|".
        verifyNamesAndChoices(&window, [this] {
            return QStringList{m_settings->flag(QStringLiteral("showFox"), true) ? QStringLiteral("fox") : QString(),
                               m_settings->flag(QStringLiteral("threadIncludeWeekends"), false)
                                   ? QStringLiteral("weekends")
                                   : QString()}
                .join(QLatin1Char('|'));
        });
        verifyRoles(&window);
        QCOMPARE(accessibleOf(&window)->role(), QAccessible::Window);
        verifyListFields(&window);
    }

    // The two shortcut fields are named by their titles, the visible title
    // "Shortcut" labels its field, and a screen reader's choice of a row is
    // stored and registered as a click's would be.
    void settingsFieldsChosenThroughTheAccessibilityInterface_data()
    {
        // field is the combo box's object name, name its accessible name, row the list row chosen,
        // key and value the setting stored, and shown the text heard afterwards.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        // The modifier is stored by its old name and heard as its key cap.
        QTest::newRow("modifier") << "shortcutModifier"
                                  << "Shortcut" << 1 << "shortcutModifier"
                                  << "Control" << "Ctrl";
        QTest::newRow("key") << "shortcutKey"
                             << "Key" << 2 << "shortcutKey"
                             << "W" << "W";
    }

    void settingsFieldsChosenThroughTheAccessibilityInterface()
    {
        QFETCH(QString, field);
        QFETCH(QString, name);
        QFETCH(int, row);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, shown);
        m_capture = std::make_unique<CaptureCoordinator>(*m_store, *m_voice, *m_settings, m_hotKeys, m_windows);
        ShortcutSettings window(*m_capture, *m_settings);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *box = window.findChild<QComboBox *>(field);
        QVERIFY(box);
        QAccessibleInterface *iface = accessibleOf(box);
        QCOMPARE(iface->text(QAccessible::Name), name);
        // Before any choice, the accessible value is just what the box displays.
        QCOMPARE(iface->text(QAccessible::Value), box->currentText());
        // Only the modifier field has a visible title: exactly one Label relation must lead to a
        // QLabel carrying that same text.
        if (name == QLatin1String("Shortcut")) {
            const auto labels = iface->relations(QAccessible::Label);
            QCOMPARE(labels.size(), 1);
            QCOMPARE(qobject_cast<QLabel *>(labels.constFirst().first->object())->text(), name);
        }

        // The count is taken first, so the check below proves a single choice registers the
        // shortcut once more, no more.
        const int registrations = m_hotKeys.registrations;
        AccessibleEventSpy spy;
        // child(0) of a combo box's accessible interface is its popup list, and the table
        // interface reaches a row's cell without opening the popup.
        QAccessibleInterface *item = iface->child(0)->tableInterface()->cellAt(row, 0);
        QVERIFY(item && item->actionInterface());
        // The cell's first action is run the way a screen reader would run it, with no mouse
        // involved.
        item->actionInterface()->doAction(item->actionInterface()->actionNames().constFirst());
        QCOMPARE(m_settings->text(key), value);
        QCOMPARE(m_hotKeys.registrations, registrations + 1);
        // The name must survive the choice; only the value changes.
        QCOMPARE(iface->text(QAccessible::Name), name);
        QCOMPARE(iface->text(QAccessible::Value), shown);
        // Exactly one ValueChanged for the box, carrying the displayed text: for the modifier row
        // that is "Ctrl", while "Control" is stored.
        const auto changes = spy.of(QAccessible::ValueChanged, box);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.constFirst().value, shown);
    }

    // A refused shortcut's error, shown in red, is announced when it appears
    // and not again while it stays.
    void shortcutErrorIsAnnounced()
    {
        m_capture = std::make_unique<CaptureCoordinator>(*m_store, *m_voice, *m_settings, m_hotKeys, m_windows);
        ShortcutSettings window(*m_capture, *m_settings);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *box = window.findChild<QComboBox *>(QStringLiteral("shortcutModifier"));
        auto *error = window.findChild<QLabel *>(QStringLiteral("shortcutError"));
        QVERIFY(box && error && error->isHidden());
        // The shortcut the coordinator has already registered supplies the key code. The refusal
        // is entered for that key paired with another modifier, so the choice below is refused.
        const HotKey taken = m_hotKeys.lastAttempt;
        m_hotKeys.refusals.insert({taken.keyCode, 4096}, -9878);

        AccessibleEventSpy spy;
        QAccessibleTableInterface *rows = accessibleOf(box)->child(0)->tableInterface();
        QVERIFY(rows->selectRow(1)); // Control, refused
        QVERIFY(error->isVisible());
        QVERIFY(!error->text().isEmpty());
        // Only non-empty names given to the object named "announcer" count as heard.
        const auto heard = [&] {
            QStringList texts;
            for (const auto &e : spy.of(QAccessible::NameChanged))
                if (e.object && e.object->objectName() == QLatin1String("announcer") && !e.name.isEmpty())
                    texts.append(e.name);
            return texts;
        };
        // The error text is heard exactly once.
        QCOMPARE(heard(), QStringList{error->text()});
        // A single Alert is also raised on the error label itself.
        QCOMPARE(spy.of(QAccessible::Alert, error).size(), 1);
        // Registering the same refused shortcut again shows the same error.
        m_capture->registerShortcut();
        // Registering the same refused shortcut again leaves the heard list unchanged: the error
        // still showing is not announced a second time.
        QCOMPARE(heard(), QStringList{error->text()});
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<Settings> m_settings;
    FakeDictation m_dictation;
    std::unique_ptr<VoiceCapture> m_voice;
    FakeHotKeyBackend m_hotKeys;
    FakeActiveWindowTracker m_windows;
    std::unique_ptr<CaptureCoordinator> m_capture;
};

QTEST_MAIN(TestCaptureAccessibility)
#include "test_captureaccessibility.moc"
