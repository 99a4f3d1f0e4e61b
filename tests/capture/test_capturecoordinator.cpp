#include "capture/capturecoordinator.h"
#include "capture/capturepanel.h"
#include "capture/voicecapture.h"
#include "journal/store.h"
#include "platform/settings.h"
#include "testsupport/fakeplatform.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kesu;
using testsupport::FakeActiveWindowTracker;
using testsupport::FakeHotKeyBackend;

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
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<VoiceCapture> m_voice;
    std::unique_ptr<Settings> m_settings;
    FakeHotKeyBackend m_hotKeys;
    FakeActiveWindowTracker m_windows;
};

void TestCaptureCoordinator::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_store = std::make_unique<Store>(m_dir->path());
    m_voice = std::make_unique<VoiceCapture>();
    m_settings = std::make_unique<Settings>();
    m_hotKeys.refusals.clear();
}

void TestCaptureCoordinator::cleanup()
{
    m_store.reset();
    m_voice.reset();
}

void TestCaptureCoordinator::storedShortcutIsRegisteredAndLabelled_data()
{
    QTest::addColumn<QString>("key");      // empty: never written
    QTest::addColumn<QString>("modifier"); // empty: never written
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<int>("mask");
    QTest::newRow("defaults") << "" << "" << QStringLiteral("Alt+F") << 3 << 2048;
    QTest::newRow("Control-D") << "D" << "Control" << QStringLiteral("Ctrl+D") << 2 << 4096;
    QTest::newRow("Command-X") << "X" << "Command" << QStringLiteral("Super+X") << 7 << 256;
    QTest::newRow("Option-E") << "E" << "Option" << QStringLiteral("Alt+E") << 14 << 2048;
    // Hand-edited values outside the tables: the label shows what really works.
    QTest::newRow("unknown key") << "K" << "Option" << QStringLiteral("Alt+F") << 3 << 2048;
    QTest::newRow("unknown modifier") << "F" << "Shift" << QStringLiteral("Alt+F") << 3 << 2048;
    QTest::newRow("unknown key, known modifier") << "k" << "Control" << QStringLiteral("Ctrl+F") << 3 << 4096;
}

void TestCaptureCoordinator::storedShortcutIsRegisteredAndLabelled()
{
    QFETCH(QString, key);
    QFETCH(QString, modifier);
    QFETCH(QString, label);
    QFETCH(int, keyCode);
    QFETCH(int, mask);
    if (!key.isEmpty())
        m_settings->setText(QStringLiteral("shortcutKey"), key);
    if (!modifier.isEmpty())
        m_settings->setText(QStringLiteral("shortcutModifier"), modifier);

    CaptureCoordinator capture(*m_store, *m_voice, *m_settings, m_hotKeys, m_windows);
    QCOMPARE(capture.shortcutLabel(), label);
    QVERIFY(!capture.shortcutError());
    QVERIFY(m_hotKeys.registered);
    QCOMPARE(m_hotKeys.registered->keyCode, keyCode);
    QCOMPARE(m_hotKeys.registered->modifierMask, mask);
}

void TestCaptureCoordinator::refusalIsPublishedAndAcceptanceClearsIt()
{
    m_hotKeys.refusals.insert({2, 256}, 10);
    m_hotKeys.refusals.insert({1, 256}, -1);
    CaptureCoordinator capture(*m_store, *m_voice, *m_settings, m_hotKeys, m_windows);
    QSignalSpy errors(&capture, &CaptureCoordinator::shortcutErrorChanged);
    QSignalSpy labels(&capture, &CaptureCoordinator::shortcutLabelChanged);

    m_settings->setText(QStringLiteral("shortcutModifier"), QStringLiteral("Command"));
    m_settings->setText(QStringLiteral("shortcutKey"), QStringLiteral("D"));
    capture.registerShortcut();
    QCOMPARE(capture.shortcutLabel(), QStringLiteral("Super+D"));
    QCOMPARE(*capture.shortcutError(),
             QStringLiteral("This shortcut could not be registered (10). Choose another combination."));
    QVERIFY(!m_hotKeys.registered); // the old shortcut is gone too

    m_settings->setText(QStringLiteral("shortcutKey"), QStringLiteral("S"));
    capture.registerShortcut();
    QCOMPARE(*capture.shortcutError(),
             QStringLiteral("This shortcut could not be registered (-1). Choose another combination."));

    m_settings->setText(QStringLiteral("shortcutKey"), QStringLiteral("A"));
    capture.registerShortcut();
    QVERIFY(!capture.shortcutError());
    QCOMPARE(capture.shortcutLabel(), QStringLiteral("Super+A"));
    QCOMPARE(errors.count(), 3);
    QCOMPARE(labels.count(), 3);
}

