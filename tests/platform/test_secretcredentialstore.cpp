#include "platform/secretcredentialstore.h"

#include <QTest>

#include <libsecret/secret.h>

using namespace kesu;
using Status = CredentialStore::Status;

// The real Secret Service. Run on a private bus with an unlocked keyring
// (tests/run-with-keyring.sh), and once with no bus at all.
class TestSecretCredentialStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepsOneSecret();
    void lockedIsNoAbsence();
    void noServiceIsNoAbsence();
};

void TestSecretCredentialStore::keepsOneSecret()
{
    if (qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").contains(u"nonexistent"))
        QSKIP("runs on the private bus only");
    SecretCredentialStore store;
    QCOMPARE(store.read().status, Status::absent);
    QString description;
    QVERIFY2(store.write(QStringLiteral("first"), &description), qPrintable(description));
    QVERIFY(store.write(QStringLiteral("second ä"), &description));
    const auto lookup = store.read();
    QCOMPARE(lookup.status, Status::found);
    QCOMPARE(lookup.secret, QStringLiteral("second ä"));
    // A new store object (as at the next start) finds the same.
    QCOMPARE(SecretCredentialStore().read().secret, QStringLiteral("second ä"));
}

void TestSecretCredentialStore::lockedIsNoAbsence()
{
    if (qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").contains(u"nonexistent"))
        QSKIP("runs on the private bus only");
    SecretCredentialStore store;
    QString description;
    QVERIFY2(store.write(QStringLiteral("kept"), &description), qPrintable(description));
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

    // No display for the unlock prompt: the keyring stays locked, and the
    // token in it is not taken for missing.
    const auto lookup = store.read();
    QCOMPARE(lookup.status, Status::failed);
    QVERIFY(!lookup.description.isEmpty());
}

void TestSecretCredentialStore::noServiceIsNoAbsence()
{
    if (!qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").contains(u"nonexistent"))
        QSKIP("runs without a bus only");
    SecretCredentialStore store;
    const auto lookup = store.read();
    QCOMPARE(lookup.status, Status::failed);
    QVERIFY(!lookup.description.isEmpty());
    QString description;
    QVERIFY(!store.write(QStringLiteral("x"), &description));
    QVERIFY(!description.isEmpty());
}

QTEST_GUILESS_MAIN(TestSecretCredentialStore)
#include "test_secretcredentialstore.moc"
