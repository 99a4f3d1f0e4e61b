#pragma once

namespace kesu {

// Puts right, once for the whole application, what Qt's Linux bridge hands a
// screen reader wrongly:
// - a popup (a menu, a list field's list) taking the keyboard tells the
//   bridge that its window's activation changed, and a screen reader then
//   announces the window over the popup's first item, as if the popup had
//   closed; a window keeps its state while a popup has the keyboard;
// - an open menu is one of the application's windows, heard as a menu, and
//   an item that opens a submenu is heard as a menu too;
// - a text field says it has the focus before anything of its text: a
//   screen reader takes a caret or selection event from a field it does not
//   know as focused for the focus itself, and then says nothing.
// Any call after the first does nothing.
void installAccessibleApplication();

} // namespace kesu
