/*
 * Decodes image bytes held in memory with QImageReader, which picks the format from the content
 * and applies the stored orientation, then encodes the picture again as PNG into a byte array. A
 * failed decode or a failed encode both give the same message, which names the file.
 */
#include "platform/qtimageconverter.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace kesu {

std::optional<QByteArray> QtImageConverter::pngData(const QByteArray &bytes, const QString &fileName,
                                                    QString *description) const
{
    const QString corrupt =
        QStringLiteral("The file “%1” couldn’t be opened because it isn’t in the correct format.").arg(fileName);
    QBuffer input;
    input.setData(bytes);
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        *description = corrupt;
        return std::nullopt;
    }

    QByteArray png;
    QBuffer output(&png);
    output.open(QIODevice::WriteOnly);
    QImageWriter writer(&output, "png");
    // Qt's default deflate effort triples the time of a camera picture's
    // attach for a file about a tenth smaller.
    writer.setCompression(50);
    // A PNG that fails to encode gets the same message as a file that failed to decode.
    if (!writer.write(image)) {
        *description = corrupt;
        return std::nullopt;
    }
    return png;
}

// Lists the formats QImageReader can decode with the image plugins that are installed.
QByteArrayList QtImageConverter::readableFormats()
{
    return QImageReader::supportedImageFormats();
}

} // namespace kesu
