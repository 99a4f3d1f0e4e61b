#pragma once

class QToolButton;

namespace kesu {

// A tool button that opens its menu at a press (InstantPopup) tells
// assistive technology it has an action to show the menu, but Qt's answer
// to that action, and to a press, does nothing. Marked here, the button's
// press and show-menu actions both open its menu, as Space does. The menu
// opens on the next turn of the event loop, so the action's caller gets its
// answer before the menu's own loop starts.
void openMenuByActions(QToolButton *button);

} // namespace kesu
