/*
 * Tests the shortcut settings window against fake hot-key and window backends. Each test gets a
 * fresh Store, CaptureCoordinator and ShortcutSettings view from init, while the fake backends,
 * VoiceCapture and Settings live for the whole run. That is why init clears the fake's refusals
 * and counter and removes every settings key these tests write. The coordinator registers the
 * shortcut once as it is built, so each test starts from one registration. The choose helper
 * stands in for a user's pick in a named combo box.
 */
#include "capture/capturecoordinator.h"
#include "capture/shortcutsettings.h"
#include "capture/voicecapture.h"
#include "journal/store.h"
#include "platform/settings.h"
#include "testsupport/fakeplatform.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace kesu;

class TestShortcutSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void choosingAShortcutRegistersItOnce();
    void refusedChoiceShowsTheErrorUntilAGoodOne();
    void togglesAndNameWriteTheirSettingsAtOnce();
    void heightFollowsTheRows();
    void escapeClosesTheWindow_data();
    void escapeClosesTheWindow();
    void escapeInAnOpenListClosesOnlyTheList();

private:
    void choose(const char *picker, const QString &row);

    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
    VoiceCapture m_voice;
    // Shared by all tests, so a value written in one would be seen by the next unless init removes
    // it.
    Settings m_settings;
    // The tests read its registrations counter and fill its refusals map, which pairs a key code
    // and modifier mask with the error number that then shows in the message.
    testsupport::FakeHotKeyBackend m_hotKeys;
    testsupport::FakeActiveWindowTracker m_windows;
    std::unique_ptr<CaptureCoordinator> m_capture;
    std::unique_ptr<ShortcutSettings> m_view;
};

void TestShortcutSettings::init()
{
    m_store = std::make_unique<Store>(m_dir.path());
    m_hotKeys.refusals.clear();
    m_hotKeys.registrations = 0;
    for (const char *key : {"shortcutKey", "shortcutModifier", "threadIncludeWeekends", "showFox", "profileName"})
        m_settings.remove(QString::fromLatin1(key));
    m_capture = std::make_unique<CaptureCoordinator>(*m_store, m_voice, m_settings, m_hotKeys, m_windows);
    m_view = std::make_unique<ShortcutSettings>(*m_capture, m_settings);
    m_view->show();
}

void TestShortcutSettings::cleanup()
{
    // Torn down view first, then coordinator, then store, since the view was built on the
    // coordinator and the coordinator on the store.
    m_view.reset();
    m_capture.reset();
    m_store.reset();
}

void TestShortcutSettings::choose(const char *picker, const QString &row)
{
    auto *box = m_view->findChild<QComboBox *>(QString::fromLatin1(picker));
    QVERIFY(box);
    const int index = box->findText(row);
    QVERIFY(index >= 0);
    // setCurrentIndex alone does not emit activated, which Qt sends only for a user's pick, so the
    // signal is emitted by hand to reach the view's handler.
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}

void TestShortcutSettings::choosingAShortcutRegistersItOnce()
{
    QCOMPARE(m_hotKeys.registrations, 1); // at start-up
    // The rows shown for a never-written setting are no change either.
    choose("shortcutModifier", QStringLiteral("Alt"));
    choose("shortcutKey", QStringLiteral("F"));
    QCOMPARE(m_hotKeys.registrations, 1);
    QCOMPARE(m_view->findChild<QComboBox *>(QStringLiteral("shortcutModifier"))->currentText(), QStringLiteral("Alt"));
    QCOMPARE(m_view->findChild<QComboBox *>(QStringLiteral("shortcutKey"))->currentText(), QStringLiteral("F"));

    // Shown as the key is labelled, stored by the name settings always had.
    choose("shortcutModifier", QStringLiteral("Super"));
    choose("shortcutKey", QStringLiteral("D"));
    // Three: one at start-up, one for Super with the old F, one for Super+D; each pick that
    // changes the combination registers again.
    QCOMPARE(m_hotKeys.registrations, 3);
    // The code and mask the coordinator handed the fake for Super+D.
    QCOMPARE(m_hotKeys.registered->keyCode, 2);
    QCOMPARE(m_hotKeys.registered->modifierMask, 256);
    QCOMPARE(m_capture->shortcutLabel(), QStringLiteral("Super+D"));
    QCOMPARE(m_settings.text(QStringLiteral("shortcutKey")), std::optional(QStringLiteral("D")));
    QCOMPARE(m_settings.text(QStringLiteral("shortcutModifier")), std::optional(QStringLiteral("Command")));
    QVERIFY(!m_view->findChild<QLabel *>(QStringLiteral("shortcutError"))->isVisible());

    // Picking the key already set leaves the count at three.
    choose("shortcutKey", QStringLiteral("D"));
    QCOMPARE(m_hotKeys.registrations, 3);
}

