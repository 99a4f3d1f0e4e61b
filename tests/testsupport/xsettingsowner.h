#pragma once

#include "testsupport/selectionowner.h"

#include <QByteArray>
#include <QList>
#include <QtEndian>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <variant>

// A desktop's XSETTINGS manager, played by the test: it owns the screen's
// _XSETTINGS_S0 selection and publishes settings as GNOME's and Xfce's
// daemons do.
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

class XSettingsOwner : public SelectionOwner
{
public:
    XSettingsOwner()
        : SelectionOwner("_XSETTINGS_S0")
        , m_settings(atom("_XSETTINGS_SETTINGS"))
    {
    }

    // Takes the selection with the settings already published on its window.
    bool start(const QByteArray &settings)
    {
        return SelectionOwner::start([&] { publish(settings); });
    }

    void publish(const QByteArray &settings)
    {
        xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, window(), m_settings, m_settings, 8,
                            uint32_t(settings.size()), settings.constData());
        xcb_flush(connection());
    }

private:
    xcb_atom_t m_settings;
};

} // namespace testsupport
