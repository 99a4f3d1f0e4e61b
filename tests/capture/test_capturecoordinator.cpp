/*
 * Exercises CaptureCoordinator through a CaptureRig that supplies fake settings, hot-key
 * registration and front-window tracking. Each test gets a fresh rig from init and drops it in
 * cleanup, so stored settings, refusals and recorded activations never carry over. Settings read
 * at construction are written before make(); later changes take effect at an explicit
 * registerShortcut call. The tests check the shortcut label and error properties with their change
 * signals, and the show and dismiss cycle: whether the panel's place is saved and which front
 * window gets the focus back.
 */
#include "capture/capturecoordinator.h"
#include "capture/capturepanel.h"
#include "capturerig.h"

#include <QSignalSpy>
#include <QTest>

using namespace kesu;

class TestCaptureCoordinator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void storedShortcutIsRegisteredAndLabelled_data();
    void storedShortcutIsRegisteredAndLabelled();
    void refusalIsPublishedAndAcceptanceClearsIt();
    void dismissBeforeAnyShowTouchesNothing();
    void focusGoesBackOnlyToAnotherProgram_data();
    void focusGoesBackOnlyToAnotherProgram();
    void ownPanelInFrontIsNotRecorded();
    void shortcutTogglesByVisibility();
    void windowManagerCloseIsADismissal();

private:
    // Rebuilt for every test function and for every data row, since init and cleanup run around
    // each row.
    std::unique_ptr<CaptureRig> m_rig;
};

void TestCaptureCoordinator::init()
{
    m_rig = std::make_unique<CaptureRig>();
}

void TestCaptureCoordinator::cleanup()
{
    m_rig.reset();
}

void TestCaptureCoordinator::storedShortcutIsRegisteredAndLabelled_data()
{
    QTest::addColumn<QString>("key");      // empty: never written
    QTest::addColumn<QString>("modifier"); // empty: never written
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<int>("mask");
    // With nothing stored, the row expects the Alt+F label and the key code and mask the rig
    // records for that shortcut.
    QTest::newRow("defaults") << "" << "" << QStringLiteral("Alt+F") << 3 << 2048;
    QTest::newRow("Control-D") << "D" << "Control" << QStringLiteral("Ctrl+D") << 2 << 4096;
    QTest::newRow("Command-X") << "X" << "Command" << QStringLiteral("Super+X") << 7 << 256;
    QTest::newRow("Option-E") << "E" << "Option" << QStringLiteral("Alt+E") << 14 << 2048;
    // Hand-edited values outside the tables: the label shows what really works.
    QTest::newRow("unknown key") << "K" << "Option" << QStringLiteral("Alt+F") << 3 << 2048;
    QTest::newRow("unknown modifier") << "F" << "Shift" << QStringLiteral("Alt+F") << 3 << 2048;
    // A lowercase "k" is outside the key table just as "K" is, so the key falls back to F while
    // the known Control modifier is kept: Ctrl+F with Control's mask 4096.
    QTest::newRow("unknown key, known modifier") << "k" << "Control" << QStringLiteral("Ctrl+F") << 3 << 4096;
}

void TestCaptureCoordinator::storedShortcutIsRegisteredAndLabelled()
{
    QFETCH(QString, key);
    QFETCH(QString, modifier);
    QFETCH(QString, label);
    QFETCH(int, keyCode);
    QFETCH(int, mask);
    // Only rows with a value write the setting, so the defaults row reads a settings store that
    // has never held either key.
    if (!key.isEmpty())
        m_rig->settings->setText(QStringLiteral("shortcutKey"), key);
    if (!modifier.isEmpty())
        m_rig->settings->setText(QStringLiteral("shortcutModifier"), modifier);

    // Built after the settings are written, so the registration it makes already uses them.
    CaptureCoordinator &capture = m_rig->make();
    QCOMPARE(capture.shortcutLabel(), label);
    QVERIFY(!capture.shortcutError());
    QVERIFY(m_rig->hotKeys.registered);
    QCOMPARE(m_rig->hotKeys.registered->keyCode, keyCode);
    QCOMPARE(m_rig->hotKeys.registered->modifierMask, mask);
}

void TestCaptureCoordinator::refusalIsPublishedAndAcceptanceClearsIt()
{
    // By the data rows, D is key code 2 and Command is mask 256, so the first pair refuses Super+D
    // with code 10; the second pair is the one the Super+S step below expects to be refused with
    // -1.
    m_rig->hotKeys.refusals.insert({2, 256}, 10);
    m_rig->hotKeys.refusals.insert({1, 256}, -1);
    CaptureCoordinator &capture = m_rig->make();
    // Spies are attached after make(), so changes made by the first registration are not counted.
    QSignalSpy errors(&capture, &CaptureCoordinator::shortcutErrorChanged);
    QSignalSpy labels(&capture, &CaptureCoordinator::shortcutLabelChanged);

    m_rig->settings->setText(QStringLiteral("shortcutModifier"), QStringLiteral("Command"));
    m_rig->settings->setText(QStringLiteral("shortcutKey"), QStringLiteral("D"));
    capture.registerShortcut();
    QCOMPARE(capture.shortcutLabel(), QStringLiteral("Super+D"));
    QCOMPARE(*capture.shortcutError(),
             QStringLiteral("This shortcut could not be registered (10). Choose another combination."));
    QVERIFY(!m_rig->hotKeys.registered); // the old shortcut is gone too

    m_rig->settings->setText(QStringLiteral("shortcutKey"), QStringLiteral("S"));
    capture.registerShortcut();
    // The message differs from the previous one only by the refusal code, and that still counts as
    // an error change.
    QCOMPARE(*capture.shortcutError(),
             QStringLiteral("This shortcut could not be registered (-1). Choose another combination."));

    m_rig->settings->setText(QStringLiteral("shortcutKey"), QStringLiteral("A"));
    capture.registerShortcut();
    QVERIFY(!capture.shortcutError());
    QCOMPARE(capture.shortcutLabel(), QStringLiteral("Super+A"));
    // Three each: the error is set to 10, changed to -1 and cleared; the label goes to Super+D,
    // Super+S and Super+A.
    QCOMPARE(errors.count(), 3);
    QCOMPARE(labels.count(), 3);
}

