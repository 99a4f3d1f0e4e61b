/*
 * Reads picture sizes and scaled-down pictures for cards, and keeps both in process-wide QCache
 * instances. The key is the stamp: the path, the file size and the modification time. stamp builds
 * that key. naturalSize fills the size cache from the header alone. image decodes at a bounded
 * height and caches the result under the stamp plus that height. Both readers pick the format from
 * the content and apply the file's orientation, so sizes and pictures come out upright.
 */
#include "window/cards/thumbnails.h"

#include <QCache>
#include <QFileInfo>
#include <QImageReader>

namespace kesu::Thumbnails {

namespace {

QCache<QString, QSize> &sizes()
{
    // Each insert below costs the default 1, so this holds up to 4096 sizes before the least
    // recently used are dropped.
    static QCache<QString, QSize> cache(4096);
    return cache;
}

// Cost in KiB: about 64 MiB of decoded pictures.
QCache<QString, QImage> &images()
{
    static QCache<QString, QImage> cache(64 * 1024);
    return cache;
}

void prepare(QImageReader &reader)
{
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
}

bool turned(const QImageReader &reader)
{
    // Qt's 270-degree and mirrored quarter-turn transformations include this flag too, and each of
    // them swaps width and height.
    return reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
}

} // namespace

std::optional<QString> stamp(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    return path + QLatin1Char('\n') + QString::number(info.size()) + QLatin1Char('\n') +
           QString::number(info.lastModified().toMSecsSinceEpoch());
}

QSize naturalSize(const QString &stamp, const QString &path)
{
    if (const QSize *known = sizes().object(stamp))
        return *known;
    QImageReader reader(path);
    prepare(reader);
    QSize size = reader.canRead() ? reader.size() : QSize();
    if (size.isValid() && turned(reader))
        size.transpose();
    // Invalid and empty sizes are both stored as the default invalid QSize. A failed read is
    // therefore cached and not tried again until the stamp changes.
    sizes().insert(stamp, new QSize(size.isValid() && !size.isEmpty() ? size : QSize()));
    return *sizes().object(stamp);
}

QImage image(const QString &stamp, const QString &path, int maxHeight)
{
    // Each requested height gets its own entry, so the same file at two heights is decoded twice.
    const QString key = stamp + QLatin1Char('\n') + QString::number(maxHeight);
    if (const QImage *known = images().object(key))
        return *known;
    QImageReader reader(path);
    prepare(reader);
    const QSize stored = reader.size();
    // reader.size() is the size as stored, before orientation is applied, so a turned picture's
    // upright height is its stored width.
    const int uprightHeight = turned(reader) ? stored.width() : stored.height();
    // Scaling while decoding: a 12-megapixel JPEG never lands in memory whole.
    if (stored.isValid() && uprightHeight > maxHeight) {
        // Both stored sides are scaled by the same factor, which keeps the aspect. For example, a
        // turned 4000×3000 file with maxHeight 200 gives an upright height of 4000, a factor of
        // 0.05 and a scaled size of 200×150.
        const qreal factor = qreal(maxHeight) / uprightHeight;
        reader.setScaledSize(
            QSize(qMax(1, qRound(stored.width() * factor)), qMax(1, qRound(stored.height() * factor))));
    }
    const QImage decoded = reader.read();
    // The cost is the decoded size in KiB, floored at 1 so a null result still takes a place. A
    // 200×150 picture at 4 bytes a pixel costs 117.
    images().insert(key, new QImage(decoded), qMax<qsizetype>(1, decoded.sizeInBytes() / 1024));
    return decoded;
}

} // namespace kesu::Thumbnails
