#pragma once

class QWidget;

namespace kesu {

// Draws the 2-pixel focus ring the other controls wear on a field the style
// frames with a thin dark line only (a list field, the date field), inside
// the field's own bounds so nothing moves.
void ringWhenFocused(QWidget *field);

} // namespace kesu
