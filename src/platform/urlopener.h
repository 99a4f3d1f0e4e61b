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

// UrlOpener on QDesktopServices.
class DesktopUrlOpener : public UrlOpener
{
public:
    bool open(const QUrl &url) override;

    // The process's one opener, for views that are not handed another.
    static DesktopUrlOpener &shared();
};

} // namespace kesu
