#pragma once

#include <QString>

namespace kesu {

// The general pasteboard, for plain text.
class Pasteboard
{
public:
    virtual ~Pasteboard() = default;
    // Clears the pasteboard and puts the text on it.
    virtual void setText(const QString &text) = 0;
};

} // namespace kesu
