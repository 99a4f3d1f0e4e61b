#pragma once

#include <QWidget>

class QPainter;

namespace kesu {

// The surface painted behind the quick-capture card: a light, slightly
// see-through white when frosted, the plain window colour otherwise. There
// is no blur on this desktop, so frosted reads as a lighter, translucent white.
// Without a compositor nothing can show through: the material is then drawn
// opaque, edge to edge, and the window's shape rounds the corners instead.
class MaterialBackground : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool frosted READ frosted WRITE setFrosted)

public:
    explicit MaterialBackground(bool frosted = false, QWidget *parent = nullptr);

    bool frosted() const { return m_frosted; }
    void setFrosted(bool frosted);

    // Corner radius of the card the material fills; 0 for a plain rectangle.
    qreal cornerRadius() const { return m_radius; }
    void setCornerRadius(qreal radius);

    static QColor materialColor(bool frosted, bool compositing);
    // Paints the material into rect, for views that layer more on top of it.
    static void paint(QPainter &painter, const QRectF &rect, bool frosted, bool compositing, qreal radius);

    // Whether the window this widget sits in is composited.
    bool compositing() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_frosted;
    qreal m_radius = 0;
};

} // namespace kesu
