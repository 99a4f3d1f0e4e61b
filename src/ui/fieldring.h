#pragma once

#include <QColor>
#include <QWidget>

namespace kesu {

// A 2-pixel ring drawn inside a control's own bounds, so nothing moves:
// a child of the control, above what it draws and blind to the mouse, it
// takes the control's size and goes with it.
class InsideRing : public QWidget
{
public:
    InsideRing(QWidget *control, qreal radius, const QColor &color);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
    QColor m_color;
};

// Draws the 2-pixel focus ring the other controls wear on a field the style
// frames with a thin dark line only (a list field, the date field), while
// the field has the focus.
void ringWhenFocused(QWidget *field);

} // namespace kesu
