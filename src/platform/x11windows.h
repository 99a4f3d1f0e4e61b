#pragma once

class QWindow;

namespace kesu::x11 {

// True when the application talks to an X server (the xcb platform).
bool available();

// Whether a compositing manager runs on the window's screen (it owns the
// _NET_WM_CM_S<n> selection). Without one, translucent pixels of a window show
// as dark ones. Off X11 the answer is that of the platform: Wayland always
// composites, other platforms are taken as not compositing.
bool compositingActive(const QWindow *window = nullptr);

// Asks the window manager to keep an unmapped window on every workspace and out
// of task bars and pagers, as a floating tool panel is. The manager drops these
// hints when a window is withdrawn, so they are set again before each map.
void keepOnAllWorkspaces(QWindow *window);

} // namespace kesu::x11
