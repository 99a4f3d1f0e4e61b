#include "ui/focuskeeper.h"

#include "ui/widgets.h"

namespace kesu::focuskeeping {

QWidget *focusInside(QWidget *container)
{
    QWidget *focus = container->window()->focusWidget();
    // The container itself holds the focus only when nothing was left to
    // take it: there is no control to keep.
    return focus && focus != container && container->isAncestorOf(focus) ? focus : nullptr;
}

QWidget *controlOf(QWidget *item, const QList<QWidget *> &controls, qsizetype control, QWidget *container)
{
    QWidget *focus = control >= 0 && control < controls.size() ? controls.at(control) : nullptr;
    if (focus && focus->isVisibleTo(container))
        return focus;
    return !controls.isEmpty() && controls.first() ? controls.first() : item;
}

void land(const Spot &spot)
{
    if (spot.focus->window()->focusWidget() != spot.focus)
        spot.focus->setFocus(Qt::OtherFocusReason);
    // The fallback is no control to bring into view.
    if (!spot.fallback)
        keepFocusInView(spot.focus, spot.item);
}

} // namespace kesu::focuskeeping
