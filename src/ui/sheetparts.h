#pragma once

#include "ui/look.h"
#include "ui/widgets.h"

class QBoxLayout;
class QComboBox;
class QDialog;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace kesu {

// Gives a sheet the page's colours and its one column, fixed to what it holds.
QVBoxLayout *sheetColumn(QDialog &sheet, int padding);

// Keeps an open sheet centred over its parent's window, inside it where it
// fits, whenever the sheet or the window changes size or place.
void placeOverWindow(QDialog &sheet);

// The entry type picker: one row per kind a capture can take, in that order.
QComboBox *kindPicker(QWidget *parent);

// A sheet's closing row, added to column: Cancel at the left, which rejects
// the sheet, and the confirming button at the right, which the sheet wires
// itself. Each shows its text literally and is named by it ("cancel" and
// "confirm" as object names).
struct SheetButtons
{
    QPushButton *cancel;
    QPushButton *confirm;
};
SheetButtons addSheetButtons(QDialog &sheet, QBoxLayout *column, const QString &confirm,
                             ButtonStyle confirmStyle = ButtonStyle::borderedProminent,
                             const QColor &cancelTint = Palette::ink());

} // namespace kesu
