/*
 * Opens URLs with QDesktopServices, answering whether it succeeded, and keeps one shared opener
 * made on first use.
 */
#include "platform/qt/desktopurlopener.h"

#include <QDesktopServices>

namespace kesu {

bool DesktopUrlOpener::open(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

DesktopUrlOpener &DesktopUrlOpener::shared()
{
    static DesktopUrlOpener opener;
    return opener;
}

} // namespace kesu
