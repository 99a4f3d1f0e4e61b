#include "ui/sheetparts.h"

#include "journal/records.h"
#include "ui/fieldname.h"
#include "ui/look.h"

#include <QComboBox>
#include <QDialog>
#include <QVBoxLayout>

namespace kesu {

QVBoxLayout *sheetColumn(QDialog &sheet, int padding)
{
    QPalette pal = sheet.palette();
    pal.setColor(QPalette::Window, Palette::page());
    pal.setColor(QPalette::WindowText, Palette::ink());
    sheet.setPalette(pal);
    sheet.setAutoFillBackground(true);

    auto *column = new QVBoxLayout(&sheet);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(18);
    column->setSizeConstraint(QLayout::SetFixedSize);
    return column;
}

QComboBox *kindPicker(QWidget *parent)
{
    auto *picker = new QComboBox(parent);
    picker->setObjectName(QStringLiteral("typePicker"));
    nameField(picker, QStringLiteral("Type"));
    for (const Kind kind : captureKinds)
        picker->addItem(displayName(kind), rawValue(kind));
    return picker;
}

} // namespace kesu