void TestCaptureCoordinator::dismissBeforeAnyShowTouchesNothing()
{
    // A front window exists, so a dismissal that wrongly handed the focus back would show up in
    // activated.
    m_rig->windows.front = ActiveWindow{7, 4242};
    CaptureCoordinator &capture = m_rig->make();
    capture.dismiss();
    // No panel exists until the first show.
    QVERIFY(!capture.panel());
    // No place was saved, since nothing was shown.
    QVERIFY(!m_rig->settings->contains(QStringLiteral("captureX")));
    QVERIFY(m_rig->windows.activated.isEmpty());
}

void TestCaptureCoordinator::focusGoesBackOnlyToAnotherProgram_data()
{
    QTest::addColumn<bool>("anyFront");
    QTest::addColumn<qint64>("pid"); // -1: the window names no process
    QTest::addColumn<bool>("activated");
    QTest::newRow("another program") << true << qint64(4242) << true;
    // A window that names no process still gets the focus back, as the row expects.
    QTest::newRow("a window without a pid") << true << qint64(-1) << true;
    // The program's own pid: the focus is not handed back to itself.
    QTest::newRow("Kesu itself") << true << QCoreApplication::applicationPid() << false;
    // The pid is unused here, since no front window is set.
    QTest::newRow("nothing in front") << false << qint64(0) << false;
}

void TestCaptureCoordinator::focusGoesBackOnlyToAnotherProgram()
{
    QFETCH(bool, anyFront);
    QFETCH(qint64, pid);
    QFETCH(bool, activated);
    if (anyFront)
        m_rig->windows.front = ActiveWindow{7, pid < 0 ? std::nullopt : std::optional(pid)};

    CaptureCoordinator &capture = m_rig->make();
    capture.show();
    QVERIFY(capture.panel()->isVisible());
    capture.dismiss();
    QVERIFY(!capture.panel()->isVisible());
    // The optional is true once dismissing has saved the panel's horizontal place.
    QVERIFY(m_rig->settings->number(QStringLiteral("captureX")));
    QCOMPARE(m_rig->windows.activated.size(), activated ? 1 : 0);
    if (activated)
        QCOMPARE(m_rig->windows.activated.at(0), *m_rig->windows.front);
}

void TestCaptureCoordinator::ownPanelInFrontIsNotRecorded()
{
    const ActiveWindow other{7, 4242};
    m_rig->windows.front = other;
    CaptureCoordinator &capture = m_rig->make();
    capture.show();
    // Shown again while it has the focus itself: the other program stays the
    // one that gets the focus back.
    m_rig->windows.front = ActiveWindow{quint32(capture.panel()->winId()), QCoreApplication::applicationPid()};
    capture.show();
    capture.dismiss();
    // Exactly one activation, of the first window: the second show did not replace it with the
    // panel's own window.
    QCOMPARE(m_rig->windows.activated, QList<ActiveWindow>{other});
}

void TestCaptureCoordinator::shortcutTogglesByVisibility()
{
    CaptureCoordinator &capture = m_rig->make();
    // press() simulates the hot key; QTRY_VERIFY polls, so the toggle may arrive on a later turn
    // of the event loop.
    m_rig->hotKeys.press();
    // panel() is checked first because it is null until the first show.
    QTRY_VERIFY(capture.panel() && capture.panel()->isVisible());
    m_rig->hotKeys.press();
    QTRY_VERIFY(!capture.panel()->isVisible());
    m_rig->hotKeys.press();
    QTRY_VERIFY(capture.panel()->isVisible());
    capture.dismiss();
}

void TestCaptureCoordinator::windowManagerCloseIsADismissal()
{
    m_rig->windows.front = ActiveWindow{7, 4242};
    CaptureCoordinator &capture = m_rig->make();
    capture.show();
    // close() returns false because the close is refused, yet the dismissal's effects follow:
    // hidden, place saved, focus handed back.
    QVERIFY(capture.panel()->close() == false); // refused as a close, carried out as a dismissal
    QVERIFY(!capture.panel()->isVisible());
    QVERIFY(m_rig->settings->number(QStringLiteral("captureX")));
    QCOMPARE(m_rig->windows.activated.size(), 1);
    // Shown again after the refused close, the panel appears as usual.
    capture.show();
    QVERIFY(capture.panel()->isVisible());
}

QTEST_MAIN(TestCaptureCoordinator)
#include "test_capturecoordinator.moc"
