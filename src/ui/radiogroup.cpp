/*
 * Makes the buttons of a QButtonGroup act as one radio control. Every added button and every
 * toggle moves the single Tab stop to the checked button, or the first one. A key filter on each
 * button turns arrows into steps through the visible, enabled buttons in screen order, clicking
 * the one reached.
 */
#include "ui/radiogroup.h"

#include "ui/focushelpers.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QKeyEvent>

#include <algorithm>

namespace kesu {

RadioGroup::RadioGroup(QObject *parent)
    : QObject(parent)
    , m_group(new QButtonGroup(this))
{
    m_group->setExclusive(true);
    connect(m_group, &QButtonGroup::buttonToggled, this, &RadioGroup::placeTabStop);
}

void RadioGroup::addButton(QAbstractButton *button)
{
    button->setCheckable(true);
    button->setAutoExclusive(true);
    m_group->addButton(button);
    button->installEventFilter(this);
    placeTabStop();
}

QList<QAbstractButton *> RadioGroup::buttons() const
{
    return m_group->buttons();
}

void RadioGroup::setChecked(QAbstractButton *button)
{
    if (button) {
        button->setChecked(true);
        return;
    }
    // An exclusive group refuses to uncheck its checked button.
    if (QAbstractButton *checked = m_group->checkedButton()) {
        m_group->setExclusive(false);
        checked->setChecked(false);
        m_group->setExclusive(true);
    }
    // Needed when nothing was checked, since then no toggle fires to move the Tab stop.
    placeTabStop();
}

QList<QAbstractButton *> RadioGroup::inVisualOrder() const
{
    QList<QAbstractButton *> shown;
    for (QAbstractButton *b : m_group->buttons())
        if (b->isVisible() && b->isEnabled())
            shown.append(b);
    const auto place = [](QAbstractButton *b) {
        const QPoint at = b->mapTo(b->window(), QPoint(0, b->height() / 2));
        return std::pair(at.y(), at.x());
    };
    // By rows: a button whose middle lies within another's height is in its row.
    std::stable_sort(shown.begin(), shown.end(), [&](QAbstractButton *a, QAbstractButton *b) {
        const auto [ay, ax] = place(a);
        const auto [by, bx] = place(b);
        // Example: two buttons 30 high with middles at y 100 and 112 give 24 < 30, one row, so x
        // decides; at 100 and 130, 60 ≥ 30 and the upper one comes first.
        if (std::abs(ay - by) * 2 >= std::min(a->height(), b->height()))
            return ay < by;
        return ax < bx;
    });
    return shown;
}

void RadioGroup::placeTabStop()
{
    QAbstractButton *stop = m_group->checkedButton();
    if (!stop && !m_group->buttons().isEmpty())
        stop = m_group->buttons().constFirst();
    kesu::placeTabStop(m_group->buttons(), stop);
}

bool RadioGroup::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // With any modifier but the keypad flag, the button handles the key as usual.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    int step = 0;
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        step = -1;
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        step = 1;
        break;
    default:
        return false;
    }
    const QList<QAbstractButton *> order = inVisualOrder();
    const qsizetype at = order.indexOf(static_cast<QAbstractButton *>(watched));
    // An arrow on a button left out of the order, or in a group of one, is still eaten, so focus
    // stays put.
    if (at < 0 || order.size() < 2)
        return true;
    // Adding the size keeps the index non-negative: at 0 stepping -1 among three, (0 - 1 + 3) % 3
    // = 2, the last.
    QAbstractButton *next = order.at((at + step + order.size()) % order.size());
    next->setFocus(Qt::TabFocusReason);
    // click() checks the button and emits clicked, as a user's choice would.
    next->click();
    return true;
}

} // namespace kesu
