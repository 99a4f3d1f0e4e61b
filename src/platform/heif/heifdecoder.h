#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace kesu {

// HEIF pictures (the HEIC a phone takes) through libheif, which Qt's image
// plugins on this system cannot read.
namespace heif {

// Why HEIF pictures cannot be read, naming the library; empty when they can.
QString unavailable();

// Whether the bytes begin like a HEIF file, by their content alone; never
// while the library is unavailable.
bool isHeif(const QByteArray &bytes);

struct Decoded
{
    QImage image;  // upright: the file's rotation, mirroring and crop applied
    QSize size;    // the picture's size, also when it was too large to decode
    QString error; // libheif's reason when neither could be read
};

// The primary picture of the file. A picture of more than maxPixels pixels
// is not decoded: image stays null and size says how large it is.
Decoded decode(const QByteArray &bytes, qint64 maxPixels);

} // namespace heif

} // namespace kesu
