/*
 * Puts text on the application's clipboard after clearing it, and does nothing when there is no
 * clipboard.
 */
#include "platform/qt/qtpasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace kesu {

void QtPasteboard::setText(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(text);
    }
}

} // namespace kesu
