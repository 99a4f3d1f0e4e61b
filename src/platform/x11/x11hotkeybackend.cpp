/*
 * Turns one key-plus-modifier hotkey into passive key grabs on the X server and emits pressed()
 * when the combination goes down. registerHotKey maps the hotkey to a keysym and modifier, grabs
 * every keycode bearing that keysym on every root in each lock state, and keeps the grabs that
 * succeeded. The native event filter matches events against the stored keycodes and modifier.
 * unregisterHotKey runs at the start of each registration and in the destructor.
 */
#include "platform/x11/x11hotkeybackend.h"

#include "platform/x11/xcbreply.h"

#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <memory>

namespace kesu {

namespace {

using xcb::Reply;

// Latin capital keysyms equal their ASCII codes.
uint32_t keysymFor(int keyCode)
{
    // Only these nine key codes map to a keysym; any other gives 0, which registerHotKey reports
    // as unknownKey.
    switch (keyCode) {
    case 0: return 'A';
    case 1: return 'S';
    case 2: return 'D';
    case 3: return 'F';
    case 6: return 'Z';
    case 7: return 'X';
    case 12: return 'Q';
    case 13: return 'W';
    case 14: return 'E';
    default: return 0;
    }
}

uint16_t modifiersFor(int mask)
{
    // Exactly one modifier is accepted: a mask combining two bits matches no case and gives 0,
    // which also makes registration answer unknownKey.
    switch (mask) {
    case 2048: return XCB_MOD_MASK_1;       // Option → Alt
    case 4096: return XCB_MOD_MASK_CONTROL; // Control
    case 256: return XCB_MOD_MASK_4;        // Command → Super
    default: return 0;
    }
}

constexpr uint32_t numLockKeysym = 0xff7f;

xcb_connection_t *qtConnection()
{
    if (auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        return x11->connection();
    return nullptr;
}

} // namespace

X11HotKeyBackend::X11HotKeyBackend(QObject *parent)
    : X11HotKeyBackend(qtConnection(), parent)
{
}

X11HotKeyBackend::X11HotKeyBackend(xcb_connection_t *connection, QObject *parent)
    : HotKeyBackend(parent)
    , m_connection(connection)
{
    if (m_connection && QCoreApplication::instance())
        QCoreApplication::instance()->installNativeEventFilter(this);
}

X11HotKeyBackend::~X11HotKeyBackend()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    unregisterHotKey();
}

uint16_t X11HotKeyBackend::numLockMask() const
{
    // NumLock sits on whichever ModN the keymap puts it; Mod2 nearly always.
    uint16_t mask = XCB_MOD_MASK_2;
    std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(
        xcb_key_symbols_alloc(m_connection), &xcb_key_symbols_free);
    // Every keycode that produces NumLock, ending at XCB_NO_SYMBOL; without it or without the
    // modifier mapping, Mod2 is assumed.
    Reply<xcb_keycode_t> numLockCodes(symbols ? xcb_key_symbols_get_keycode(symbols.get(), numLockKeysym) : nullptr);
    Reply<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr));
    if (!numLockCodes || !mapping)
        return mask;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int perModifier = mapping->keycodes_per_modifier;
    // The map holds eight rows (Shift, Lock, Control, Mod1 to Mod5) of keycodes_per_modifier
    // entries each; the row holding a NumLock keycode gives the bit, so row 4 gives 1 << 4, which
    // is Mod2.
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = codes[modifier * perModifier + i];
            // Zero entries pad unused slots in a row and are skipped by the code check.
            for (const xcb_keycode_t *n = numLockCodes.get(); code && *n != XCB_NO_SYMBOL; ++n) {
                if (*n == code)
                    return uint16_t(1u << modifier);
            }
        }
    }
    return mask;
}

