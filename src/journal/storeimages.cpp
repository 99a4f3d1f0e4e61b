#include "journal/store.h"

#include "journal/datafolder.h"
#include "journal/uuidtext.h"
#include "platform/fileio.h"
#include "platform/imageconverter.h"

#include <QFileInfo>

#include <utility>

namespace kesu {

namespace {

const QString attachFailurePrefix = QStringLiteral("Could not attach image: ");
const QString pngExtension = QStringLiteral(".png");
// Without a data folder there is no Images folder to use (and never "/Images").
const QString noFolder = QStringLiteral("No folder for application data is available.");

} // namespace

Descriptor Store::openImages(QString *description) const
{
    if (auto replaced = folderReplaced()) {
        *description = std::move(*replaced);
        return Descriptor();
    }
    return openFolderAt(m_heldFolder.descriptor(), DataFolder::images, true, description);
}

std::optional<QString> Store::attachImageFile(const QString &path)
{
    const auto fail = [this](const QString &description) {
        setError(attachFailurePrefix + description);
        return std::nullopt;
    };
    if (folder().isEmpty())
        return fail(noFolder);
    if (auto replaced = folderReplaced())
        return fail(*replaced);
    // The user chose the path, so a link to a picture is a picture.
    QString description;
    QByteArray bytes;
    if (!readRegularFile(path, Links::follow, &bytes, &description))
        return fail(description);
    if (!m_imageConverter)
        return fail(QStringLiteral("No image decoder is available."));
    const auto png = m_imageConverter->pngData(bytes, QFileInfo(path).fileName(), &description);
    if (!png)
        return fail(description);

    const QString name = uuidText(QUuid::createUuid()) + pngExtension;
    // Into the Images of the folder held, whatever its path leads to by now.
    const Descriptor images = openImages(&description);
    if (!images.valid())
        return fail(description);
    if (!writeFileAtomicallyAt(images.get(), name, *png, &description))
        return fail(QStringLiteral("The file “%1” couldn’t be written: %2").arg(name, description));
    return name;
}

std::optional<QString> Store::imageURL(const QString &name) const
{
    if (folder().isEmpty())
        return std::nullopt;
    if (!DataFolder::isPictureName(name))
        return std::nullopt;
    return images() + QLatin1Char('/') + name;
}

} // namespace kesu
