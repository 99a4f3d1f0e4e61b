// The pairing token: the credential store asked only when needed, its
// waiting actions, and the note when a token will not outlive the run.
#include "fetchrig.h"

#include "testsupport/fakepasteboard.h"

#include <QRegularExpression>

using namespace kesu;

// Registers std::optional<QString> so it can be used as a QTest data column in token_data and
// silentKeyring_data.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

using Status = CredentialStore::Status;

} // namespace

// The fake credential store is set up per slot through rig.credentials: status, secret, declined
// unlocks, refused writes and held prompts or lookups. Its read, write and unlock counts show what
// the service asked of it.
class TestFetchPairing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void token_data();
    void token();
    void resetAndCopy();
    void keyringOnlyWhenNeeded();
    void waitingForTheKeyring();
    void newCodeListensOnceStored();
    void silentKeyring_data();
    void silentKeyring();
    void unkeptCodeIsSaid();
};

// "legacy" is an old token in the fetchPairingToken setting. "keyKept" tells whether that setting
// survives. When the store holds a token ("found", or "locked" then unlocked), its "KEPT" value
// wins and the legacy key is dropped without a write. A new code is made only when neither is
// available.
void TestFetchPairing::token_data()
{
    QTest::addColumn<int>("stored"); // Status
    QTest::addColumn<bool>("declineUnlock");
    QTest::addColumn<bool>("refuseWrites");
    QTest::addColumn<std::optional<QString>>("legacy");
    QTest::addColumn<QString>("token"); // "new": a fresh one
    QTest::addColumn<bool>("written");
    QTest::addColumn<bool>("keyKept");
    QTest::addColumn<QString>("note"); // the store's words when the code changes at the next start

    const auto legacy = std::optional<QString>(QStringLiteral("legacy token, any form"));
    const auto none = std::optional<QString>();
    const QString refused = QStringLiteral("The keyring refused the secret.");
    const QString unreachable = QStringLiteral("The keyring could not be reached.");
    const QString stayedLocked = QStringLiteral("The keyring stayed locked.");
    QTest::newRow("first start") << int(Status::absent) << false << false << none << "new" << true << false
                                 << QString();
    // The write is tried and refused. With no legacy key, the new code will not last, so the note
    // gives the store's reason.
    QTest::newRow("first start, store refuses")
        << int(Status::absent) << false << true << none << "new" << true << false << refused;
    QTest::newRow("taken over") << int(Status::absent) << false << false << legacy << *legacy << true << false
                                << QString();
    // The key still holds the code, so it stays the same at the next start.
    QTest::newRow("taken over, store refuses")
        << int(Status::absent) << false << true << legacy << *legacy << true << true << QString();
    QTest::newRow("kept token wins") << int(Status::found) << false << false << legacy << "KEPT" << false << false
                                     << QString();
    QTest::newRow("locked, unlocked") << int(Status::locked) << false << false << legacy << "KEPT" << false << false
                                      << QString();
    // Declining the prompt keeps the stored code for the next start.
    QTest::newRow("locked, declined") << int(Status::locked) << true << false << none << "new" << false << false
                                      << stayedLocked;
    // The declined prompt falls back to the legacy token, and the key stays because the store took
    // nothing.
    QTest::newRow("locked, declined, key")
        << int(Status::locked) << true << false << legacy << *legacy << false << true << QString();
    QTest::newRow("lookup failed") << int(Status::failed) << false << false << legacy << *legacy << false << true
                                   << QString();
    // No stored token and no legacy key, so a fresh code is made and the unreachable store gives
    // the note.
    QTest::newRow("lookup failed, no key")
        << int(Status::failed) << false << false << none << "new" << false << false << unreachable;
}

void TestFetchPairing::token()
{
    QFETCH(int, stored);
    QFETCH(bool, declineUnlock);
    QFETCH(bool, refuseWrites);
    QFETCH(std::optional<QString>, legacy);
    QFETCH(QString, token);
    QFETCH(bool, written);
    QFETCH(bool, keyKept);
    QFETCH(QString, note);

    FetchRig rig;
    rig.credentials.status = Status(stored);
    rig.credentials.secret = QStringLiteral("KEPT");
    rig.credentials.declineUnlock = declineUnlock;
    rig.credentials.refuseWrites = refuseWrites;
    if (legacy)
        rig.settings.setText(QStringLiteral("fetchPairingToken"), *legacy);
    FetchService &service = rig.make();

    if (token == u"new")
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{64}$")).match(service.pairingTokenForCode()).hasMatch());
    else
        QCOMPARE(service.pairingTokenForCode(), token);
    QCOMPARE(rig.credentials.writes > 0, written);
    // The unlock prompt is shown only for a locked store.
    QCOMPARE(rig.credentials.unlocks > 0, stored == int(Status::locked));
    // A write the store accepted must hold exactly the code in use.
    if (written && !refuseWrites)
        QCOMPARE(rig.credentials.secret, service.pairingTokenForCode());
    QCOMPARE(rig.settings.contains(QStringLiteral("fetchPairingToken")), keyKept);
    if (note.isEmpty())
        QCOMPARE(service.error(), std::nullopt);
    else
        QCOMPARE(service.error().value_or(QString()),
                 QStringLiteral("The pairing code could not be kept and will change when Kesu starts again: ") + note);
    // Nothing listens on a first start, autostart or not.
    QVERIFY(!service.enabled());
    QVERIFY(service.sources().isEmpty());
    QCOMPARE(listeningSockets(), 0);

    // The token kept in the store survives the next start unchanged.
    if (written && !refuseWrites) {
        const QString first = service.pairingTokenForCode();
        rig.service.reset();
        QCOMPARE(rig.make().pairingTokenForCode(), first);
    }
}

