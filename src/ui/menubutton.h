#pragma once

class QMenu;
class QPoint;
class QToolButton;
class QWidget;

namespace kesu {

// A tool button that opens its menu at a press (InstantPopup) tells
// assistive technology it has an action to show the menu, but Qt's answer
// to that action, and to a press, does nothing. Marked here, the button's
// press and show-menu actions both open its menu, as Space does. The menu
// opens on the next turn of the event loop, so the action's caller gets its
// answer before the menu's own loop starts. Opened from the keyboard or by
// those actions, the menu starts on its first item (see opensMenus()).
void openMenuByActions(QToolButton *button);

// Marks a widget that opens menus. A menu it opens from the keyboard (Space,
// Return, the Menu key, Shift+F10) starts on its first item, so a screen
// reader has an item to speak and Down moves on from it; one opened by the
// pointer starts on none, as Qt's menus do.
void opensMenus(QWidget *opener);

// Pops the menu up at `at` for a widget marked by opensMenus(): on its
// first item when the widget's last input came from the keyboard.
void popUpMenu(QMenu *menu, QWidget *opener, const QPoint &at);

// Makes the menu start on its first item once it shows.
void startOnFirstItem(QMenu *menu);

} // namespace kesu
