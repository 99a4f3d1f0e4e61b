#pragma once

#include <QAbstractButton>
#include <QColor>

namespace kesu {

// A button whose label is a layout of ordinary widgets (symbols, wrapped
// titles, a count badge). The widgets let the mouse through to the button;
// the button sizes itself by its layout and shows keyboard focus as a ring.
class LayoutButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit LayoutButton(QWidget *parent = nullptr);

    // A rounded fill behind the label; none by default.
    void setFill(const QColor &fill, qreal radius);

    // Makes a label widget part of the button's face.
    static void passThrough(QWidget *child);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill = Qt::transparent;
    qreal m_radius = 8;
};

// Shows a widget's tooltip as the literal text, never as rich text.
void setPlainToolTip(QWidget *widget, const QString &text);

} // namespace kesu