void TestFetchPairing::resetAndCopy()
{
    FetchRig rig;
    FakePasteboard pasteboard;
    FetchService &service = rig.make();
    service.setPasteboard(&pasteboard);
    const QString old = service.pairingTokenForCode();
    // Copying puts the current code on the pasteboard. Reset then makes a different code, and
    // settle waits until the store holds it.
    service.copyPairingCode();
    QCOMPARE(pasteboard.text, old);
    service.resetPairing();
    QVERIFY(service.pairingTokenForCode() != old);
    QVERIFY(rig.settle());
    QCOMPARE(rig.credentials.secret, service.pairingTokenForCode());
}

// makeUnpaired builds the service without settling the code. Changing sources, disabling and
// receiving while off never touch the credential store.
void TestFetchPairing::keyringOnlyWhenNeeded()
{
    FetchRig rig;
    FakePasteboard pasteboard;
    rig.settings.setText(QStringLiteral("fetchPairingToken"), QStringLiteral("OLD"));
    rig.settings.setTexts(QStringLiteral("fetchSources"), {"chatgpt"});
    FetchService &service = rig.makeUnpaired();
    service.setPasteboard(&pasteboard);
    service.setSource(QStringLiteral("claude"), true);
    service.setEnabled(false);
    // A delivery while disabled is refused.
    QVERIFY(service.receive(chatDelivery({"switched off"})) == std::nullopt);
    QCoreApplication::processEvents();
    QCOMPARE(rig.credentials.reads.load(), 0);
    QCOMPARE(rig.credentials.writes.load(), 0);
    QVERIFY(!service.pairingKnown());
    QCOMPARE(rig.settings.text(QStringLiteral("fetchPairingToken")), std::optional<QString>("OLD"));

    // Asking for the code asks the store, once, and copies what it answers.
    service.copyPairingCode();
    service.copyPairingCode();
    QCOMPARE(pasteboard.writes, 0);
    QVERIFY(rig.settle());
    QCOMPARE(rig.credentials.reads.load(), 1);
    QCOMPARE(pasteboard.text, QStringLiteral("OLD"));
    QCOMPARE(pasteboard.writes, 2);
    QVERIFY(!rig.settings.contains(QStringLiteral("fetchPairingToken")));
    QCOMPARE(listeningSockets(), 0);
}

void TestFetchPairing::waitingForTheKeyring()
{
    // Waits for any socket left by an earlier slot to close, so the counts below start from zero.
    QTRY_COMPARE(listeningSockets(), 0);
    FetchRig rig;
    FakePasteboard pasteboard;
    rig.enableAll();
    rig.credentials.status = Status::locked;
    rig.credentials.secret = QStringLiteral("KEPT");
    // holdPrompt keeps the fake store at its unlock prompt until release() is called.
    rig.credentials.holdPrompt = true;
    // Built while the store waits on its unlock prompt: nothing here waits.
    FetchService &service = rig.makeUnpaired();
    service.setPasteboard(&pasteboard);
    QTRY_VERIFY(rig.credentials.held());
    QVERIFY(service.enabled());
    QVERIFY(!service.running());
    QCOMPARE(listeningSockets(), 0);
    // While the code is unknown, a request with an empty bearer token is answered 401.
    QCOMPARE(service.route({QStringLiteral("POST"), QStringLiteral("/fetch"), QStringLiteral("Bearer "), {}, "{}"}),
             std::pair(401, QStringLiteral("Pairing required")));

    // What needs the code waits for it, in the order asked.
    service.copyPairingCode();
    service.resetPairing();
    service.copyPairingCode();
    QCOMPARE(pasteboard.writes, 0);
    service.setEnabled(false);
    service.setEnabled(true);

    rig.credentials.release();
    QTRY_VERIFY(service.running());
    QVERIFY(rig.settle());
    QCOMPARE(rig.credentials.reads.load(), 1);
    QCOMPARE(listeningSockets(), 1);
    // Two copies went through, and the second came after the reset. So the pasteboard ends with
    // the new code, not "KEPT", and the store holds that same code.
    QCOMPARE(pasteboard.writes, 2);
    QCOMPARE(pasteboard.text, service.pairingTokenForCode());
    QVERIFY(service.pairingTokenForCode() != u"KEPT");
    QCOMPARE(rig.credentials.secret, service.pairingTokenForCode());
    QCOMPARE(service.error(), std::nullopt);
}

