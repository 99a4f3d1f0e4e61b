#pragma once

#include "platform/pasteboard.h"

namespace kesu {

// The application's clipboard (QClipboard).
class QtPasteboard : public Pasteboard
{
public:
    void setText(const QString &text) override;
};

} // namespace kesu
