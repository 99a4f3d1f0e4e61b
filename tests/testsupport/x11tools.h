#pragma once

#include <QProcess>
#include <QStringList>
#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

// Driving a real X server the way a user would, for the X11 tests.
namespace testsupport {

// The environment to start the real program in, its data and settings in a
// scratch home. No session bus: a keyring lookup fails at once instead of
// waiting on an unlock prompt.
inline QProcessEnvironment scratchHomeEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/kesu-test-bus"));
    return env;
}

// Runs xdotool with the arguments; the test fails when it does.
inline void xdotool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 0);
}

// Runs xdotool and answers what it printed, trimmed; empty when it does not
// finish in time. For steps whose failure shows in a later check, and for
// programs (benchmarks) that have no test to fail.
inline QString runXdotool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(10000))
        return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// The process that owns the window with the keyboard focus; 0 for none.
inline qint64 activeWindowPid()
{
    return runXdotool({QStringLiteral("getactivewindow"), QStringLiteral("getwindowpid")}).toLongLong();
}

// The window the server sends key presses to; 0 for none.
inline quint64 inputFocusWindow()
{
    return runXdotool({QStringLiteral("getwindowfocus"), QStringLiteral("-f")}).toULongLong();
}

inline QString activeWindowName()
{
    return runXdotool({QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")});
}

// Another client holding a key combination, as a second program would.
class ForeignGrab
{
public:
    ForeignGrab(uint32_t keysym, uint16_t modifiers)
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(m_connection);
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, keysym);
        if (codes && codes[0] != XCB_NO_SYMBOL) {
            xcb_generic_error_t *error = xcb_request_check(
                m_connection, xcb_grab_key_checked(m_connection, 0, root, modifiers, codes[0], XCB_GRAB_MODE_ASYNC,
                                                   XCB_GRAB_MODE_ASYNC));
            m_held = !error;
            std::free(error);
        }
        std::free(codes);
        xcb_key_symbols_free(symbols);
    }
    ~ForeignGrab() { xcb_disconnect(m_connection); }
    ForeignGrab(const ForeignGrab &) = delete;
    ForeignGrab &operator=(const ForeignGrab &) = delete;

    bool held() const { return m_held; }

private:
    xcb_connection_t *m_connection;
    bool m_held = false;
};

} // namespace testsupport
