/*
 * Finds the window the window manager reports as active, with its process id when the window
 * publishes one, and asks the manager to activate a given window. Both go through the root window
 * found once in the constructor. With no usable connection or no screen, the root stays 0 and both
 * methods do nothing.
 */
#include "platform/x11/x11activewindow.h"

#include "platform/x11/xcbreply.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstring>
#include <memory>

namespace kesu {

namespace {

using xcb::Reply;

xcb_connection_t *qtConnection()
{
    if (auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        return x11->connection();
    return nullptr;
}

// Reads the first 32-bit item of a property; a missing property, another format or fewer than 4
// bytes of value gives nullopt.
std::optional<uint32_t> cardinalProperty(xcb_connection_t *c, uint32_t window, uint32_t property, uint32_t type)
{
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    uint32_t value = 0;
    std::memcpy(&value, xcb_get_property_value(reply.get()), sizeof value);
    return value;
}

} // namespace

X11ActiveWindowTracker::X11ActiveWindowTracker()
    : X11ActiveWindowTracker(qtConnection())
{
}

X11ActiveWindowTracker::X11ActiveWindowTracker(xcb_connection_t *connection)
    : m_connection(connection)
{
    if (m_connection && !xcb_connection_has_error(m_connection)) {
        const auto it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        // Only the first screen's root is kept.
        if (it.rem)
            m_root = it.data->root;
    }
}

uint32_t X11ActiveWindowTracker::atom(const char *name) const
{
    return xcb::internAtom(m_connection, name);
}

std::optional<ActiveWindow> X11ActiveWindowTracker::frontmost() const
{
    if (!m_root)
        return std::nullopt;
    const auto window = cardinalProperty(m_connection, m_root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    if (!window || *window == XCB_WINDOW_NONE)
        return std::nullopt;
    ActiveWindow active;
    active.window = *window;
    // The pid is optional: a window without _NET_WM_PID still counts as active, with pid left at
    // ActiveWindow's default.
    if (const auto pid = cardinalProperty(m_connection, *window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL))
        active.pid = qint64(*pid);
    return active;
}

void X11ActiveWindowTracker::activate(const ActiveWindow &window)
{
    if (!m_root || window.window == XCB_WINDOW_NONE)
        return;
    // A window that has closed since answers with an error: nothing to give back.
    Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, window.window), nullptr));
    if (!attributes)
        return;

    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window.window;
    message.type = atom("_NET_ACTIVE_WINDOW");
    message.data.data32[0] = 2; // source: a pager, so the window manager does not second-guess it
    message.data.data32[1] = XCB_CURRENT_TIME;
    // Sent to the root, where the window manager listens, with both substructure masks; the flush
    // sends it now instead of with the connection's next request.
    xcb_send_event(m_connection, 0, m_root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(m_connection);
}

} // namespace kesu
