#include "platform/credentialworker.h"
#include "platform/secret/secretcredentialstore.h"
#include "platform/threadgate.h"
#include "testsupport/keyringdaemon.h"

#include <QTest>

#include <libsecret/secret.h>

#include <optional>

using namespace kesu;
using Status = CredentialStore::Status;

// The real Secret Service. Run on a private bus with an unlocked keyring
// (tests/run-with-keyring.sh), there once more on an X display for its
// unlock prompt, and once with no bus at all.
class TestSecretCredentialStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void keepsOneSecret();
    void lockedIsNoAbsence();
    void restartedLockedIsNoAbsence();
    void unlockThroughPrompt_data();
    void unlockThroughPrompt();
    void keyringGoneDuringThePrompt();
    void workersStopOnlyTheirOwnCalls();
    void noServiceIsNoAbsence();

private:
    static bool onPrivateBus() { return !qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").contains(u"nonexistent"); }
    static bool withDisplay() { return !qEnvironmentVariable("DISPLAY").isEmpty(); }
    static bool runsHere();
    // As the program starts anew: libsecret forgets the daemon it spoke to.
    static void newProcess() { secret_service_disconnect(); }
    std::stop_token m_stop;
};

bool TestSecretCredentialStore::runsHere()
{
    const QByteArrayView test(QTest::currentTestFunction());
    if (test == "noServiceIsNoAbsence")
        return !onPrivateBus();
    if (test == "unlockThroughPrompt" || test == "keyringGoneDuringThePrompt")
        return onPrivateBus() && withDisplay();
    return onPrivateBus() && !withDisplay();
}

void TestSecretCredentialStore::init()
{
    if (!runsHere())
        QSKIP("runs in another of this test's settings");
}

// Each test leaves the keyring open, as the user's session has it.
void TestSecretCredentialStore::cleanup()
{
    if (runsHere() && onPrivateBus()) {
        QVERIFY(testsupport::restartKeyringUnlocked());
        newProcess();
    }
}

void TestSecretCredentialStore::keepsOneSecret()
{
    SecretCredentialStore store;
    QCOMPARE(store.read(m_stop).status, Status::absent);
    QString description;
    QVERIFY2(store.write(QStringLiteral("first"), &description, m_stop), qPrintable(description));
    QVERIFY(store.write(QStringLiteral("second ä"), &description, m_stop));
    const auto lookup = store.read(m_stop);
    QCOMPARE(lookup.status, Status::found);
    QCOMPARE(lookup.secret, QStringLiteral("second ä"));
    // A new store object (as at the next start) finds the same.
    QCOMPARE(SecretCredentialStore().read(m_stop).secret, QStringLiteral("second ä"));
}

void TestSecretCredentialStore::lockedIsNoAbsence()
{
    SecretCredentialStore store;
    QString description;
    QVERIFY2(store.write(QStringLiteral("kept"), &description, m_stop), qPrintable(description));
    GError *error = nullptr;
    SecretService *service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    QVERIFY(service && !error);
    SecretCollection *keyring =
        secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    QVERIFY(keyring && !error);
    GList *objects = g_list_append(nullptr, keyring);
    secret_service_lock_sync(service, objects, nullptr, nullptr, &error);
    g_list_free(objects);
    g_object_unref(keyring);
    g_object_unref(service);
    QVERIFY(!error);

    QCOMPARE(store.read(m_stop).status, Status::locked);
    // No display for the unlock prompt: the keyring stays locked, and the
    // token in it is not taken for missing.
    const auto lookup = store.unlock(m_stop);
    QVERIFY2(lookup.status == Status::locked || lookup.status == Status::failed, qPrintable(lookup.description));
    QVERIFY(!lookup.description.isEmpty());
}

// A keyring loaded locked from its file, as after logging in without it
// being unlocked: the item's schema is not known until it is opened.
void TestSecretCredentialStore::restartedLockedIsNoAbsence()
{
    SecretCredentialStore store;
    QString description;
    QVERIFY2(store.write(QStringLiteral("kept"), &description, m_stop), qPrintable(description));
    QVERIFY(testsupport::restartKeyringLocked());
    newProcess();
    QCOMPARE(store.read(m_stop).status, Status::locked);
    QCOMPARE(store.read(m_stop).status, Status::locked);
}