void TestCaptureCoordinator::dismissBeforeAnyShowTouchesNothing()
{
    m_windows.front = ActiveWindow{7, 4242};
    m_windows.activated.clear();
    CaptureCoordinator capture(*m_store, *m_voice, *m_settings, m_hotKeys, m_windows);
    capture.dismiss();
    QVERIFY(!capture.panel());
    QVERIFY(!m_settings->contains(QStringLiteral("captureX")));
    QVERIFY(m_windows.activated.isEmpty());
}

void TestCaptureCoordinator::focusGoesBackOnlyToAnotherProgram_data()
{
    QTest::addColumn<bool>("anyFront");
    QTest::addColumn<qint64>("pid"); // -1: the window names no process
    QTest::addColumn<bool>("activated");
    QTest::newRow("another program") << true << qint64(4242) << true;
    QTest::newRow("a window without a pid") << true << qint64(-1) << true;
    QTest::newRow("Kesu itself") << true << QCoreApplication::applicationPid() << false;
    QTest::newRow("nothing in front") << false << qint64(0) << false;
}

void TestCaptureCoordinator::focusGoesBackOnlyToAnotherProgram()
{
    QFETCH(bool, anyFront);
    QFETCH(qint64, pid);
    QFETCH(bool, activated);
    m_windows.activated.clear();
    m_windows.front.reset();
    if (anyFront)
        m_windows.front = ActiveWindow{7, pid < 0 ? std::nullopt : std::optional(pid)};

    CaptureCoordinator capture(*m_store, *m_voice, *m_settings, m_hotKeys, m_windows);
    capture.show();
    QVERIFY(capture.panel()->isVisible());
    capture.dismiss();
    QVERIFY(!capture.panel()->isVisible());
    QVERIFY(m_settings->number(QStringLiteral("captureX")));
    QCOMPARE(m_windows.activated.size(), activated ? 1 : 0);
    if (activated)
        QCOMPARE(m_windows.activated.at(0), *m_windows.front);
}

void TestCaptureCoordinator::ownPanelInFrontIsNotRecorded()
{
    m_windows.activated.clear();
    const ActiveWindow other{7, 4242};
    m_windows.front = other;
    CaptureCoordinator capture(*m_store, *m_voice, *m_settings, m_hotKeys, m_windows);
    capture.show();
    // Shown again while it has the focus itself: the other program stays the
    // one that gets the focus back.
    m_windows.front = ActiveWindow{quint32(capture.panel()->winId()), QCoreApplication::applicationPid()};
    capture.show();
    capture.dismiss();
    QCOMPARE(m_windows.activated, QList<ActiveWindow>{other});
}

void TestCaptureCoordinator::shortcutTogglesByVisibility()
{
    CaptureCoordinator capture(*m_store, *m_voice, *m_settings, m_hotKeys, m_windows);
    m_hotKeys.press();
    QTRY_VERIFY(capture.panel() && capture.panel()->isVisible());
    m_hotKeys.press();
    QTRY_VERIFY(!capture.panel()->isVisible());
    m_hotKeys.press();
    QTRY_VERIFY(capture.panel()->isVisible());
    capture.dismiss();
}

void TestCaptureCoordinator::windowManagerCloseIsADismissal()
{
    m_windows.activated.clear();
    m_windows.front = ActiveWindow{7, 4242};
    CaptureCoordinator capture(*m_store, *m_voice, *m_settings, m_hotKeys, m_windows);
    capture.show();
    QVERIFY(capture.panel()->close() == false); // refused as a close, carried out as a dismissal
    QVERIFY(!capture.panel()->isVisible());
    QVERIFY(m_settings->number(QStringLiteral("captureX")));
    QCOMPARE(m_windows.activated.size(), 1);
    capture.show();
    QVERIFY(capture.panel()->isVisible());
}

QTEST_MAIN(TestCaptureCoordinator)
#include "test_capturecoordinator.moc"
