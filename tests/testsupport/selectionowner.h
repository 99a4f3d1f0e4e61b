#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <functional>

// A desktop service that announces itself by owning a selection on the
// screen (an XSETTINGS manager, a tray host), played by the test on a
// connection of its own.
namespace testsupport {

class SelectionOwner
{
public:
    explicit SelectionOwner(const char *selection)
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_selection = atom(selection);
        m_manager = atom("MANAGER");
    }
    ~SelectionOwner()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }
    SelectionOwner(const SelectionOwner &) = delete;
    SelectionOwner &operator=(const SelectionOwner &) = delete;

    bool connected() const { return !xcb_connection_has_error(m_connection); }

    // Takes the selection with a new window (`prepare` may set its
    // properties first) and announces itself on the root window; true once
    // the server agrees.
    bool start(const std::function<void()> &prepare = {})
    {
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, m_root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        if (prepare)
            prepare();
        xcb_set_selection_owner(m_connection, m_window, m_selection, XCB_CURRENT_TIME);
        auto *reply =
            xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr);
        const bool owns = reply && reply->owner == m_window;
        std::free(reply);
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = m_root;
        message.type = m_manager;
        message.data.data32[0] = XCB_CURRENT_TIME;
        message.data.data32[1] = m_selection;
        message.data.data32[2] = m_window;
        xcb_send_event(m_connection, 0, m_root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&message));
        xcb_flush(m_connection);
        return owns;
    }

    // As a daemon that quits: its window goes, and the selection with it.
    void stop()
    {
        xcb_destroy_window(m_connection, m_window);
        xcb_flush(m_connection);
    }

protected:
    xcb_connection_t *connection() const { return m_connection; }
    xcb_window_t window() const { return m_window; }

    xcb_atom_t atom(const char *name)
    {
        auto *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_root = 0;
    xcb_window_t m_window = 0;
    xcb_atom_t m_selection = 0;
    xcb_atom_t m_manager = 0;
};

// A tray host as a panel runs one: the owner of _NET_SYSTEM_TRAY_S0. It
// docks nothing, which is all a program asking whether there is a tray
// looks at.
class TrayHost : public SelectionOwner
{
public:
    TrayHost()
        : SelectionOwner("_NET_SYSTEM_TRAY_S0")
    {
    }
};

} // namespace testsupport
