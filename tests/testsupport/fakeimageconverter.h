#pragma once

#include "platform/imageconverter.h"

// Takes any bytes for a picture and hands them back as they are, for tests
// about where a picture is written rather than what it holds.
class FakeImageConverter : public kesu::ImageConverter
{
public:
    std::optional<QByteArray> pngData(const QByteArray &bytes, const QString &, QString *) const override
    {
        return bytes;
    }
};
