#pragma once

#include "platform/imageconverter.h"

#include <QByteArrayList>

namespace kesu {

// ImageConverter on QImageReader, with libheif for HEIF (HEIC): the format
// is read from the content, and the stored orientation is applied. What Qt
// reads depends on the image plugins installed (readableFormats()).
//
// A picture's size is read from its header before it is decoded: one of more
// than maximumPixels is refused with a message saying so, so that a small
// file claiming a huge picture cannot take the machine's memory.
class QtImageConverter : public ImageConverter
{
public:
    // Room for the largest photos of current phones and cameras (200 MP).
    static constexpr qint64 maximumPixels = 250'000'000;

    std::optional<QByteArray> pngData(const QByteArray &bytes, const QString &fileName,
                                      QString *description) const override;

    static QByteArrayList readableFormats();
};

} // namespace kesu
