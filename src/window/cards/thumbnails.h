#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace kesu {

// Entries' pictures, read no larger than they are shown. Everything is kept
// by path, file size and modification time, so a replaced file is read
// afresh and a removed one is noticed at the next look. Main thread only.
namespace Thumbnails {

// The file as it stands now, as a cache key; none when it is no regular file.
std::optional<QString> stamp(const QString &path);
// The picture's upright size, from its header alone; invalid when the file
// is no picture this machine reads.
QSize naturalSize(const QString &stamp, const QString &path);
// Decoded at most maxHeight pixels high (never enlarged); null when the
// file cannot be decoded after all.
QImage image(const QString &stamp, const QString &path, int maxHeight);

} // namespace Thumbnails

} // namespace kesu
