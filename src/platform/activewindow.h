#pragma once

#include <QtGlobal>

#include <optional>

namespace kesu {

// The window in front, as the window manager reports it.
struct ActiveWindow
{
    quint32 window = 0;
    // The owning process, when the window says (_NET_WM_PID).
    std::optional<qint64> pid;

    friend bool operator==(const ActiveWindow &, const ActiveWindow &) = default;
};

class ActiveWindowTracker
{
public:
    virtual ~ActiveWindowTracker() = default;
    // None when no window is active or the window manager does not say.
    virtual std::optional<ActiveWindow> frontmost() const = 0;
    // Gives the focus back; a window that has gone away since is no error.
    virtual void activate(const ActiveWindow &window) = 0;
};

} // namespace kesu
