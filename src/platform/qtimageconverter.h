#pragma once

#include "platform/imageconverter.h"

#include <QByteArrayList>

namespace kesu {

// ImageConverter on QImageReader: the format is read from the content, and
// EXIF orientation is applied. What it reads depends on the image plugins
// installed (readableFormats()).
class QtImageConverter : public ImageConverter
{
public:
    std::optional<QByteArray> pngData(const QByteArray &bytes, const QString &fileName,
                                      QString *description) const override;

    static QByteArrayList readableFormats();
};

} // namespace kesu
