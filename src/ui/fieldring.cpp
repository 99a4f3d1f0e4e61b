#include "ui/fieldring.h"

#include "ui/focushelpers.h"
#include "ui/look.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace kesu {

InsideRing::InsideRing(QWidget *control, qreal radius, const QColor &color)
    : QWidget(control)
    , m_radius(radius)
    , m_color(color)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(control->rect());
    control->installEventFilter(this);
}

bool InsideRing::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return false;
}

void InsideRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), m_radius, m_radius);
    p.setPen(QPen(m_color, 2));
    p.drawPath(path);
}

void ringWhenFocused(QWidget *field)
{
    if (field->findChild<QWidget *>(QStringLiteral("fieldRing"), Qt::FindDirectChildrenOnly))
        return;
    // Opaque, as the other rings look on their white faces: the style's own
    // darker focus line under it would otherwise show through.
    const QColor ring = Palette::focusRing();
    const auto overWhite = [&](int channel) { return int(channel * ring.alphaF() + 255 * (1 - ring.alphaF())); };
    auto *drawn = new InsideRing(field, 4, QColor(overWhite(ring.red()), overWhite(ring.green()), overWhite(ring.blue())));
    drawn->setObjectName(QStringLiteral("fieldRing"));
    drawn->hide();
    // The focus may be the field's own text part (a date field's).
    QObject::connect(qApp, &QApplication::focusChanged, drawn, [drawn, field](QWidget *, QWidget *now) {
        const bool focused = now && (now == field || field->isAncestorOf(now));
        if (focused)
            drawn->raise();
        drawn->setVisible(focused);
    });
    markDrawsFocusRing(field);
}

} // namespace kesu
