#pragma once

#include <QObject>

namespace kesu {

// The global shortcut as the settings tables give it: a key code of the ANSI
// keyboard layout (F = 3, D = 2, …) and a modifier mask (Option 2048,
// Control 4096, Command 256). Backends translate it to their own terms.
struct HotKey
{
    int keyCode = 3;
    int modifierMask = 2048;

    friend bool operator==(const HotKey &, const HotKey &) = default;
};

// One system-wide shortcut at a time.
class HotKeyBackend : public QObject
{
    Q_OBJECT

public:
    // A status of our own: there is no X11 connection to grab keys on.
    static constexpr int noX11Connection = -1;
    // A status of our own: the key code or modifier is not one the tables offer.
    static constexpr int unknownKey = -2;

    using QObject::QObject;

    // 0 on success, otherwise the system's status for the refusal. A
    // refused registration leaves no shortcut registered.
    virtual int registerHotKey(HotKey hotKey) = 0;
    virtual void unregisterHotKey() = 0;

Q_SIGNALS:
    // Once per press of the combination; holding the keys does not repeat it.
    void pressed();
};

} // namespace kesu
