/*
 * Paints a button whose face is its own child widgets: a rounded fill, slightly darker while
 * pressed, and a 2-pixel accent ring while it has focus. passThrough() lets clicks on label
 * children reach the button. setPlainToolTip() adds a filter that shows the tooltip as escaped
 * plain text.
 */
#include "ui/layoutbutton.h"

#include "ui/look.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QToolTip>

namespace kesu {

namespace {

class PlainToolTip : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Takes every ToolTip event of the watched widget and shows its text as plain text, so any
        // markup in it appears literally.
        if (event->type() != QEvent::ToolTip)
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        const auto *help = static_cast<QHelpEvent *>(event);
        QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(widget->toolTip(), Qt::WhiteSpaceNormal),
                           widget);
        return true;
    }
};

} // namespace

LayoutButton::LayoutButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void LayoutButton::setFill(const QColor &fill, qreal radius)
{
    m_fill = fill;
    m_radius = radius;
    update();
}

void LayoutButton::passThrough(QWidget *child)
{
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
    child->setFocusPolicy(Qt::NoFocus);
}

void LayoutButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by one pixel so the 2-pixel pen, centred on the path, stays inside the widget.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(box, m_radius, m_radius);
    QColor fill = m_fill;
    // A transparent fill stays invisible when pressed.
    if (isDown() && fill.alpha() > 0)
        fill = fill.darker(104);
    painter.fillPath(shape, fill);
    if (hasFocus()) {
        painter.setPen(QPen(withOpacity(Palette::accent(), 0.8), 2));
        painter.drawPath(shape);
    }
}

void setPlainToolTip(QWidget *widget, const QString &text)
{
    widget->setToolTip(text);
    // The filter is a child of the widget, so this check keeps repeated calls from installing a
    // second filter.
    if (!widget->findChild<PlainToolTip *>(QString(), Qt::FindDirectChildrenOnly))
        widget->installEventFilter(new PlainToolTip(widget));
}

} // namespace kesu
