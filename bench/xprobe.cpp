#include "xprobe.h"

#include <xcb/damage.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>

namespace bench {

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

namespace {

// Asks the server to report its time: a zero-length append to a property
// of our own window still sends PropertyNotify with the server's stamp.
void touch(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property)
{
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, property, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(c);
}

} // namespace

XProbe::XProbe()
    : m_connection(xcb_connect(nullptr, nullptr))
{
    if (xcb_connection_has_error(m_connection))
        return;
    const xcb_query_extension_reply_t *damage = xcb_get_extension_data(m_connection, &xcb_damage_id);
    const xcb_query_extension_reply_t *test = xcb_get_extension_data(m_connection, &xcb_test_id);
    if (!damage || !damage->present || !test || !test->present)
        return;
    std::free(xcb_damage_query_version_reply(
        m_connection, xcb_damage_query_version(m_connection, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
        nullptr));
    m_damageEvent = damage->first_event;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    m_symbols = xcb_key_symbols_alloc(m_connection);
    m_stampAtom = atom("KESU_BENCH_STAMP");

    const uint32_t ownMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    m_own = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, 0, m_own, m_root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &ownMask);
    const uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &rootMask);
    // Every drawn rectangle, on every window: the root sees its inferiors.
    m_damage = xcb_generate_id(m_connection);
    xcb_damage_create(m_connection, m_damage, m_root, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    sync();
    m_ok = true;
}

XProbe::~XProbe()
{
    if (m_symbols)
        xcb_key_symbols_free(m_symbols);
    xcb_disconnect(m_connection);
}

xcb_atom_t XProbe::atom(const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : 0;
    std::free(reply);
    return a;
}

void XProbe::read(xcb_generic_event_t *event, std::deque<Seen> &into)
{
    const uint8_t type = event->response_type & 0x7f;
    if (type == m_damageEvent + XCB_DAMAGE_NOTIFY) {
        const auto *d = reinterpret_cast<const xcb_damage_notify_event_t *>(event);
        into.push_back({toMonotonic(d->timestamp), QRect(d->area.x, d->area.y, d->area.width, d->area.height), false});
    } else if (type == XCB_MAP_NOTIFY) {
        // MapNotify carries no time: when it arrived is close enough.
        into.push_back({nowMs(), QRect(), true});
    }
}

// The server stamps the property change between the two readings of the
// clock; the quickest of a few round trips pins it closest.
void XProbe::sync()
{
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const double before = nowMs();
        touch(m_connection, m_own, m_stampAtom);
        xcb_timestamp_t stamp = 0;
        while (xcb_generic_event_t *e = xcb_wait_for_event(m_connection)) {
            const bool mine = (e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY
                && reinterpret_cast<xcb_property_notify_event_t *>(e)->atom == m_stampAtom;
            if (mine)
                stamp = reinterpret_cast<xcb_property_notify_event_t *>(e)->time;
            std::free(e);
            if (mine)
                break;
        }
        const double after = nowMs();
        if (after - before < best) {
            best = after - before;
            m_serverBase = stamp;
            m_monotonicBase = (before + after) / 2;
        }
    }
}

double XProbe::toMonotonic(xcb_timestamp_t serverTime) const
{
    return m_monotonicBase + double(int32_t(serverTime - m_serverBase));
}

double XProbe::stamp()
{
    touch(m_connection, m_own, m_stampAtom);
    while (xcb_generic_event_t *e = xcb_wait_for_event(m_connection)) {
        if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY
            && reinterpret_cast<xcb_property_notify_event_t *>(e)->atom == m_stampAtom) {
            const double at = toMonotonic(reinterpret_cast<xcb_property_notify_event_t *>(e)->time);
            std::free(e);
            return at;
        }
        read(e, m_pending);
        std::free(e);
    }
    return nowMs();
}

double XProbe::key(uint32_t keysym, uint32_t modifierKeysym)
{
    const auto codeOf = [this](uint32_t sym) -> xcb_keycode_t {
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(m_symbols, sym);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        return code;
    };
    const xcb_keycode_t code = codeOf(keysym);
    const xcb_keycode_t modifier = modifierKeysym ? codeOf(modifierKeysym) : 0;
    if (modifier)
        xcb_test_fake_input(m_connection, XCB_KEY_PRESS, modifier, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(m_connection, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    const double at = stamp();
    xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    if (modifier)
        xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, modifier, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(m_connection);
    return at;
}

double XProbe::click()
{
    xcb_test_fake_input(m_connection, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(m_connection, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    // A button acts on release, so the time runs from there.
    return stamp();
}

double XProbe::moveTo(QPoint rootPosition)
{
    xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(rootPosition.x()),
                        int16_t(rootPosition.y()), 0);
    return stamp();
}

void XProbe::drain()
{
    m_pending.clear();
    xcb_flush(m_connection);
    while (xcb_generic_event_t *e = xcb_poll_for_event(m_connection))
        std::free(e);
}

Settled XProbe::settle(double since, int quietMs, int timeoutMs, const QRect &ignore)
{
    Settled result;
    double activity = nowMs();
    const auto take = [&](const Seen &seen) {
        if (seen.map) {
            if (result.firstMap < 0)
                result.firstMap = seen.at - since;
            activity = nowMs();
            return;
        }
        if (seen.at < since || seen.area.width() <= 12)
            return;
        result.lastPaint = std::max(result.lastPaint, seen.at - since);
        if (ignore.isEmpty() || !ignore.contains(seen.area))
            result.lastOutside = std::max(result.lastOutside, seen.at - since);
        activity = nowMs();
    };
    for (const Seen &seen : m_pending)
        take(seen);
    m_pending.clear();

    const int fd = xcb_get_file_descriptor(m_connection);
    std::deque<Seen> fresh;
    for (;;) {
        while (xcb_generic_event_t *e = xcb_poll_for_event(m_connection)) {
            read(e, fresh);
            std::free(e);
        }
        for (const Seen &seen : fresh)
            take(seen);
        fresh.clear();
        const double now = nowMs();
        if (now - activity >= quietMs) {
            result.quiet = true;
            break;
        }
        if (now - since >= timeoutMs)
            break;
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, int(quietMs - (now - activity)) + 1);
    }
    return result;
}

xcb_window_t XProbe::activeWindow()
{
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 0, m_root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1), nullptr);
    xcb_window_t window = 0;
    if (reply && xcb_get_property_value_length(reply) >= 4)
        window = *static_cast<xcb_window_t *>(xcb_get_property_value(reply));
    std::free(reply);
    return window;
}

QRect XProbe::rootGeometry(xcb_window_t window)
{
    xcb_get_geometry_reply_t *geometry =
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
    xcb_translate_coordinates_reply_t *at = xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr);
    QRect rect;
    if (geometry && at)
        rect = QRect(at->dst_x, at->dst_y, geometry->width, geometry->height);
    std::free(geometry);
    std::free(at);
    return rect;
}

qint64 XProbe::windowPid(xcb_window_t window)
{
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1),
        nullptr);
    qint64 pid = 0;
    if (reply && xcb_get_property_value_length(reply) >= 4)
        pid = *static_cast<uint32_t *>(xcb_get_property_value(reply));
    std::free(reply);
    return pid;
}

} // namespace bench
