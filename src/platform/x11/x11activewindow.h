#pragma once

#include "platform/activewindow.h"

#include <cstdint>

struct xcb_connection_t;

namespace kesu {

// Reads _NET_ACTIVE_WINDOW on the root window and asks the window manager to
// activate a window with the _NET_ACTIVE_WINDOW client message.
class X11ActiveWindowTracker : public ActiveWindowTracker
{
public:
    // Qt's own connection; without one (another platform) it knows nothing.
    X11ActiveWindowTracker();
    explicit X11ActiveWindowTracker(xcb_connection_t *connection);

    std::optional<ActiveWindow> frontmost() const override;
    void activate(const ActiveWindow &window) override;

private:
    uint32_t atom(const char *name) const;

    xcb_connection_t *m_connection = nullptr;
    uint32_t m_root = 0;
};

} // namespace kesu
