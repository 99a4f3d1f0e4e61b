// What the Linux accessibility bridge puts on the accessibility bus, as a
// screen reader receives it: the state changes Qt's bridge does not pass on
// and the shared parts send themselves. Runs on an X server with a private
// session bus, whose accessibility bus the bridge and this test both join.
#include "testsupport/accessibilityevents.h"
#include "ui/widgets.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QVBoxLayout>
#include <QtTest>
#include <private/qspiaccessiblebridge_p.h>

using namespace kesu;
using namespace testsupport;

namespace {

// The state changes seen on the accessibility bus, as "name=value".
class StateSignals : public QObject
{
    Q_OBJECT

public:
    QStringList changes;

public Q_SLOTS:
    void heard(const QDBusMessage &message)
    {
        const QList<QVariant> args = message.arguments();
        if (args.size() >= 2)
            changes.append(args.at(0).toString() + QLatin1Char('=') + QString::number(args.at(1).toInt()));
    }
};

QSpiAccessibleBridge *bridge()
{
    QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration();
    return integration ? dynamic_cast<QSpiAccessibleBridge *>(integration->accessibility()) : nullptr;
}

} // namespace

class TestBridgeSignals : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void disclosureSendsBothStates_data();
    void disclosureSendsBothStates();

private:
    QDBusConnection m_bus{QString()};
};

void TestBridgeSignals::initTestCase()
{
    if (!QDBusConnection::sessionBus().isConnected())
        QSKIP("Needs a session bus (the test runs under dbus-run-session)");
    QVERIFY(bridge());
    // Asking for the accessibility bus starts it; the bridge joins it once it
    // is there (the test's environment turns the bridge on).
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                      QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusReply<QString> address = QDBusConnection::sessionBus().call(ask);
    QVERIFY2(address.isValid(), qPrintable(address.error().message()));
    QTRY_VERIFY_WITH_TIMEOUT(bridge()->dBusConnection().isConnected(), 10000);
    m_bus = QDBusConnection::connectToBus(address.value(), QStringLiteral("listener"));
    QVERIFY(m_bus.isConnected());
}

// A disclosure tells both of its states each time it changes: a reader that
// hears only "expanded" keeps the "collapsed" it read first, and reads a
// section that has just opened as collapsed.
void TestBridgeSignals::disclosureSendsBothStates_data()
{
    QTest::addColumn<bool>("startsOpen");
    QTest::newRow("starts closed") << false;
    QTest::newRow("starts open") << true;
}

void TestBridgeSignals::disclosureSendsBothStates()
{
    QFETCH(bool, startsOpen);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *button = new DisclosureButton(Qt::black, 12, &window);
    button->setText(QStringLiteral("Earlier fetches"));
    button->setOpen(startsOpen);
    layout->addWidget(button);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    AccessibleEventSpy active; // turns the bridge on

    StateSignals heard;
    QVERIFY(m_bus.connect(bridge()->dBusConnection().baseService(), QString(),
                          QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"), &heard,
                          SLOT(heard(QDBusMessage))));
    const auto expandedAndCollapsed = [&heard] {
        QStringList ours;
        for (const QString &change : std::as_const(heard.changes))
            if (change.startsWith(QLatin1String("expanded=")) || change.startsWith(QLatin1String("collapsed=")))
                ours.append(change);
        return ours;
    };
    const QStringList opened{QStringLiteral("expanded=1"), QStringLiteral("collapsed=0")};
    const QStringList closed{QStringLiteral("expanded=0"), QStringLiteral("collapsed=1")};

    button->click();
    QTRY_COMPARE(expandedAndCollapsed(), startsOpen ? closed : opened);
    button->click();
    QTRY_COMPARE(expandedAndCollapsed(), startsOpen ? closed + opened : opened + closed);
    m_bus.disconnect(bridge()->dBusConnection().baseService(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                     QStringLiteral("StateChanged"), &heard, SLOT(heard(QDBusMessage)));
}

QTEST_MAIN(TestBridgeSignals)
#include "test_bridgesignals_x11.moc"
