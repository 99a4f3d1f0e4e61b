#pragma once

#include <QString>

class QComboBox;

namespace kesu {

// Gives a combo box the name of its field ("Project", "Type") for assistive
// technology. On Linux Qt reads a combo box's name as its current value and
// drops the name it was given, so a screen reader announced "Quorvelle"
// rather than "Project"; a combo box named here keeps its name and gives its
// current text as its value. A row selected through the accessibility
// interface is chosen as a click would choose it.
void nameField(QComboBox *field, const QString &name);

} // namespace kesu
