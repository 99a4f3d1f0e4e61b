#pragma once

#include <QByteArray>
#include <QList>
#include <QtEndian>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <variant>

// A desktop's XSETTINGS manager, played by the test: it owns the screen's
// _XSETTINGS_S0 selection on a connection of its own and publishes settings
// as GNOME's and Xfce's daemons do.
namespace testsupport {

struct XSetting
{
    QByteArray name;
    // An integer, a string, or a colour (four 16-bit channels).
    std::variant<qint32, QByteArray, std::array<quint16, 4>> value;
};

// The bytes of the _XSETTINGS_SETTINGS property, in either byte order.
inline QByteArray encodeXSettings(const QList<XSetting> &settings, bool bigEndian = false)
{
    QByteArray out;
    const auto card = [&](quint32 v, int size) {
        uchar bytes[4];
        if (size == 2)
            bigEndian ? qToBigEndian<quint16>(quint16(v), bytes) : qToLittleEndian<quint16>(quint16(v), bytes);
        else
            bigEndian ? qToBigEndian<quint32>(v, bytes) : qToLittleEndian<quint32>(v, bytes);
        out.append(reinterpret_cast<const char *>(bytes), size);
    };
    const auto pad = [&] {
        while (out.size() % 4)
            out.append('\0');
    };
    out.append(char(bigEndian ? 1 : 0));
    out.append(3, '\0');
    card(7, 4); // serial
    card(quint32(settings.size()), 4);
    for (const XSetting &s : settings) {
        out.append(char(s.value.index()));
        out.append('\0');
        card(quint32(s.name.size()), 2);
        out.append(s.name);
        pad();
        card(3, 4); // last change
        if (const auto *number = std::get_if<qint32>(&s.value)) {
            card(quint32(*number), 4);
        } else if (const auto *text = std::get_if<QByteArray>(&s.value)) {
            card(quint32(text->size()), 4);
            out.append(*text);
            pad();
        } else {
            for (quint16 channel : std::get<std::array<quint16, 4>>(s.value))
                card(channel, 2);
        }
    }
    return out;
}

class XSettingsOwner
{
public:
    XSettingsOwner()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_root = screen->root;
        m_selection = atom("_XSETTINGS_S0");
        m_settings = atom("_XSETTINGS_SETTINGS");
        m_manager = atom("MANAGER");
    }
    ~XSettingsOwner()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }
    XSettingsOwner(const XSettingsOwner &) = delete;
    XSettingsOwner &operator=(const XSettingsOwner &) = delete;

    bool connected() const { return !xcb_connection_has_error(m_connection); }

    // Takes the selection with a new window, publishes the settings on it,
    // and announces itself on the root window; true once the server agrees.
    bool start(const QByteArray &settings)
    {
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, m_root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        publish(settings);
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

    void publish(const QByteArray &settings)
    {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, m_settings, m_settings, 8,
                            uint32_t(settings.size()), settings.constData());
        xcb_flush(m_connection);
    }

    // As a daemon that quits: its window goes, and the selection with it.
    void stop()
    {
        xcb_destroy_window(m_connection, m_window);
        xcb_flush(m_connection);
    }

private:
    xcb_atom_t atom(const char *name)
    {
        auto *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root = 0;
    xcb_window_t m_window = 0;
    xcb_atom_t m_selection = 0;
    xcb_atom_t m_settings = 0;
    xcb_atom_t m_manager = 0;
};

} // namespace testsupport
