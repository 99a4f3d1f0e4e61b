#include "platform/secretcredentialstore.h"

#include <QTest>

using namespace kesu;
using Status = CredentialStore::Status;

// The real Secret Service. Run on a private bus with an unlocked keyring
// (tests/run-with-keyring.sh), and once with no bus at all.
class TestSecretCredentialStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepsOneSecret();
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
