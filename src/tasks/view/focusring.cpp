#include "tasks/view/focusring.h"

#include "ui/focushelpers.h"
#include "ui/look.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace kesu {

namespace {

class Ring : public QWidget
{
public:
    explicit Ring(QWidget *control)
        : QWidget(control)
    {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(control->rect());
        control->installEventFilter(this);
        show();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath ring;
        ring.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
        p.setPen(QPen(Palette::focusRing(), 2));
        p.drawPath(ring);
    }
};

} // namespace

FocusRing::FocusRing(QWidget *scope)
    : QObject(scope)
    , m_scope(scope)
{
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { follow(now); });
}

void FocusRing::follow(QWidget *focus)
{
    delete m_ring;
    // The style frames a picker or a check box only after a Tab key press,
    // never when the focus is put there for the user; the shared button
    // looks draw their own ring in the same place, and one is enough.
    const bool control = qobject_cast<QAbstractButton *>(focus) || qobject_cast<QComboBox *>(focus);
    if (control && !drawsFocusRing(focus) && m_scope->isAncestorOf(focus))
        m_ring = new Ring(focus);
}

} // namespace kesu
