/*
 * Draws an accent ring over the focused button inside one scope widget. FocusRing follows the
 * application's focus changes, deletes its previous ring and, when the new focus is a button other
 * than a check box within the scope, puts a Ring child on that button. The Ring filters the
 * button's events to keep covering it as it resizes.
 */
#include "tasks/focusring.h"

#include "ui/look.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace kesu {

namespace {

class Ring : public QWidget
{
public:
    explicit Ring(QWidget *button)
        : QWidget(button)
    {
        setObjectName(QStringLiteral("focusRing"));
        // The ring covers the whole button, so clicks must pass through to it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(button->rect());
        button->installEventFilter(this);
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
        // Inset by one pixel so the 2-pixel pen stays inside the widget.
        ring.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
        p.setPen(QPen(withOpacity(Palette::accent(), 0.85), 2));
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
    // Check boxes and pickers draw their own focus frame.
    auto *button = qobject_cast<QAbstractButton *>(focus);
    if (button && !qobject_cast<QCheckBox *>(button) && m_scope->isAncestorOf(button))
        m_ring = new Ring(button);
}

} // namespace kesu
