#pragma once

#include "testsupport/x11tools.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

// Input sent to the application through the X server, and the moments a
// test waits for instead of for time: the application has taken the input
// in, a key has repeated, a window is gone. On the application's own X
// connection, so for tests on the xcb platform only.
namespace testsupport {

// Waits until the application has taken in every event the input of an
// xdotool that has exited caused. xdotool syncs with the server as it closes,
// so its input is done by then; a marker the application then sends itself
// arrives behind every event that input made for it, and Qt handles X events
// in order. Once the marker is in, one more turn of the loop delivers the
// window-system events Qt queued on the way. False when the marker never came.
// What the window manager does in answer is not covered: wait for its result.
inline bool inputTakenIn()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return false;
    xcb_connection_t *connection = x11->connection();
    // One unmapped window of the application's own to address the marker to:
    // an event sent with no mask goes to the window's maker, and only to it.
    static xcb_window_t window = 0;
    static xcb_atom_t marker = XCB_NONE;
    static quint32 count = 0;
    if (!window) {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const char name[] = "KESU_TEST_INPUT_MARKER";
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
        if (reply)
            marker = reply->atom;
        std::free(reply);
    }
    if (marker == XCB_NONE)
        return false;

    struct Watch : QAbstractNativeEventFilter
    {
        xcb_window_t window;
        xcb_atom_t marker;
        quint32 number;
        bool seen = false;
        bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
        {
            if (type != "xcb_generic_event_t")
                return false;
            const auto *event = static_cast<const xcb_generic_event_t *>(message);
            if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
                return false;
            const auto *sent = static_cast<const xcb_client_message_event_t *>(message);
            if (sent->window != window || sent->type != marker)
                return false;
            seen = seen || sent->data.data32[0] == number;
            return true;
        }
    } watch;
    watch.window = window;
    watch.marker = marker;
    watch.number = ++count;
    QCoreApplication::instance()->installNativeEventFilter(&watch);

    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = marker;
    event.data.data32[0] = watch.number;
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    xcb_flush(connection);
    const bool seen = QTest::qWaitFor([&watch] { return watch.seen; }, 10000);
    QCoreApplication::instance()->removeNativeEventFilter(&watch);
    QCoreApplication::processEvents();
    return seen;
}

// Runs xdotool and waits until the application has taken in what it sent;
// the test fails when either does not happen.
inline void xdotoolTakenIn(const QStringList &args)
{
    xdotool(args);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(inputTakenIn(), "the application never saw the end of xdotool's input");
}

// Whether the server still has the window: a killed client's windows go
// once the server has noticed the closed connection.
inline bool windowExists(quint32 window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11->connection();
    xcb_generic_error_t *error = nullptr;
    std::free(xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), &error));
    const bool exists = !error;
    std::free(error);
    return exists;
}

// Counts the key presses the server sends the application while it lives,
// so a test that holds a key can wait for the server's repeat instead of
// for its delay.
class KeyPressWatch : public QAbstractNativeEventFilter
{
public:
    KeyPressWatch() { QCoreApplication::instance()->installNativeEventFilter(this); }
    ~KeyPressWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    KeyPressWatch(const KeyPressWatch &) = delete;
    KeyPressWatch &operator=(const KeyPressWatch &) = delete;

    // True once some key has come down again `times` times after its first
    // press: the server repeats a held key as further presses.
    bool repeated(int times = 1) const { return m_most > times; }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
            const auto code = static_cast<const xcb_key_press_event_t *>(message)->detail;
            m_most = std::max(m_most, ++m_presses[code]);
        }
        return false;
    }

private:
    int m_presses[256] = {};
    int m_most = 0;
};

} // namespace testsupport
