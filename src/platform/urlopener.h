#pragma once

#include <QUrl>

namespace kesu {

// Opens a link or a file in the desktop's default application for it.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;

    // False when the desktop could not hand the URL to any application.
    virtual bool open(const QUrl &url) = 0;
};

} // namespace kesu
