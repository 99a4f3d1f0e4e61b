// Quick capture and the settings window as a screen reader meets them: every
// control it can reach has a name that says what it does, and every choice's
// accessible actions do what a click does.
#include "capture/capturecoordinator.h"
#include "capture/capturepanel.h"
#include "capture/shortcutsettings.h"
#include "capture/voicecapture.h"
#include "journal/store.h"
#include "platform/settings.h"
#include "testsupport/accessibility.h"
#include "testsupport/fakedictation.h"
#include "testsupport/fakeplatform.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kesu;
using namespace testsupport;

class TestCaptureAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_store = std::make_unique<Store>(m_dir->path());
        m_store->addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"), {QStringLiteral("gd")});
        m_store->addProject(QStringLiteral("Garden shed"), 1, QStringLiteral("hammer"),
                            {QStringLiteral("gd"), QStringLiteral("gs")});
        m_settings = std::make_unique<Settings>();
        m_voice = std::make_unique<VoiceCapture>(m_dictation.backends());
    }

    void cleanup()
    {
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
        QTest::newRow("a continuation") << "gs -c water the beds" << false;
        // Both projects answer to "gd": their suggestions show.
        QTest::newRow("two matches") << "gd water the beds" << false;
    }

    void panel()
    {
        QFETCH(QString, draft);
        QFETCH(bool, glass);
        m_settings->setText(QStringLiteral("captureDraft"), draft);
        m_settings->setFlag(QStringLiteral("captureGlass"), glass);
        m_capture = std::make_unique<CaptureCoordinator>(*m_store, *m_voice, *m_settings, m_hotKeys, m_windows);
        m_capture->show();
        QWidget *panel = m_capture->panel();
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        settleEvents();

        verifyNamesAndChoices(panel, [this] {
            QStringList values;
            for (const char *key : {"captureGlass", "captureProject", "captureManualProject", "dictationLanguage"})
                values << QString::fromUtf8(QJsonDocument(QJsonArray{m_settings->value(QString::fromLatin1(key))})
                                                .toJson(QJsonDocument::Compact));
            return values.join(QLatin1Char('|'));
        });
    }

    void settingsWindow()
    {
        m_capture = std::make_unique<CaptureCoordinator>(*m_store, *m_voice, *m_settings, m_hotKeys, m_windows);
        ShortcutSettings window(*m_capture, *m_settings);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(accessibleOf(&window)->text(QAccessible::Name), QStringLiteral("Settings"));

        verifyNamesAndChoices(&window, [this] {
            return QStringList{m_settings->flag(QStringLiteral("showFox"), true) ? QStringLiteral("fox") : QString(),
                               m_settings->flag(QStringLiteral("threadIncludeWeekends"), false)
                                   ? QStringLiteral("weekends")
                                   : QString()}
                .join(QLatin1Char('|'));
        });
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
