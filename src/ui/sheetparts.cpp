#include "ui/sheetparts.h"

#include "journal/records.h"
#include "ui/fieldname.h"
#include "ui/look.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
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

SheetButtons addSheetButtons(QDialog &sheet, QBoxLayout *column, const QString &confirm, ButtonStyle confirmStyle,
                             const QColor &cancelTint)
{
    const auto button = [&sheet](const QString &text, const QString &name) {
        auto *b = new QPushButton(escapeMnemonic(text), &sheet);
        b->setObjectName(name);
        b->setAccessibleName(text);
        return b;
    };
    const SheetButtons buttons{button(QStringLiteral("Cancel"), QStringLiteral("cancel")),
                               button(confirm, QStringLiteral("confirm"))};
    styleButton(buttons.cancel, ButtonStyle::bordered, cancelTint);
    styleButton(buttons.confirm, confirmStyle, Palette::accent());
    QObject::connect(buttons.cancel, &QPushButton::clicked, &sheet, &QDialog::reject);

    auto *row = new QHBoxLayout;
    row->addWidget(buttons.cancel);
    row->addStretch(1);
    row->addWidget(buttons.confirm);
    column->addLayout(row);
    return buttons;
}

} // namespace kesu
