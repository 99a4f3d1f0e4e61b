/*
 * Tracks the XSETTINGS manager of one screen on a private X connection and reports reduced motion
 * from its settings. The constructor finds the root and atoms, watches the root for manager
 * announcements and reads the socket through a notifier. readEvents calls findManager when the
 * owner appears or is destroyed, and readSettings when its settings property changes. readSettings
 * emits only when the value flips.
 */
#include "platform/x11/x11motionpreference.h"

#include "platform/x11/xcbreply.h"
#include "platform/x11/xsettings.h"

#include <QByteArray>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <limits>

namespace kesu {

namespace {

using xcb::Reply;

const QByteArrayView enableAnimations = "Gtk/EnableAnimations";

} // namespace

X11MotionPreference::X11MotionPreference(const QByteArray &display, QObject *parent)
    : MotionPreference(parent)
{
    int screenNumber = 0;
    // An empty name passes null, letting xcb use $DISPLAY; screenNumber receives the display's
    // default screen.
    m_connection = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber);
    // On failure the connection is kept for the destructor to disconnect, no notifier is made and
    // m_reduce stays false.
    if (xcb_connection_has_error(m_connection))
        return;
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return;
    m_root = screens.data->root;
    // The selection is per screen, e.g. screen 0 uses _XSETTINGS_S0.
    m_selection = atom(QByteArray("_XSETTINGS_S" + QByteArray::number(screenNumber)).constData());
    m_settings = atom("_XSETTINGS_SETTINGS");
    m_manager = atom("MANAGER");

    // A manager that starts later announces itself on the root window.
    const uint32_t rootEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &rootEvents);
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11MotionPreference::readEvents);
    // findManager picks up a manager already running; readEvents then drains events queued before
    // the notifier could fire.
    findManager();
    readEvents();
}

X11MotionPreference::~X11MotionPreference()
{
    delete m_notifier;
    if (m_connection)
        xcb_disconnect(m_connection);
}

quint32 X11MotionPreference::atom(const char *name) const
{
    return xcb::internAtom(m_connection, name);
}

void X11MotionPreference::readEvents()
{
    // Replies read on the way may queue more events: take them all here.
    while (xcb_generic_event_t *raw = xcb_poll_for_event(m_connection)) {
        Reply<xcb_generic_event_t> event(raw);
        // Masking with 0x7f drops the sent-event bit, so the manager's announcement, which arrives
        // as a sent event, is recognised.
        switch (event->response_type & 0x7f) {
        case XCB_CLIENT_MESSAGE: {
            const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(raw);
            // data32[1] names the acquired selection; only this screen's XSETTINGS selection
            // counts.
            if (message->type == m_manager && message->format == 32 && message->data.data32[1] == m_selection)
                findManager();
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(raw);
            if (change->window == m_owner && change->atom == m_settings)
                readSettings();
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto *gone = reinterpret_cast<const xcb_destroy_notify_event_t *>(raw);
            // Losing the owner window means the manager went away; findManager then finds none or
            // a successor.
            if (gone->window == m_owner)
                findManager();
            break;
        }
        default:
            break;
        }
    }
    // A broken connection would leave the socket readable forever; disabling the notifier stops
    // the repeated calls.
    if (xcb_connection_has_error(m_connection))
        m_notifier->setEnabled(false);
}

void X11MotionPreference::findManager()
{
    Reply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr));
    // An owner of 0 means no manager; readSettings then finds no value and motion stays on.
    m_owner = reply ? reply->owner : 0;
    if (m_owner) {
        // A manager gone before this reaches the server is no manager.
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        Reply<xcb_generic_error_t> error(xcb_request_check(
            m_connection, xcb_change_window_attributes_checked(m_connection, m_owner, XCB_CW_EVENT_MASK, &events)));
        if (error)
            m_owner = 0;
    }
    readSettings();
}

void X11MotionPreference::readSettings()
{
    std::optional<qint32> enabled;
    if (m_owner) {
        // The length is counted in 4-byte units, so max()/4 asks for the whole property.
        Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(m_connection,
                                   xcb_get_property(m_connection, 0, m_owner, m_settings, XCB_GET_PROPERTY_TYPE_ANY, 0,
                                                    std::numeric_limits<uint32_t>::max() / 4),
                                   nullptr));
        // XSETTINGS data is a byte stream, so any format other than 8 is ignored.
        if (reply && reply->format == 8)
            enabled = xsettingsInteger(QByteArrayView(static_cast<const char *>(xcb_get_property_value(reply.get())),
                                                      xcb_get_property_value_length(reply.get())),
                                       enableAnimations);
    }
    // Only an explicit 0 reduces motion; a missing value or any non-zero value leaves it on.
    const bool reduce = enabled && *enabled == 0;
    if (reduce == m_reduce)
        return;
    m_reduce = reduce;
    Q_EMIT reduceMotionChanged(m_reduce);
}

} // namespace kesu
