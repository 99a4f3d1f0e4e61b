/*
 * A hotkey backend that accepts or refuses combinations from a table and fires its pressed signal
 * on demand. A window tracker that reports a preset front window and records activations. A motion
 * preference that signals only real changes.
 */
#pragma once

#include "platform/activewindow.h"
#include "platform/hotkeybackend.h"
#include "platform/motionpreference.h"

#include <QList>
#include <QMap>

// Stand-ins for the outside facilities, driven by the tests.
namespace testsupport {

class FakeHotKeyBackend : public kesu::HotKeyBackend
{
public:
    // Statuses to answer for particular combinations; everything else is accepted.
    QMap<QPair<int, int>, int> refusals;
    std::optional<kesu::HotKey> registered;
    int registrations = 0;

    int registerHotKey(kesu::HotKey hotKey) override
    {
        ++registrations;
        // Status 0 means accepted; any other status clears registered even if an earlier hotkey
        // was held, while lastAttempt keeps the hotkey either way.
        const int status = refusals.value({hotKey.keyCode, hotKey.modifierMask}, 0);
        registered = status == 0 ? std::optional(hotKey) : std::nullopt;
        lastAttempt = hotKey;
        return status;
    }
    void unregisterHotKey() override { registered.reset(); }
    void press() { Q_EMIT pressed(); }

    kesu::HotKey lastAttempt;
};

class FakeActiveWindowTracker : public kesu::ActiveWindowTracker
{
public:
    std::optional<kesu::ActiveWindow> front;
    QList<kesu::ActiveWindow> activated;

    std::optional<kesu::ActiveWindow> frontmost() const override { return front; }
    void activate(const kesu::ActiveWindow &window) override { activated.append(window); }
};

// The desktop's reduced-motion wish, set by the test.
class FakeMotionPreference : public kesu::MotionPreference
{
public:
    bool reduce = false;

    bool reduceMotion() const override { return reduce; }
    void set(bool on)
    {
        // Setting the current value again emits nothing, so each reduceMotionChanged marks a real
        // change.
        if (on == reduce)
            return;
        reduce = on;
        Q_EMIT reduceMotionChanged(on);
    }
};

} // namespace testsupport
