#pragma once

#include <QList>
#include <QWidget>

namespace kesu {

// True when a shared look (styleButton, SymbolButton) draws the control's
// focus ring, so nothing else should draw a second one in the same place.
bool drawsFocusRing(const QWidget *control);
// Says that the control draws its own focus ring, so no other is drawn.
void markDrawsFocusRing(QWidget *control);

// Lays out now what changes left for the next turn of the event loop, so
// places and scroll ranges can be read at once.
void settleLayouts();

// After a change that kept the keyboard focus: each scroll area around the
// focused widget, innermost first, stays where it is in each direction that
// shows the widget whole, else scrolls by the least amount that does.
// `whole` (the card around a control) comes into view with it where it fits.
void keepFocusInView(QWidget *focus, QWidget *whole = nullptr);

// Makes `stop` the one Tab stop of controls reached as one (a radio group,
// a list of the sidebar); the others still take a click, and the keys that
// move among them are the caller's.
template <typename Control>
void placeTabStop(const QList<Control *> &controls, const QWidget *stop)
{
    for (Control *control : controls)
        control->setFocusPolicy(control == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

} // namespace kesu
