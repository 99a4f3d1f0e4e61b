#pragma once

#include "platform/pasteboard.h"

namespace kesu {

// Keeps the text it was given and counts the writes.
class FakePasteboard : public Pasteboard
{
public:
    QString text;
    int writes = 0;
    void setText(const QString &value) override
    {
        ++writes;
        text = value;
    }
};

} // namespace kesu
