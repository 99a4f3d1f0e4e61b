#pragma once

// Drives an X server as a person would (XTest) and watches what it shows
// (DAMAGE on the root window), for benchmarks of real programs. Times are
// milliseconds on the monotonic clock; the server's own time stamps are
// turned into it, so a figure is not stretched by this program waking late
// on a loaded machine.
#include <QPoint>
#include <QRect>

#include <xcb/xcb.h>

#include <deque>

#include <xcb/xcb_keysyms.h>

namespace bench {

double nowMs();

namespace keysym {
constexpr uint32_t backSpace = 0xff08, tab = 0xff09, enter = 0xff0d, escape = 0xff1b, altLeft = 0xffe9,
                   controlLeft = 0xffe3;
}

// What the screen did after an input, until it had been still for a while.
struct Settled
{
    double lastPaint = -1;   // the last repaint anywhere, from the input
    double lastOutside = -1; // the last repaint outside the ignored rectangle
    double firstMap = -1;    // the first window mapped on the root, from the input
    bool quiet = false;      // false: still repainting when the time ran out
};

class XProbe
{
public:
    XProbe();
    ~XProbe();
    XProbe(const XProbe &) = delete;
    XProbe &operator=(const XProbe &) = delete;

    bool ok() const { return m_ok; }

    // Presses and releases the key (a keysym; letters are their lower-case
    // character) while holding the modifier key, if any; answers when the
    // server took it.
    double key(uint32_t keysym, uint32_t modifierKeysym = 0);
    // Presses and releases the first button where the pointer is.
    double click();
    // Moves the pointer; answers when the server took it.
    double moveTo(QPoint rootPosition);

    // Reads repaints and mappings until none came for quietMs (or timeoutMs
    // passed), each measured from `since`. Repaints that lie wholly inside
    // `ignore` count only for lastPaint. A caret's blink (a strip at most 12
    // pixels wide) is no repaint.
    Settled settle(double since, int quietMs, int timeoutMs, const QRect &ignore = {});
    // Forgets what has been seen so far.
    void drain();

    // The window with the input focus as the window manager names it
    // (_NET_ACTIVE_WINDOW), its inside on the root and its owner's process.
    xcb_window_t activeWindow();
    QRect rootGeometry(xcb_window_t window);
    qint64 windowPid(xcb_window_t window);

private:
    struct Seen
    {
        double at;
        QRect area;
        bool map;
    };
    xcb_atom_t atom(const char *name);
    double stamp();
    void read(xcb_generic_event_t *event, std::deque<Seen> &into);
    double toMonotonic(xcb_timestamp_t serverTime) const;
    void sync();

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_window_t m_own = 0;
    xcb_key_symbols_t *m_symbols = nullptr;
    xcb_atom_t m_stampAtom = 0;
    uint8_t m_damageEvent = 0;
    uint32_t m_damage = 0;
    bool m_ok = false;
    // The server's time at a moment of the monotonic clock.
    xcb_timestamp_t m_serverBase = 0;
    double m_monotonicBase = 0;
    std::deque<Seen> m_pending;
};

} // namespace bench
