/*
 * Free functions for X11 windows on Qt's own XCB connection: whether a compositor runs, keeping a
 * window on every workspace, reading the manager's WM_STATE, and two polling helpers built on it.
 * awaitWithdrawal runs a continuation once a hidden window is withdrawn, and activateForUser asks
 * for activation once the window is normal. Both poll every 5 ms on a timer that deletes itself
 * and give up after a bound.
 */
#include "platform/x11/x11windows.h"

#include "platform/x11/x11activewindow.h"
#include "platform/x11/xcbreply.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

namespace kesu::x11 {

namespace {

using xcb::Reply;

// Null when Qt runs on another platform; each public function checks for it.
xcb_connection_t *connection()
{
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The number of the X screen a window lives on; screen 0 without a window.
int screenNumber(xcb_connection_t *c, const QWindow *window)
{
    if (!window || !window->handle())
        return 0;
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, xcb_drawable_t(window->winId())), nullptr));
    if (!geometry)
        return 0;
    int n = 0;
    // The screen index is the position of the window's root among the setup's roots.
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it), ++n) {
        if (it.data->root == geometry->root)
            return n;
    }
    return 0;
}

} // namespace

bool available()
{
    return connection() != nullptr;
}

bool compositingActive(const QWindow *window)
{
    xcb_connection_t *c = connection();
    // Without an X connection, a Wayland session counts as composited and any other platform as
    // not.
    if (!c)
        return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    // Each screen has its own compositing-manager selection, e.g. _NET_WM_CM_S1 for screen 1; a
    // compositor owns it while it runs.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber(c, window));
    const xcb_atom_t selection = xcb::internAtom(c, name.constData());
    if (selection == XCB_ATOM_NONE)
        return false;
    const Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

void keepOnAllWorkspaces(QWindow *window)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return;
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t state = xcb::internAtom(c, "_NET_WM_STATE");
    const xcb_atom_t wanted[] = {xcb::internAtom(c, "_NET_WM_STATE_STICKY"),
                                 xcb::internAtom(c, "_NET_WM_STATE_SKIP_TASKBAR"),
                                 xcb::internAtom(c, "_NET_WM_STATE_SKIP_PAGER")};

    // Qt merges its own states into what the property already holds when it
    // maps the window, so ours survive alongside "above".
    QList<xcb_atom_t> atoms;
    // Up to 1024 atoms of the current state are read and kept; a missing or malformed property
    // starts the list empty.
    const Reply<xcb_get_property_reply_t> current(
        xcb_get_property_reply(c, xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 1024), nullptr));
    if (current && current->format == 32 && current->type == XCB_ATOM_ATOM) {
        const auto *data = static_cast<const xcb_atom_t *>(xcb_get_property_value(current.get()));
        const int count = xcb_get_property_value_length(current.get()) / int(sizeof(xcb_atom_t));
        for (int i = 0; i < count; ++i)
            atoms.append(data[i]);
    }
    // Atoms already present are not added twice, and an atom that failed to intern is skipped.
    for (xcb_atom_t a : wanted) {
        if (a != XCB_ATOM_NONE && !atoms.contains(a))
            atoms.append(a);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32, uint32_t(atoms.size()),
                        atoms.constData());

    const uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, xcb::internAtom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                        &allDesktops);
    xcb_flush(c);
}

ManagerState managerState(const QWindow *window)
{
    xcb_connection_t *c = connection();
    if (!c || !window || !window->handle())
        return ManagerState::withdrawn;
    const xcb_atom_t wmState = xcb::internAtom(c, "WM_STATE");
    // WM_STATE's property type is WM_STATE itself; its first 32-bit item is the state.
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, xcb_window_t(window->winId()), wmState, wmState, 0, 2), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return ManagerState::withdrawn;
    // Any other value, including 0, counts as withdrawn.
    switch (*static_cast<const uint32_t *>(xcb_get_property_value(reply.get()))) {
    case 1:
        return ManagerState::normal;
    case 3:
        return ManagerState::iconic;
    default:
        return ManagerState::withdrawn;
    }
}

void awaitWithdrawal(const QWindow *window, QObject *context, std::function<bool()> unmapHandled,
                     std::function<void()> then)
{
    // then() runs at once, inside this call, when there is nothing to wait for: no X connection,
    // no native window, a window still visible, or an unmap already handled that the manager
    // confirms.
    if (!connection() || !window || !window->handle() || window->isVisible() ||
        (unmapHandled() && managerState(window) == ManagerState::withdrawn)) {
        then();
        return;
    }
    // The timer is a child of context, so destroying context ends the wait without then() ever
    // running.
    auto *poll = new QTimer(context);
    poll->setInterval(5);
    QElapsedTimer waited;
    waited.start();
    QObject::connect(poll, &QTimer::timeout, poll,
                     [poll, waited, window = QPointer<const QWindow>(window), unmapHandled = std::move(unmapHandled),
                      then = std::move(then)] {
                         // A destroyed window ends the wait too; otherwise both the caller's unmap
                         // check and WM_STATE must agree.
                         const bool letGo =
                             !window || (unmapHandled() && managerState(window) == ManagerState::withdrawn);
                         // After 500 ms then() runs anyway, so a manager that never withdraws the
                         // window cannot hold it up.
                         if (!letGo && waited.elapsed() < 500)
                             return;
                         // Once only, even if then() runs an event loop of its own.
                         poll->stop();
                         poll->deleteLater();
                         then();
                     });
    poll->start();
}

void activateForUser(QWindow *window)
{
    if (!connection() || !window)
        return;
    // The manager ignores a request for a window it has not taken on yet; it
    // sets WM_STATE when it has. A window hidden meanwhile, or a manager that
    // never answers, ends the wait.
    auto *poll = new QTimer(window);
    // The timer is a child of the window, so the poll ends with it.
    poll->setInterval(5);
    QElapsedTimer waited;
    waited.start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, waited, window = QPointer(window)] {
        // Runs every 5 ms for up to 2000 ms; every exit path deletes the timer with deleteLater.
        if (!window || !window->isVisible() || waited.elapsed() > 2000) {
            poll->deleteLater();
            return;
        }
        if (managerState(window) != ManagerState::normal)
            return;
        poll->deleteLater();
        // No request when the window already has focus; the pid given is this process's.
        if (!window->isActive())
            X11ActiveWindowTracker().activate({quint32(window->winId()), QCoreApplication::applicationPid()});
    });
    poll->start();
}

bool isFocusIn(const QByteArray &eventType, void *message)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_FOCUS_IN)
        return false;
    // Focus changes reported with detail Pointer are not taken as focus arriving.
    return reinterpret_cast<const xcb_focus_in_event_t *>(event)->detail != XCB_NOTIFY_DETAIL_POINTER;
}

// True for a map and false for an unmap of the given window; nullopt for any other event or
// window.
std::optional<bool> mapNotice(const QByteArray &eventType, void *message, quint32 window)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return std::nullopt;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    switch (event->response_type & 0x7f) {
    case XCB_MAP_NOTIFY:
        if (reinterpret_cast<const xcb_map_notify_event_t *>(event)->window == window)
            return true;
        break;
    case XCB_UNMAP_NOTIFY:
        if (reinterpret_cast<const xcb_unmap_notify_event_t *>(event)->window == window)
            return false;
        break;
    default:
        break;
    }
    return std::nullopt;
}

} // namespace kesu::x11
