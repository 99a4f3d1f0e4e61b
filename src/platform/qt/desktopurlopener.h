#pragma once

#include "platform/urlopener.h"

namespace kesu {

// UrlOpener on QDesktopServices.
class DesktopUrlOpener : public UrlOpener
{
public:
    bool open(const QUrl &url) override;

    // The process's one opener, for views that are not handed another.
    static DesktopUrlOpener &shared();
};

} // namespace kesu
