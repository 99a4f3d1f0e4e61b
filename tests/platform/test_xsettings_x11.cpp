// Reduced motion from the X desktop: the XSETTINGS bytes, and the real
// reader following a manager that the test plays on the X server.
#include "platform/x11/x11motionpreference.h"
#include "platform/x11/xsettings.h"
#include "tasks/boardrules.h"
#include "testsupport/xsettingsowner.h"

#include <QSignalSpy>
#include <QTest>

using namespace kesu;
using testsupport::encodeXSettings;
using testsupport::XSetting;
using testsupport::XSettingsOwner;

// Data columns of a test can only hold registered metatypes, so this lets the rows below carry an
// optional integer, where an empty optional means no usable value was read.
Q_DECLARE_METATYPE(std::optional<qint32>)

namespace {

// The one setting every row looks up. The "a longer name that starts the same" row also builds its
// near-miss name from it.
const QByteArray animations = "Gtk/EnableAnimations";

// Puts a string setting ahead of the wanted integer, so the reader has to skip a value of another
// type before it reaches the one it wants.
QByteArray animationsSetTo(qint32 value)
{
    return encodeXSettings({{"Net/ThemeName", QByteArray("Adwaita")}, {animations, value}});
}

} // namespace

class TestXSettingsX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsTheIntegerSetting_data();
    void readsTheIntegerSetting();
    void followsTheDesktopsManager();
    void readsAManagerThatRunsAlready();
    void withoutADisplayMotionStaysOn();
};

// Each row is the raw bytes of a settings blob and what xsettingsInteger should make of them for
// the animations name.
void TestXSettingsX11::readsTheIntegerSetting_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<std::optional<qint32>>("value");
    // String, integer and colour (four 16-bit parts) settings come before the wanted one, and one
    // more integer comes after it. Reading it needs the right skip for every type, and must stop
    // at the match.
    const QList<XSetting> desktop = {
        {"Net/ThemeName", QByteArray("Adwaita")},
        {"Gtk/CursorThemeSize", 24},
        {"Gtk/ColorScheme", std::array<quint16, 4>{1, 2, 3, 4}},
        {animations, 0},
        {"Xft/DPI", 98304},
    };
    QTest::newRow("after strings and colours, little end first") << encodeXSettings(desktop) << std::optional(0);
    // The same settings with the second argument set, which gives the big-end-first layout named
    // in the row, so both byte orders must decode to 0.
    QTest::newRow("after strings and colours, big end first") << encodeXSettings(desktop, true) << std::optional(0);
    QTest::newRow("animations on") << animationsSetTo(1) << std::optional(1);
    QTest::newRow("not published") << encodeXSettings({{"Net/ThemeName", QByteArray("Adwaita")}})
                                   << std::optional<qint32>();
    // The name matches but the type does not. A string "0" is not turned into an integer.
    QTest::newRow("published as a string")
        << encodeXSettings({{animations, QByteArray("0")}}) << std::optional<qint32>();
    // Names must match in full. "Gtk/EnableAnimationsFast" holding 0 gives no value for
    // "Gtk/EnableAnimations".
    QTest::newRow("a longer name that starts the same")
        << encodeXSettings({{animations + "Fast", 0}}) << std::optional<qint32>();
    // Dropping the last two bytes leaves the value short, and a short value gives nothing rather
    // than a partial read.
    QTest::newRow("cut inside the value") << animationsSetTo(0).chopped(2) << std::optional<qint32>();
    QByteArray tooMany = animationsSetTo(0);
    tooMany[8] = 9; // settings promised but not there, after the one wanted
    // The wanted setting is read before the reader runs out of data, so the false count does not
    // stop it from answering 0.
    QTest::newRow("more settings promised than given") << tooMany << std::optional(0);
    QByteArray order = animationsSetTo(0);
    // The first byte gets a value that is not an accepted byte order, so nothing after it is
    // trusted.
    order[0] = 2;
    QTest::newRow("unknown byte order") << order << std::optional<qint32>();
    QTest::newRow("empty") << QByteArray() << std::optional<qint32>();
}

void TestXSettingsX11::readsTheIntegerSetting()
{
    QFETCH(QByteArray, bytes);
    QFETCH(std::optional<qint32>, value);
    QCOMPARE(xsettingsInteger(bytes, animations), value);
}

void TestXSettingsX11::followsTheDesktopsManager()
{
    // Plays the settings manager on the test's X server, and starts out connected but not yet
    // owning anything.
    XSettingsOwner daemon;
    QVERIFY(daemon.connected());
    X11MotionPreference motion;
    QSignalSpy changes(&motion, &MotionPreference::reduceMotionChanged);
    // From here on the free-standing reduceMotion() follows this object, which the checks against
    // reduceMotion() below rely on.
    followReduceMotion(motion);
    // No manager on this server yet: animations stay on.
    QVERIFY(!motion.reduceMotion());

    // The daemon starts with animations switched off in its settings.
    QVERIFY(daemon.start(animationsSetTo(0)));
    // The change reaches the object through X events, so the check polls rather than reads once.
    QTRY_VERIFY(motion.reduceMotion());
    QVERIFY(reduceMotion());

    daemon.publish(animationsSetTo(1));
    QTRY_VERIFY(!motion.reduceMotion());
    QVERIFY(!reduceMotion());
    daemon.publish(animationsSetTo(0));
    QTRY_VERIFY(motion.reduceMotion());
    // The value withdrawn: nothing asks for less motion.
    daemon.publish(encodeXSettings({{"Net/ThemeName", QByteArray("Adwaita")}}));
    // With no animations setting published, the preference goes back to off rather than keeping
    // the last value.
    QTRY_VERIFY(!motion.reduceMotion());
    daemon.publish(animationsSetTo(0));
    QTRY_VERIFY(motion.reduceMotion());

    // The daemon quits, and a new one takes over.
    daemon.stop();
    // The manager leaving is a change in itself: motion goes back on until another manager
    // appears.
    QTRY_VERIFY(!motion.reduceMotion());
    XSettingsOwner successor;
    QVERIFY(successor.start(animationsSetTo(0)));
    QTRY_VERIFY(motion.reduceMotion());
    QVERIFY(reduceMotion());

    // Once per change, in order.
    QList<bool> seen;
    // Each signal carries the new value as its only argument.
    for (const QList<QVariant> &change : std::as_const(changes))
        seen.append(change.at(0).toBool());
    // Seven changes in order: start with 0 gives true, 1 gives false, 0 gives true, withdrawn
    // gives false, 0 gives true, stop gives false, and the successor's 0 gives true.
    QCOMPARE(seen, (QList<bool>{true, false, true, false, true, false, true}));
    // Turns the free-standing flag off again, so later tests start with motion on.
    setReduceMotion(false);
}

void TestXSettingsX11::readsAManagerThatRunsAlready()
{
    XSettingsOwner daemon;
    QVERIFY(daemon.start(animationsSetTo(0)));
    // Read while it is made, before any event arrives.
    X11MotionPreference motion;
    // Checked at once with no event loop run, so the constructor itself must read a manager that
    // is already running.
    QVERIFY(motion.reduceMotion());
}

void TestXSettingsX11::withoutADisplayMotionStaysOn()
{
    // A display that cannot be reached leaves motion on and does not fail.
    X11MotionPreference motion(":4711");
    QVERIFY(!motion.reduceMotion());
}

QTEST_GUILESS_MAIN(TestXSettingsX11)
#include "test_xsettings_x11.moc"
