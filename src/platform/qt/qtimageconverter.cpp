#include "platform/qt/qtimageconverter.h"

#include "platform/heif/heifdecoder.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace kesu {

namespace {

QString tooLarge(const QString &fileName, QSize size)
{
    return QStringLiteral("The picture “%1” is too large (%2 × %3 pixels). Pictures of up to %4 megapixels can be "
                          "attached.")
        .arg(fileName)
        .arg(size.width())
        .arg(size.height())
        .arg(QtImageConverter::maximumPixels / 1'000'000);
}

bool exceeds(QSize size)
{
    return qint64(size.width()) * size.height() > QtImageConverter::maximumPixels;
}

} // namespace

std::optional<QByteArray> QtImageConverter::pngData(const QByteArray &bytes, const QString &fileName,
                                                    QString *description) const
{
    const QString corrupt = QStringLiteral("The file “%1” couldn’t be opened because it isn’t in the correct format.")
                                .arg(fileName);
    QImage image;
    if (heif::isHeif(bytes)) {
        const heif::Decoded decoded = heif::decode(bytes, maximumPixels);
        if (decoded.image.isNull()) {
            *description = exceeds(decoded.size) ? tooLarge(fileName, decoded.size) : corrupt;
            return std::nullopt;
        }
        image = decoded.image;
    } else {
        QBuffer input;
        input.setData(bytes);
        input.open(QIODevice::ReadOnly);
        QImageReader reader(&input);
        reader.setDecideFormatFromContent(true);
        reader.setAutoTransform(true);
        // Qt's own bound (128 MB) refuses a 36-megapixel photo; ours is the
        // header check below, and this only keeps Qt from refusing first (at
        // four bytes a pixel). It stays as a guard for a reader without a size.
        QImageReader::setAllocationLimit(int(maximumPixels * 4 / (1024 * 1024)) + 1);
        const QSize size = reader.size();
        if (size.isValid() && exceeds(size)) {
            *description = tooLarge(fileName, size);
            return std::nullopt;
        }
        image = reader.read();
        if (image.isNull()) {
            // Without libheif a HEIC picture looks like any unreadable file.
            const QString heifMissing = heif::unavailable();
            *description = heifMissing.isEmpty()
                ? corrupt
                : corrupt + QStringLiteral(" HEIF pictures cannot be read: %1").arg(heifMissing);
            return std::nullopt;
        }
    }

    QByteArray png;
    QBuffer output(&png);
    output.open(QIODevice::WriteOnly);
    QImageWriter writer(&output, "png");
    // Qt's default deflate effort triples the time of a camera picture's
    // attach for a file about a tenth smaller.
    writer.setCompression(50);
    if (!writer.write(image)) {
        *description = corrupt;
        return std::nullopt;
    }
    return png;
}

QByteArrayList QtImageConverter::readableFormats()
{
    QByteArrayList formats = QImageReader::supportedImageFormats();
    for (const QByteArray &format : {QByteArrayLiteral("heic"), QByteArrayLiteral("heif")}) {
        if (!formats.contains(format))
            formats.append(format);
    }
    return formats;
}

} // namespace kesu
