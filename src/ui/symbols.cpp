/*
 * Turns a symbol name into a tinted, square image. renderer loads and keeps one SVG renderer per
 * requested name, render draws it centred and recoloured, and Symbols::pixmap caches the result in
 * QPixmapCache under name, device size and colour. SymbolIconEngine lets a QIcon draw the same
 * pixmaps at whatever size and pixel ratio it is painted. Names outside the table are drawn as
 * "folder", and the empty name draws nothing.
 */
#include "ui/symbols.h"

#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <memory>

namespace kesu {

namespace {

QSvgRenderer *renderer(const QString &name)
{
    // Keyed by the requested name and kept for the life of the program. A name whose file is
    // missing or fails to load is stored as a null renderer, so its load is not tried again.
    static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        const QString path = Symbols::resourcePath(Symbols::drawnName(name));
        auto loaded = std::make_shared<QSvgRenderer>();
        if (path.isEmpty() || !loaded->load(path))
            loaded.reset();
        it = cache.insert(name, loaded);
    }
    return it->get();
}

QImage render(const QString &name, QSize pixels, const QColor &color)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer *svg = renderer(name);
    // A null renderer (the empty name) or an empty size yields the cleared, fully transparent
    // image.
    if (!svg || pixels.isEmpty())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The drawings are square; centre them in whatever box is asked for.
    const int side = qMin(pixels.width(), pixels.height());
    // For a 24×16 box the side is 16 and the drawing lands at (4, 0).
    svg->render(&painter, QRectF((pixels.width() - side) / 2.0, (pixels.height() - side) / 2.0, side, side));
    // Keep the drawing's coverage and give it the requested colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    return image;
}

class SymbolIconEngine : public QIconEngine
{
public:
    SymbolIconEngine(QString name, QColor color)
        : m_name(std::move(name))
        , m_color(color)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // The pixmap is asked for in device pixels and drawn into the logical rect: a 16×16 rect
        // at ratio 2 fetches a 32×32 pixmap, which stays sharp.
        const QPixmap pm = pixmap(rect.size() * dpr, mode, state);
        painter->drawPixmap(rect, pm);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        // Only the disabled mode changes the look, keeping 35% of the colour's own alpha; other
        // modes and every state draw in the plain colour. A non-square size gets a square pixmap
        // of its shorter side.
        const QColor color = mode == QIcon::Disabled ? withAlpha(0.35) : m_color;
        const int side = qMin(size.width(), size.height());
        return Symbols::pixmap(m_name, side, color);
    }

    QIconEngine *clone() const override { return new SymbolIconEngine(m_name, m_color); }
    QString key() const override { return QStringLiteral("KesuSymbol"); }
    QString iconName() override { return m_name; }
    // True only for the empty name, since drawnName maps any other unknown name to "folder".
    bool isNull() override { return Symbols::drawnName(m_name).isEmpty(); }

private:
    QColor withAlpha(qreal factor) const
    {
        QColor c = m_color;
        // Scales the existing alpha rather than replacing it: an alpha of 0.5 becomes 0.175 at
        // factor 0.35.
        c.setAlphaF(float(c.alphaF() * factor));
        return c;
    }

    QString m_name;
    QColor m_color;
};

} // namespace

const QStringList &Symbols::names()
{
    static const QStringList all = {
        // Types of entries.
        QStringLiteral("pencil.tip"),
        QStringLiteral("circle"),
        QStringLiteral("lightbulb"),
        QStringLiteral("hammer"),
        QStringLiteral("sparkles"),
        QStringLiteral("checkmark.seal"),
        QStringLiteral("arrow.turn.down.right"),
        QStringLiteral("sun.horizon"),
        // Project symbols.
        QStringLiteral("leaf"),
        QStringLiteral("laptopcomputer"),
        QStringLiteral("camera"),
        QStringLiteral("book"),
        // Application, sidebar and pages.
        QStringLiteral("pencil.tip.crop.circle"),
        QStringLiteral("person.crop.circle"),
        QStringLiteral("sun.max"),
        QStringLiteral("rectangle.stack"),
        QStringLiteral("tray.and.arrow.down"),
        QStringLiteral("rectangle.split.3x1"),
        QStringLiteral("square.grid.2x2"),
        QStringLiteral("clock"),
        QStringLiteral("archivebox"),
        QStringLiteral("book.closed"),
        QStringLiteral("folder"),
        QStringLiteral("folder.fill"),
        QStringLiteral("plus"),
        QStringLiteral("chevron.down"),
        QStringLiteral("chevron.right"),
        QStringLiteral("arrow.right"),
        // Cards, sheets and controls.
        QStringLiteral("checkmark.circle.fill"),
        QStringLiteral("ellipsis"),
        QStringLiteral("point.topleft.down.curvedto.point.bottomright.up"),
        QStringLiteral("link"),
        QStringLiteral("photo"),
        QStringLiteral("note.text"),
        QStringLiteral("bubble.left"),
        QStringLiteral("info.circle"),
        QStringLiteral("line.3.horizontal"),
        // Quick capture and dictation.
        QStringLiteral("circle.lefthalf.filled"),
        QStringLiteral("xmark"),
        QStringLiteral("arrow.up.left.and.arrow.down.right"),
        QStringLiteral("mic.fill"),
        QStringLiteral("stop.circle.fill"),
    };
    return all;
}

bool Symbols::contains(const QString &name)
{
    // A linear search of the table.
    return names().contains(name);
}

QString Symbols::resourcePath(const QString &name)
{
    if (!contains(name))
        return {};
    return QStringLiteral(":/icons/") + name + QStringLiteral(".svg");
}

QString Symbols::drawnName(const QString &name)
{
    if (name.isEmpty() || contains(name))
        return name;
    return QStringLiteral("folder");
}

QPixmap Symbols::pixmap(const QString &name, int pixelSize, const QColor &color, qreal devicePixelRatio)
{
    // Rendered in device pixels, at least one: 16 logical pixels at ratio 1.5 give 24.
    const int device = qMax(1, qRound(pixelSize * devicePixelRatio));
    // The key holds the requested name, the device size and the colour as eight hex digits of
    // ARGB, so 12 pixels at ratio 2 and 24 at ratio 1 share one rendering.
    const QString key = QStringLiteral("kesu-symbol:%1:%2:%3").arg(name).arg(device).arg(color.rgba(), 8, 16);
    QPixmap pm;
    // QPixmapCache may evict entries when it fills; a miss simply renders again.
    if (!QPixmapCache::find(key, &pm)) {
        pm = QPixmap::fromImage(render(name, QSize(device, device), color));
        QPixmapCache::insert(key, pm);
    }
    // Set on the returned copy, so one cached rendering serves every ratio that reaches the same
    // device size, and the logical size comes back to about pixelSize.
    pm.setDevicePixelRatio(devicePixelRatio);
    return pm;
}

QIcon Symbols::icon(const QString &name, const QColor &color)
{
    // QIcon takes ownership of the engine.
    return QIcon(new SymbolIconEngine(name, color));
}

} // namespace kesu