void TestShortcutSettings::refusedChoiceShowsTheErrorUntilAGoodOne()
{
    // Keyed by what Q with the default Alt modifier gives the fake; the 10 comes back inside the
    // error text.
    m_hotKeys.refusals.insert({12, 2048}, 10);
    auto *error = m_view->findChild<QLabel *>(QStringLiteral("shortcutError"));
    choose("shortcutKey", QStringLiteral("Q"));
    QVERIFY(error->isVisible());
    QCOMPARE(error->text(), QStringLiteral("This shortcut could not be registered (10). Choose another combination."));
    // The refused choice is stored all the same.
    QCOMPARE(m_settings.text(QStringLiteral("shortcutKey")), std::optional(QStringLiteral("Q")));

    choose("shortcutKey", QStringLiteral("W"));
    QVERIFY(!error->isVisible());
}

void TestShortcutSettings::togglesAndNameWriteTheirSettingsAtOnce()
{
    auto *weekends = m_view->findChild<QCheckBox *>(QStringLiteral("threadIncludeWeekends"));
    auto *rule = m_view->findChild<QLabel *>(QStringLiteral("threadRule"));
    QVERIFY(!weekends->isChecked());
    QCOMPARE(rule->text(), QStringLiteral("New threads default to the next weekday, Monday–Friday."));
    weekends->click();
    QCOMPARE(m_settings.flag(QStringLiteral("threadIncludeWeekends")), std::optional(true));
    QCOMPARE(rule->text(), QStringLiteral("New threads default to the next calendar day, including Saturday and Sunday."));

    auto *fox = m_view->findChild<QCheckBox *>(QStringLiteral("showFox"));
    QVERIFY(fox->isChecked());
    fox->click();
    QCOMPARE(m_settings.flag(QStringLiteral("showFox")), std::optional(false));

    auto *name = m_view->findChild<QLineEdit *>(QStringLiteral("profileName"));
    QTest::keyClicks(name, QStringLiteral("   "));
    // Stored as typed, spaces and all, not trimmed.
    QCOMPARE(m_settings.text(QStringLiteral("profileName")), std::optional(QStringLiteral("   ")));
    // Neither the check boxes nor the name touched the shortcut's registration.
    QCOMPARE(m_hotKeys.registrations, 1);
}

// The window ends 30 below its last row: no band of nothing under it at
// first, none after the red line of a refused shortcut goes again, and the
// line itself is never cut.
void TestShortcutSettings::heightFollowsTheRows()
{
    QLabel *last = nullptr;
    for (QLabel *label : m_view->findChildren<QLabel *>())
        if (label->text() == QLatin1String("Existing threads keep their dates."))
            last = label;
    QVERIFY(last);
    // geometry().bottom() is the label's last row, y + height - 1, so a 400-tall window over a
    // label ending at 369 gives 400 - 369 - 1 = 30.
    const auto roomBelow = [this, last] { return m_view->height() - last->geometry().bottom() - 1; };
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    QTRY_COMPARE(roomBelow(), 30);
    const int first = m_view->height();

    m_hotKeys.refusals.insert({12, 2048}, 10);
    choose("shortcutKey", QStringLiteral("Q"));
    auto *error = m_view->findChild<QLabel *>(QStringLiteral("shortcutError"));
    QVERIFY(error->isVisible());
    QTRY_VERIFY(m_view->height() > first);
    QCOMPARE(roomBelow(), 30);
    // A height equal to heightForWidth means the wrapped error line is shown whole.
    QCOMPARE(error->height(), error->heightForWidth(error->width()));

    choose("shortcutKey", QStringLiteral("W"));
    QVERIFY(!error->isVisible());
    QTRY_COMPARE(m_view->height(), first);
    QCOMPARE(roomBelow(), 30);
}

void TestShortcutSettings::escapeClosesTheWindow_data()
{
    QTest::addColumn<QString>("focus");
    QTest::newRow("name field") << QStringLiteral("profileName");
    QTest::newRow("shortcut picker") << QStringLiteral("shortcutKey");
    QTest::newRow("check box") << QStringLiteral("showFox");
}

// Escape closes as a click on the close button does; what was chosen stays.
void TestShortcutSettings::escapeClosesTheWindow()
{
    QFETCH(QString, focus);
    // Made active so the key clicks reach the view; the name is typed first to show it survives
    // the close.
    QApplication::setActiveWindow(m_view.get());
    QTest::keyClicks(m_view->findChild<QLineEdit *>(QStringLiteral("profileName")), QStringLiteral("Mira"));
    auto *control = m_view->findChild<QWidget *>(focus);
    control->setFocus();
    QTRY_VERIFY(control->hasFocus());
    QTest::keyClick(control, Qt::Key_Escape);
    QTRY_VERIFY(!m_view->isVisible());
    QCOMPARE(m_settings.text(QStringLiteral("profileName")), std::optional(QStringLiteral("Mira")));
}

void TestShortcutSettings::escapeInAnOpenListClosesOnlyTheList()
{
    QApplication::setActiveWindow(m_view.get());
    auto *key = m_view->findChild<QComboBox *>(QStringLiteral("shortcutKey"));
    key->showPopup();
    QTRY_VERIFY(key->view()->isVisible());
    // Sent to the open list rather than the window, so only the list may react.
    QTest::keyClick(key->view(), Qt::Key_Escape);
    QTRY_VERIFY(!key->view()->isVisible());
    QVERIFY(m_view->isVisible());
}

QTEST_MAIN(TestShortcutSettings)
#include "test_shortcutsettings.moc"
