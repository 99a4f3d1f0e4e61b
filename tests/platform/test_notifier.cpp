/*
 * Checks that a task board request posted on the shared default Notifier reaches a listener of the
 * posted signal under its name and comes back unchanged through taskBoardRequest(). A data-driven
 * test checks that taskBoardRequest() gives nothing for objects that are not a TaskBoardRequest.
 */
#include "platform/notifier.h"
#include "tasks/taskboardrequest.h"

#include <QSignalSpy>
#include <QTest>

using namespace kesu;

class TestNotifier : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void requestReachesTheListener();
    void otherObjectsAreNoRequest_data();
    void otherObjectsAreNoRequest();
};

void TestNotifier::requestReachesTheListener()
{
    QCOMPARE(openTaskBoard, QStringLiteral("KesuOpenTaskBoard"));
    Notifier &center = Notifier::defaultCenter();
    // defaultCenter() returns the same object on each call, so poster and listener meet on one
    // instance.
    QCOMPARE(&center, &Notifier::defaultCenter());

    std::optional<TaskBoardRequest> heard;
    QString name;
    const auto connection = QObject::connect(&center, &Notifier::posted, [&](const QString &n, const QVariant &object) {
        name = n;
        heard = taskBoardRequest(object);
    });
    const TaskBoardRequest request{QUuid::createUuid(), QUuid::createUuid()};
    center.post(openTaskBoard, QVariant::fromValue(request));
    // Disconnecting before the checks means no later post to this process-wide object can call the
    // lambda, which holds references to these locals.
    QObject::disconnect(connection);
    QCOMPARE(name, openTaskBoard);
    QVERIFY(heard);
    QCOMPARE(*heard, request);

    // Both ids may be left out.
    QCOMPARE(taskBoardRequest(QVariant::fromValue(TaskBoardRequest{})), TaskBoardRequest{});
}

void TestNotifier::otherObjectsAreNoRequest_data()
{
    QTest::addColumn<QVariant>("object");
    const QUuid id = QUuid::createUuid();
    QTest::newRow("nothing") << QVariant();
    QTest::newRow("a project id alone") << QVariant::fromValue(id);
    QTest::newRow("id text") << QVariant(id.toString());
    // A map holding a projectID entry still yields no request; only a TaskBoardRequest value does.
    QTest::newRow("a map with the same keys")
        << QVariant(QVariantMap{{QStringLiteral("projectID"), QVariant::fromValue(id)}});
    QTest::newRow("a number") << QVariant(4);
}

void TestNotifier::otherObjectsAreNoRequest()
{
    QFETCH(QVariant, object);
    QVERIFY(!taskBoardRequest(object));
}

QTEST_GUILESS_MAIN(TestNotifier)
#include "test_notifier.moc"
