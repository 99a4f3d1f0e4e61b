#include "tasks/view/focusring.h"

#include "ui/fieldring.h"
#include "ui/focushelpers.h"
#include "ui/look.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>

namespace kesu {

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
    if (control && !drawsFocusRing(focus) && m_scope->isAncestorOf(focus)) {
        m_ring = new InsideRing(focus, 6, Palette::focusRing());
        m_ring->setObjectName(QStringLiteral("focusRing"));
        m_ring->show();
    }
}

} // namespace kesu
