#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

class QByteArray;
class QObject;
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

// The ICCCM state the window manager gives a top-level window (WM_STATE).
// A window it has let go of, or never took, is withdrawn.
enum class ManagerState { withdrawn, normal, iconic };
ManagerState managerState(const QWindow *window);

// A window that was hidden may only be shown again once the window manager
// has let go of it: shown earlier, the manager finishes the old withdrawal
// after the new map and drops what was set for the new show. Nor may it be
// shown before the application has handled its UnmapNotify: Qt still counts
// it mapped until then and skips the window state it sets before a map.
// Calls then once both hold: at once when they do (or off X11, or for a
// window still shown), else from a timer asking again, half a second later
// at most (a manager that has hung must not keep the window away).
// unmapHandled tells whether the application has handled the UnmapNotify of
// the last hide (see mapNotice). Never blocks the caller. The wait belongs
// to context and ends uncalled when context is deleted.
void awaitWithdrawal(const QWindow *window, QObject *context, std::function<bool()> unmapHandled,
                     std::function<void()> then);

// Gives the keyboard to a window the user has just called up (a global
// shortcut is the user's own request), once the window manager has taken the
// window on. Qt asks with the time of the last event it saw itself, which a
// manager guarding against focus stealing may find older than the last key the
// user gave another application, and then refuse; a request made on the user's
// behalf is not second-guessed. Does nothing off X11.
void activateForUser(QWindow *window);

// Whether a native event a window received says that it got the keyboard
// focus (not merely that the pointer lies over it).
bool isFocusIn(const QByteArray &eventType, void *message);

// For a native event: true on a MapNotify of window, false on an UnmapNotify
// of it, nothing otherwise. Seen in nativeEvent, just before Qt handles it.
std::optional<bool> mapNotice(const QByteArray &eventType, void *message, quint32 window);

} // namespace kesu::x11