void TestSecretCredentialStore::unlockThroughPrompt_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("answer"); // Status
    QTest::newRow("unlocked") << testsupport::keyringPassword << "Return" << int(Status::found);
    QTest::newRow("declined") << QString() << "Escape" << int(Status::locked);
}

void TestSecretCredentialStore::unlockThroughPrompt()
{
    QFETCH(QString, typed);
    QFETCH(QString, key);
    QFETCH(int, answer);

    SecretCredentialStore store;
    QString description;
    QVERIFY2(store.write(QStringLiteral("kept"), &description, m_stop), qPrintable(description));
    QVERIFY(testsupport::restartKeyringLocked());
    newProcess();
    QCOMPARE(store.read(m_stop).status, Status::locked);

    CredentialWorker worker(store, ThreadGate::create(this));
    std::optional<CredentialStore::Lookup> opened;
    worker.unlock([&](const CredentialStore::Lookup &lookup) { opened = lookup; });
    QVERIFY(testsupport::answerUnlockPrompt(typed, key));
    QTRY_VERIFY_WITH_TIMEOUT(opened, 20000);
    QCOMPARE(int(opened->status), answer);
    if (opened->status == Status::found)
        QCOMPARE(opened->secret, QStringLiteral("kept"));
    QCOMPARE(int(store.read(m_stop).status), answer);
}

// The keyring ends while its unlock prompt waits: the wait ends with a
// failure, as for a keyring that does not answer, instead of lasting for
// the rest of the run.
void TestSecretCredentialStore::keyringGoneDuringThePrompt()
{
    SecretCredentialStore store;
    QString description;
    QVERIFY2(store.write(QStringLiteral("kept"), &description, m_stop), qPrintable(description));
    QVERIFY(testsupport::restartKeyringLocked());
    newProcess();
    QCOMPARE(store.read(m_stop).status, Status::locked);

    CredentialWorker worker(store, ThreadGate::create(this));
    std::optional<CredentialStore::Lookup> opened;
    worker.unlock([&](const CredentialStore::Lookup &lookup) { opened = lookup; });
    QVERIFY(QTest::qWaitFor(
        [] {
            return !testsupport::runXdotool({"search", "--onlyvisible", "--class", "gcr-prompter"}).isEmpty();
        },
        20000));
    const pid_t daemon = testsupport::keyringDaemonPid();
    QVERIFY(daemon > 0);
    QCOMPARE(::kill(daemon, SIGKILL), 0);
    QTRY_VERIFY_WITH_TIMEOUT(opened, 20000);
    QCOMPARE(opened->status, Status::failed);
    QVERIFY(!opened->description.isEmpty());
    // For the next test, as the session would start it again.
    if (testsupport::keyringDaemonPid() <= 0)
        QVERIFY(testsupport::startKeyringUnlocked());
    QTRY_VERIFY_WITH_TIMEOUT(testsupport::keyringDaemonPid() > 0, 10000);
}

// A worker gone at shutdown leaves the store working for the next one.
void TestSecretCredentialStore::workersStopOnlyTheirOwnCalls()
{
    SecretCredentialStore store;
    QString description;
    QVERIFY2(store.write(QStringLiteral("kept"), &description, m_stop), qPrintable(description));
    std::optional<CredentialStore::Lookup> first;
    {
        CredentialWorker worker(store, ThreadGate::create(this));
        worker.read([&](const CredentialStore::Lookup &lookup) { first = lookup; });
    }
    CredentialWorker worker(store, ThreadGate::create(this));
    std::optional<CredentialStore::Lookup> second;
    worker.read([&](const CredentialStore::Lookup &lookup) { second = lookup; });
    QTRY_VERIFY(second);
    QCOMPARE(second->status, Status::found);
    QCOMPARE(second->secret, QStringLiteral("kept"));
}

void TestSecretCredentialStore::noServiceIsNoAbsence()
{
    SecretCredentialStore store;
    const auto lookup = store.read(m_stop);
    QCOMPARE(lookup.status, Status::failed);
    QVERIFY(!lookup.description.isEmpty());
    QString description;
    QVERIFY(!store.write(QStringLiteral("x"), &description, m_stop));
    QVERIFY(!description.isEmpty());
}

QTEST_GUILESS_MAIN(TestSecretCredentialStore)
#include "test_secretcredentialstore.moc"
