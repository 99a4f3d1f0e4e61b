#pragma once

#include "platform/motionpreference.h"

#include <QtGlobal>

struct xcb_connection_t;
class QSocketNotifier;

namespace kesu {

// Reduced motion as the X desktop publishes it: the XSETTINGS value
// Gtk/EnableAnimations (0 asks for reduced motion). GNOME's gsd-xsettings
// publishes it while its shell runs, MATE's daemon from its own switch, and
// Xfce's xfsettingsd only once the value is set in its "xsettings" channel.
// Follows the value and the settings manager on a connection of its own,
// so it works whatever Qt draws with. No display, no manager or no value:
// motion stays on.
class X11MotionPreference : public MotionPreference
{
    Q_OBJECT

public:
    // Connects to $DISPLAY, or to the given display name.
    explicit X11MotionPreference(const QByteArray &display = {}, QObject *parent = nullptr);
    ~X11MotionPreference() override;

    bool reduceMotion() const override { return m_reduce; }

private:
    void readEvents();
    void findManager();
    void readSettings();
    quint32 atom(const char *name) const;

    xcb_connection_t *m_connection = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    quint32 m_root = 0;
    quint32 m_selection = 0;
    quint32 m_settings = 0;
    quint32 m_manager = 0;
    quint32 m_owner = 0;
    bool m_reduce = false;
};

} // namespace kesu
