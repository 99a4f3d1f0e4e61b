#include "app/singleinstance.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kesu;

class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void laterStartAsksTheFirstToComeForward();
};

void TestSingleInstance::laterStartAsksTheFirstToComeForward()
{
    QTemporaryDir home;
    const QString folder = home.path() + QStringLiteral("/Solvane");
    SingleInstance first(folder);
    QVERIFY(first.acquire());
    QSignalSpy asked(&first, &SingleInstance::activationRequested);

    SingleInstance second(folder);
    QVERIFY(!second.acquire());
    QTRY_COMPARE(asked.count(), 1);

    // Another journal is another Kesu.
    SingleInstance elsewhere(home.path() + QStringLiteral("/Other"));
    QVERIFY(elsewhere.acquire());
    QCOMPARE(asked.count(), 1);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_singleinstance.moc"
