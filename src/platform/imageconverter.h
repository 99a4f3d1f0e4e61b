#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kesu {

// Turns the bytes of a picture file into PNG bytes. Decoding needs Qt Gui,
// which the journal core does not link: the store reads the file itself
// (safely) and hands only bytes across, and the application supplies the
// decoder (QtImageConverter).
class ImageConverter
{
public:
    virtual ~ImageConverter() = default;

    // The picture upright (its stored orientation applied), neither scaled
    // nor cropped, as PNG; none with *description set when the bytes are no
    // picture this machine can read. fileName is only for the description.
    virtual std::optional<QByteArray> pngData(const QByteArray &bytes, const QString &fileName,
                                              QString *description) const = 0;
};

} // namespace kesu
