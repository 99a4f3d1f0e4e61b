/*
 * Shows an Alert as a modal plain-text message box and answers the position of the pressed button.
 */
#include "platform/qt/messageboxalerts.h"

#include <QMessageBox>
#include <QPushButton>

namespace kesu {

int MessageBoxAlerts::run(const Alert &alert)
{
    QMessageBox box;
    box.setTextFormat(Qt::PlainText);
    box.setText(alert.message);
    box.setInformativeText(alert.informative);
    QList<QPushButton *> buttons;
    for (const QString &text : alert.buttons) {
        QString shown = text;
        // Doubling & keeps Qt from reading it as a mnemonic; the accessible name keeps the text
        // unaltered.
        QPushButton *button = box.addButton(shown.replace(u'&', QStringLiteral("&&")), QMessageBox::ActionRole);
        button->setAccessibleName(text);
        buttons.append(button);
    }
    if (buttons.isEmpty())
        buttons.append(box.addButton(QMessageBox::Ok));
    box.setDefaultButton(buttons.first());
    // Escape picks the last button, or the only one.
    box.setEscapeButton(buttons.size() > 1 ? buttons.last() : buttons.first());
    box.exec();
    return int(buttons.indexOf(qobject_cast<QPushButton *>(box.clickedButton())));
}

} // namespace kesu
