#include "app/runtime.h"
#include "app/solvaneapp.h"
#include "capture/capturecoordinator.h"
#include "capture/capturepanel.h"
#include "fetch/fetchservice.h"
#include "testsupport/fakecredentialstore.h"
#include "testsupport/tempfolder.h"
#include "testsupport/x11tools.h"
#include "window/shell/contentview.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace kesu;

// A keyring that waits on an unlock prompt nobody answers holds up nothing
// but Fetch: the window and the capture shortcut work meanwhile.
class TestKeyringWait : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowAndShortcutBeforeTheKeyringAnswers();
};

void TestKeyringWait::windowAndShortcutBeforeTheKeyringAnswers()
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    QVERIFY(testsupport::writeAll(home.path() + QStringLiteral("/config/Kesu/settings.json"),
                                  R"({"fetchEnabled":true,"hasSeenWelcome":true})"));

    auto credentials = std::make_unique<FakeCredentialStore>();
    FakeCredentialStore &keyring = *credentials;
    keyring.status = CredentialStore::Status::locked;
    keyring.secret = QStringLiteral("KEPT");
    keyring.holdPrompt = true;
    SolvaneApp app(std::move(credentials));
    app.showMainWindow();
    FetchService &fetch = app.runtime().fetch();
    CaptureCoordinator &capture = app.runtime().capture();

    QTRY_VERIFY(keyring.held());
    QVERIFY(QTest::qWaitForWindowExposed(app.mainWindow()));
    QCOMPARE(capture.shortcutError(), std::nullopt);
    testsupport::xdotool({QStringLiteral("key"), QStringLiteral("alt+f")});
    QTRY_VERIFY_WITH_TIMEOUT(capture.panel() && capture.panel()->isVisible(), 10000);
    QVERIFY(keyring.held());
    QVERIFY(!fetch.pairingKnown());
    QVERIFY(!fetch.running());

    // Once the user unlocks the keyring, Fetch takes its token and starts its
    // listener (which may find the port taken on a shared machine).
    keyring.release();
    QTRY_VERIFY(fetch.pairingKnown());
    QCOMPARE(fetch.pairingTokenForCode(), QStringLiteral("KEPT"));
    QTRY_VERIFY(fetch.running() || fetch.error());
    QCOMPARE(keyring.reads.load(), 1);
    QCOMPARE(keyring.writes.load(), 0);
}

QTEST_MAIN(TestKeyringWait)
#include "test_keyringwait_x11.moc"
