#pragma once

class QComboBox;
class QDialog;
class QVBoxLayout;
class QWidget;

namespace kesu {

// Gives a sheet the page's colours and its one column, fixed to what it holds.
QVBoxLayout *sheetColumn(QDialog &sheet, int padding);

// The entry type picker: one row per kind a capture can take, in that order.
QComboBox *kindPicker(QWidget *parent);

} // namespace kesu
