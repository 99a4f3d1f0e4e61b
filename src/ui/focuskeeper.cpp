#include "ui/focuskeeper.h"

#include "ui/focushelpers.h"

#include <QAccessible>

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

QWidget *land(const Spot &spot)
{
    if (spot.fallback)
        return landOn(nullptr, spot.focus);
    if (spot.focus->window()->focusWidget() != spot.focus)
        spot.focus->setFocus(Qt::OtherFocusReason);
    keepFocusInView(spot.focus, spot.item);
    return spot.focus;
}

bool isNamedControl(QWidget *widget)
{
    if (!widget || !widget->isVisible() || !widget->isEnabled() || !(widget->focusPolicy() & Qt::TabFocus))
        return false;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    return iface && !iface->text(QAccessible::Name).trimmed().isEmpty();
}

QWidget *firstNamedControl(QWidget *within)
{
    if (!within)
        return nullptr;
    if (isNamedControl(within))
        return within;
    // The Tab order runs through the whole window; its first stop inside.
    for (QWidget *w = within->nextInFocusChain(); w && w != within; w = w->nextInFocusChain())
        if (within->isAncestorOf(w) && isNamedControl(w))
            return w;
    return nullptr;
}

QWidget *landOn(QWidget *made, QWidget *page)
{
    QWidget *focus = firstNamedControl(made);
    if (!focus)
        focus = firstNamedControl(page);
    // Nothing there to name: the page itself, rather than a control gone.
    if (!focus && page && page->isVisible()) {
        page->setFocus(Qt::OtherFocusReason);
        return page;
    }
    if (!focus)
        return nullptr;
    if (focus->window()->focusWidget() != focus)
        focus->setFocus(Qt::OtherFocusReason);
    keepFocusInView(focus, made && made->isAncestorOf(focus) ? made : nullptr);
    return focus;
}

} // namespace kesu::focuskeeping
