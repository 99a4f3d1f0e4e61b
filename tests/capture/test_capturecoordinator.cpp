#include "capture/capturecoordinator.h"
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
    QTest::newRow("defaults") << "" << "" << QStringLiteral("⌥F") << 3 << 2048;
    QTest::newRow("Control-D") << "D" << "Control" << QStringLiteral("⌃D") << 2 << 4096;
    QTest::newRow("Command-X") << "X" << "Command" << QStringLiteral("⌘X") << 7 << 256;
    QTest::newRow("Option-E") << "E" << "Option" << QStringLiteral("⌥E") << 14 << 2048;
    // Hand-edited values outside the tables: the label shows what really works.
    QTest::newRow("unknown key") << "K" << "Option" << QStringLiteral("⌥F") << 3 << 2048;
    QTest::newRow("unknown modifier") << "F" << "Shift" << QStringLiteral("⌥F") << 3 << 2048;
    QTest::newRow("unknown key, known modifier") << "k" << "Control" << QStringLiteral("⌃F") << 3 << 4096;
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
    QCOMPARE(capture.shortcutLabel(), QStringLiteral("⌘D"));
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
    QCOMPARE(capture.shortcutLabel(), QStringLiteral("⌘A"));
    QCOMPARE(errors.count(), 3);
    QCOMPARE(labels.count(), 3);
}

QTEST_MAIN(TestCaptureCoordinator)
#include "test_capturecoordinator.moc"
