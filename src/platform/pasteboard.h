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