int X11HotKeyBackend::registerHotKey(HotKey hotKey)
{
    // Earlier grabs go first, so a failed registration leaves no hotkey at all rather than the
    // previous one.
    unregisterHotKey();
    if (!m_connection || xcb_connection_has_error(m_connection))
        return noX11Connection;
    const uint32_t keysym = keysymFor(hotKey.keyCode);
    const uint16_t modifiers = modifiersFor(hotKey.modifierMask);
    if (!keysym || !modifiers)
        return unknownKey;

    std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(
        xcb_key_symbols_alloc(m_connection), &xcb_key_symbols_free);
    Reply<xcb_keycode_t> keycodes(symbols ? xcb_key_symbols_get_keycode(symbols.get(), keysym) : nullptr);
    QList<uint8_t> codes;
    // One keysym can sit on several keycodes; each is grabbed once.
    for (const xcb_keycode_t *k = keycodes.get(); k && *k != XCB_NO_SYMBOL; ++k) {
        if (!codes.contains(*k))
            codes.append(*k);
    }
    if (codes.isEmpty())
        return unknownKey;

    const uint16_t numLock = numLockMask();
    // A grab matches the modifier state exactly, so each lock state needs its own grab; e.g. Alt
    // with NumLock on Mod2 yields Mod1, Mod1|Lock, Mod1|Mod2 and Mod1|Lock|Mod2.
    const uint16_t locks[] = {0, XCB_MOD_MASK_LOCK, numLock, uint16_t(XCB_MOD_MASK_LOCK | numLock)};

    struct Pending
    {
        Grab grab;
        xcb_void_cookie_t cookie;
    };
    QList<Pending> pending;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(m_connection)); it.rem; xcb_screen_next(&it)) {
        for (const uint8_t code : codes) {
            for (const uint16_t lock : locks) {
                const Grab grab{it.data->root, code, uint16_t(modifiers | lock)};
                pending.append({grab, xcb_grab_key_checked(m_connection, 0, grab.root, grab.modifiers, grab.keycode,
                                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)});
            }
        }
    }

    int status = 0;
    for (const Pending &p : pending) {
        Reply<xcb_generic_error_t> error(xcb_request_check(m_connection, p.cookie));
        if (error) {
            // The first error code is the one returned; grabs that did succeed are still recorded
            // so that unregisterHotKey can release them.
            if (status == 0)
                status = error->error_code;
        } else {
            m_grabs.append(p.grab);
        }
    }
    if (status != 0) {
        unregisterHotKey();
        return status;
    }
    m_keycodes = codes;
    m_modifiers = modifiers;
    m_ignoredLocks = uint16_t(XCB_MOD_MASK_LOCK | numLock);
    m_down = false;
    return 0;
}

void X11HotKeyBackend::unregisterHotKey()
{
    if (m_connection) {
        for (const Grab &g : std::as_const(m_grabs))
            xcb_ungrab_key(m_connection, g.keycode, g.root, g.modifiers);
        if (!m_grabs.isEmpty())
            xcb_flush(m_connection);
    }
    m_grabs.clear();
    m_keycodes.clear();
    m_modifiers = 0;
    m_down = false;
}

bool X11HotKeyBackend::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (m_keycodes.isEmpty() || eventType != "xcb_generic_event_t")
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    // The top bit marks events sent with SendEvent; masking it treats them like real ones.
    const uint8_t type = event->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    auto *key = reinterpret_cast<xcb_key_press_event_t *>(event);
    if (!m_keycodes.contains(key->detail))
        return false;
    // The modifier may already be up when the key is released.
    if (type == XCB_KEY_RELEASE) {
        // A release is consumed only when its press was, and its time is kept to spot the
        // release/press pairs of auto-repeat.
        const bool ours = m_down;
        m_down = false;
        m_lastRelease = key->time;
        return ours;
    }
    // Button and lock state do not matter; the modifier must match exactly.
    const uint16_t state = key->state & ~m_ignoredLocks & 0xff;
    if (state != m_modifiers)
        return false;
    // A press while already down, or one stamped with the last release's time, is a repeat: still
    // consumed, but it emits nothing.
    const bool repeat = m_down || (m_lastRelease != 0 && key->time == m_lastRelease);
    m_down = true;
    if (!repeat)
        Q_EMIT pressed();
    return true;
}

} // namespace kesu