// With no stored code, a fresh one is written at start. The listener must not open until that
// write finishes, or the code in use could be one the store never kept.
void TestFetchPairing::newCodeListensOnceStored()
{
    QTRY_COMPARE(listeningSockets(), 0);
    FetchRig rig;
    rig.enableAll();
    rig.credentials.holdPrompt = true;
    FetchService &service = rig.makeUnpaired();
    QTRY_VERIFY(rig.credentials.held());
    QCOMPARE(rig.credentials.writes.load(), 1);
    QVERIFY(!service.pairingKnown());
    QVERIFY(!service.running());
    QCOMPARE(listeningSockets(), 0);

    rig.credentials.release();
    QTRY_VERIFY(service.running());
    QCOMPARE(rig.credentials.secret, service.pairingTokenForCode());
}

// Only without a legacy key is the code of this run lost at exit, so only then is a note shown.
void TestFetchPairing::silentKeyring_data()
{
    QTest::addColumn<std::optional<QString>>("legacy");
    QTest::addColumn<bool>("noted");
    QTest::newRow("no key") << std::optional<QString>() << true;
    // The key still holds a code that outlives this run.
    QTest::newRow("key") << std::optional<QString>(QStringLiteral("LEGACY")) << false;
}

void TestFetchPairing::silentKeyring()
{
    QFETCH(std::optional<QString>, legacy);
    QFETCH(bool, noted);

    QTRY_COMPARE(listeningSockets(), 0);
    FetchRig rig;
    rig.enableAll();
    if (legacy)
        rig.settings.setText(QStringLiteral("fetchPairingToken"), *legacy);
    // After the 50 ms keyringWait, the service stops waiting for the held lookup.
    rig.options.keyringWait = std::chrono::milliseconds(50);
    rig.credentials.status = Status::found;
    rig.credentials.secret = QStringLiteral("KEPT");
    rig.credentials.holdLookups = true;
    // The lookup is held, so the store's "KEPT" never arrives in time. The service goes on with
    // the legacy token or a fresh code.
    FetchService &service = rig.makeUnpaired();

    // Fetch goes on without the keyring, with a code of this run only.
    QTRY_VERIFY(service.running());
    QVERIFY(rig.credentials.held());
    const QString code = service.pairingTokenForCode();
    if (legacy)
        QCOMPARE(code, *legacy);
    else
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{64}$")).match(code).hasMatch());
    QCOMPARE(service.error(),
             noted ? std::optional<QString>(QStringLiteral("The pairing code could not be kept and will change when "
                                                           "Kesu starts again: The keyring did not answer."))
                   : std::nullopt);

    // A late answer changes no code given out, and the code of this run is
    // never stored over the one the keyring holds.
    rig.credentials.release();
    QTRY_VERIFY(!service.keyringBusy());
    QCOMPARE(service.pairingTokenForCode(), code);
    QCOMPARE(rig.credentials.writes.load(), 0);
    QCOMPARE(rig.credentials.secret, QStringLiteral("KEPT"));
    QCOMPARE(rig.settings.text(QStringLiteral("fetchPairingToken")), legacy);
}

// A store that cannot be reached leaves a note that lasts until a code is actually stored. Neither
// the listener starting nor a successful delivery clears it.
void TestFetchPairing::unkeptCodeIsSaid()
{
    const QString prefix =
        QStringLiteral("The pairing code could not be kept and will change when Kesu starts again: ");
    FetchRig rig;
    rig.enableAll();
    rig.credentials.status = Status::failed;
    FetchService &service = rig.make();
    QTRY_VERIFY(service.running());
    // The listener's ready report leaves the note in place.
    QCOMPARE(service.error().value_or(QString()), prefix + QStringLiteral("The keyring could not be reached."));
    // The code of this run works all the same.
    const QByteArray body =
        R"({"source":"chatgpt","url":"https://chatgpt.com/c/1","title":"t","messages":[{"role":"user","text":"hello"}]})";
    // POST to /fetch with the bearer token of this run. It is accepted as one fetched idea.
    const FetchHTTPRequest request{QStringLiteral("POST"),
                                   QStringLiteral("/fetch"),
                                   QStringLiteral("Bearer ") + service.pairingTokenForCode(),
                                   {},
                                   body};
    QCOMPARE(service.route(request), std::pair(200, QStringLiteral("Fetched 1")));
    // A save that succeeds clears failures, not the note.
    QCOMPARE(service.error().value_or(QString()), prefix + QStringLiteral("The keyring could not be reached."));

    // A reset the store refuses says so in its words; one it keeps ends the note.
    rig.credentials.refuseWrites = true;
    // A refused write replaces the note's reason with the store's own words.
    service.resetPairing();
    QVERIFY(rig.settle());
    QCOMPARE(service.error().value_or(QString()), prefix + QStringLiteral("The keyring refused the secret."));
    rig.credentials.refuseWrites = false;
    // Once the store keeps a reset code, there is nothing left to note, and the error clears.
    service.resetPairing();
    QVERIFY(rig.settle());
    QCOMPARE(service.error(), std::nullopt);
    QCOMPARE(rig.credentials.secret, service.pairingTokenForCode());
}

QTEST_GUILESS_MAIN(TestFetchPairing)
#include "test_fetchpairing.moc"
