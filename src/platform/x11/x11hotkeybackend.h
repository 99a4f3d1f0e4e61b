#pragma once

#include "platform/hotkeybackend.h"

#include <QAbstractNativeEventFilter>
#include <QList>

#include <cstdint>

struct xcb_connection_t;

namespace kesu {

// Grabs the combination on every root window of Qt's own X connection, in
// all four lock variants (none, CapsLock, NumLock, both), and watches the
// key events in a native event filter. Grabs are checked one by one: Xlib's
// XGrabKey would report a refused grab as success.
class X11HotKeyBackend : public HotKeyBackend, private QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    // Without a connection (another platform, no display) every
    // registration answers noX11Connection.
    explicit X11HotKeyBackend(QObject *parent = nullptr);
    X11HotKeyBackend(xcb_connection_t *connection, QObject *parent = nullptr);
    ~X11HotKeyBackend() override;

    int registerHotKey(HotKey hotKey) override;
    void unregisterHotKey() override;

private:
    struct Grab
    {
        uint32_t root;
        uint8_t keycode;
        uint16_t modifiers;
    };

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
    uint16_t numLockMask() const;

    xcb_connection_t *m_connection = nullptr;
    QList<Grab> m_grabs;
    QList<uint8_t> m_keycodes;
    uint16_t m_modifiers = 0;
    uint16_t m_ignoredLocks = 0;
    // Auto-repeat arrives as further presses (detectable auto-repeat) or as
    // release/press pairs with one timestamp; both must toggle only once.
    bool m_down = false;
    uint32_t m_lastRelease = 0;
};

} // namespace kesu
