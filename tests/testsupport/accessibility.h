#pragma once

// Walks the accessibility tree of shown widgets, as a screen reader does, and
// reports controls that cannot be told apart or that only look used.
#include "ui/symbols.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QDialog>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <QtTest>

#include <functional>
#include <optional>

namespace testsupport {

inline QAccessibleInterface *accessibleOf(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// What a person can reach with the keyboard or press, toggle or open with an
// action. A scroll bar's steps are no such action.
inline bool isControl(QAccessibleInterface *iface)
{
    const QAccessible::State state = iface->state();
    if (state.invisible || state.disabled)
        return false;
    if (state.focusable)
        return true;
    if (QAccessibleActionInterface *actions = iface->actionInterface()) {
        for (const QString &action : actions->actionNames())
            if (action == QAccessibleActionInterface::pressAction() ||
                action == QAccessibleActionInterface::toggleAction() ||
                action == QAccessibleActionInterface::showMenuAction())
                return true;
    }
    return false;
}

// Shown objects below root, depth first in the tree's order.
inline QList<QAccessibleInterface *> shownObjects(QWidget *root)
{
    QList<QAccessibleInterface *> found;
    std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *iface) {
        if (!iface || iface->state().invisible)
            return;
        found.append(iface);
        for (int i = 0; i < iface->childCount(); ++i)
            walk(iface->child(i));
    };
    walk(accessibleOf(root));
    return found;
}

inline QList<QAccessibleInterface *> shownControls(QWidget *root)
{
    QList<QAccessibleInterface *> controls;
    for (QAccessibleInterface *iface : shownObjects(root))
        if (isControl(iface))
            controls.append(iface);
    return controls;
}

inline QString describe(QAccessibleInterface *iface)
{
    QStringList path;
    for (QObject *o = iface->object(); o; o = o->parent()) {
        path.prepend(QString::fromLatin1(o->metaObject()->className()) +
                     (o->objectName().isEmpty() ? QString() : QLatin1Char('#') + o->objectName()));
        if (path.size() == 4)
            break;
    }
    return path.join(QStringLiteral(" > ")) + QStringLiteral(" \"") + iface->text(QAccessible::Name) + QLatin1Char('"');
}

// Controls without a name, named by a bare symbol, fields named by their
// value, and controls sharing a name with another of the same card; a card
// is any widget isCard accepts.
inline QStringList namingFaults(QWidget *root, const std::function<bool(QWidget *)> &isCard = {})
{
    QStringList faults;
    QHash<QWidget *, QHash<QString, int>> namesPerCard;
    for (QAccessibleInterface *iface : shownControls(root)) {
        const QString name = iface->text(QAccessible::Name).trimmed();
        if (name.isEmpty())
            faults.append(QStringLiteral("no name: ") + describe(iface));
        else if (kesu::Symbols::contains(name))
            faults.append(QStringLiteral("a symbol's name: ") + describe(iface));
        else if (iface->role() == QAccessible::ComboBox && name == iface->text(QAccessible::Value))
            faults.append(QStringLiteral("a field named by its value: ") + describe(iface));
        if (!isCard || name.isEmpty())
            continue;
        for (QObject *o = iface->object(); o && o != root; o = o->parent()) {
            auto *w = qobject_cast<QWidget *>(o);
            if (w && isCard(w)) {
                if (++namesPerCard[w][name] == 2)
                    faults.append(QStringLiteral("a name twice in one card: ") + describe(iface));
                break;
            }
        }
    }
    return faults;
}

// Lets queued refreshes and deferred deletions run, as after a real click.
inline void settleEvents()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// A choice is found again by its name, its role and the names above it, for
// a page may build its widgets anew after each change. A tick is renamed by
// its state ("Mark “…” not done"): failing its name, a choice is the same
// control, else the one control in its place whose name no choice had.
struct ChoiceKey
{
    QStringList names;
    QAccessible::Role role;
    QPointer<QObject> object;
};

inline ChoiceKey keyOf(QAccessibleInterface *iface, QWidget *root)
{
    ChoiceKey key{{}, iface->role(), iface->object()};
    for (QAccessibleInterface *i = iface; i && i->object() != root; i = i->parent())
        key.names.append(i->text(QAccessible::Name));
    return key;
}

inline QAccessibleInterface *find(QWidget *root, const ChoiceKey &key, const QList<ChoiceKey> &known = {})
{
    QAccessibleInterface *same = nullptr;
    QList<QAccessibleInterface *> renamed;
    for (QAccessibleInterface *iface : shownControls(root)) {
        if (iface->role() != key.role)
            continue;
        const QStringList names = keyOf(iface, root).names;
        if (names == key.names)
            return iface;
        if (key.object && iface->object() == key.object)
            same = iface;
        else if (names.mid(1) == key.names.mid(1) &&
                 std::none_of(known.begin(), known.end(), [&](const ChoiceKey &k) { return k.names == names; }))
            renamed.append(iface);
    }
    if (same)
        return same;
    return renamed.size() == 1 && !known.isEmpty() ? renamed.constFirst() : nullptr;
}

// A check box or radio button that keeps its own checked state. The
// sidebar's rows are heard as radio buttons but are chosen by the window's
// state, which their own tests cover.
inline bool isChoice(QAccessibleInterface *iface)
{
    auto *button = qobject_cast<QAbstractButton *>(iface->object());
    return (iface->role() == QAccessible::RadioButton || iface->role() == QAccessible::CheckBox) && button &&
           button->isCheckable();
}

// What a change shows: the caller's bound values, then each shown control's
// name and whether it is checked.
inline QString snapshot(QWidget *root, const std::function<QString()> &bound)
{
    QStringList parts{bound()};
    for (QAccessibleInterface *iface : shownControls(root))
        parts.append(iface->text(QAccessible::Name) + (iface->state().checked ? QStringLiteral(" ✓") : QString()));
    return parts.join(QLatin1Char('\n'));
}

// Every accessible action of every exclusive choice (radio button) and check
// box below root must do what a click does: the same bound values, the same
// page, and one checked choice per group. Focus is not a choice's action.
inline QStringList choiceFaults(QWidget *root, const std::function<QString()> &bound)
{
    QStringList faults;
    QList<ChoiceKey> keys;
    for (QAccessibleInterface *iface : shownControls(root))
        if (isChoice(iface))
            keys.append(keyOf(iface, root));

    const auto press = [&](const ChoiceKey &key) {
        QAccessibleInterface *iface = find(root, key, keys);
        if (iface)
            static_cast<QAbstractButton *>(iface->object())->click();
        settleEvents();
        return iface != nullptr;
    };
    // A radio button is left by clicking another of its group, a check box by
    // clicking it again.
    const auto leave = [&](const ChoiceKey &key) {
        QAccessibleInterface *iface = find(root, key, keys);
        if (!iface)
            return false;
        if (key.role == QAccessible::CheckBox)
            return press(key);
        QWidget *group = static_cast<QWidget *>(iface->object())->parentWidget();
        for (auto *other : group->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly)) {
            if (other != iface->object() && other->isVisible() && other->isCheckable()) {
                other->click();
                settleEvents();
                return true;
            }
        }
        return false;
    };

    for (const ChoiceKey &key : std::as_const(keys)) {
        const QString what = key.names.constFirst();
        QAccessibleInterface *first = find(root, key);
        if (!first) {
            faults.append(QStringLiteral("gone before it was tried: ") + what);
            continue;
        }
        // The group's choice before, to come back to for the next choices.
        std::optional<ChoiceKey> chosen;
        if (key.role == QAccessible::RadioButton) {
            QWidget *group = static_cast<QWidget *>(first->object())->parentWidget();
            for (auto *b : group->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly))
                if (b->isVisible() && b->isChecked())
                    chosen = keyOf(accessibleOf(b), root);
        }
        const QStringList actions = first->actionInterface() ? first->actionInterface()->actionNames() : QStringList();
        for (const QString &action : actions) {
            if (action == QAccessibleActionInterface::setFocusAction())
                continue;
            if (key.role == QAccessible::RadioButton && !leave(key)) {
                faults.append(QStringLiteral("alone in its group: ") + what);
                break;
            }
            const QString before = snapshot(root, bound);
            if (!press(key)) {
                faults.append(QStringLiteral("gone after a change: ") + what);
                break;
            }
            const QString clicked = snapshot(root, bound);
            leave(key);
            if (snapshot(root, bound) != before) {
                faults.append(QStringLiteral("a click cannot be undone: ") + what);
                break;
            }
            QAccessibleInterface *iface = find(root, key);
            QPointer<QAbstractButton> button = static_cast<QAbstractButton *>(iface->object());
            iface->actionInterface()->doAction(action);
            // A press is a click animated on a timer.
            (void)QTest::qWaitFor([&] { return button.isNull() || !button->isDown(); });
            settleEvents();
            const QString acted = snapshot(root, bound);
            if (acted != clicked)
                faults.append(QStringLiteral("%1 on %2 does not do what a click does:\n%3\n--- after a click:\n%4")
                                  .arg(action, what, acted, clicked));
            if (key.role == QAccessible::RadioButton) {
                int checked = 0;
                if (QAccessibleInterface *now = find(root, key)) {
                    QWidget *group = static_cast<QWidget *>(now->object())->parentWidget();
                    for (auto *b : group->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly))
                        checked += b->isVisible() && b->isChecked();
                }
                if (checked != 1)
                    faults.append(QStringLiteral("%1 checked in the group of %2").arg(checked).arg(what));
            }
            // Back to the state before, for the next choice.
            if (key.role == QAccessible::CheckBox)
                leave(key);
        }
        if (chosen)
            press(*chosen);
    }
    return faults;
}

// Objects whose name, description or value shows a modifier sign that Linux
// keyboards do not print on their keys (⌥ ⌃ ⌘).
inline QStringList keySignFaults(QWidget *root)
{
    QStringList faults;
    for (QAccessibleInterface *iface : shownObjects(root)) {
        for (const QAccessible::Text text : {QAccessible::Name, QAccessible::Description, QAccessible::Value}) {
            const QString shown = iface->text(text);
            if (shown.contains(u'⌥') || shown.contains(u'⌃') || shown.contains(u'⌘')) {
                faults.append(QStringLiteral("a key sign Linux keyboards lack: ") + describe(iface));
                break;
            }
        }
    }
    return faults;
}

// Fails the running test with every naming and choice fault below root.
inline void verifyNamesAndChoices(QWidget *root, const std::function<QString()> &bound,
                                  const std::function<bool(QWidget *)> &isCard = {})
{
    const QStringList naming = namingFaults(root, isCard);
    QVERIFY2(naming.isEmpty(), qPrintable(naming.join(QLatin1Char('\n'))));
    const QStringList signs = keySignFaults(root);
    QVERIFY2(signs.isEmpty(), qPrintable(signs.join(QLatin1Char('\n'))));
    const QStringList choices = choiceFaults(root, bound);
    QVERIFY2(choices.isEmpty(), qPrintable(choices.join(QLatin1Char('\n'))));
}

// Roles and states that tell a screen reader the wrong thing: a window heard
// as a plain pane, a tick without its checked state, a picture heard as a
// button that cannot be pressed, a disclosure without its expanded state, a
// list field without its own name or value, a key sign read out in a name,
// a radio button whose group has no name or holds more than the group.
inline QStringList roleFaults(QWidget *root)
{
    QStringList faults;
    if (root->isWindow()) {
        const QAccessible::Role role = accessibleOf(root)->role();
        if (role != QAccessible::Window && role != QAccessible::Dialog)
            faults.append(QStringLiteral("a window heard as role %1: ").arg(role) + describe(accessibleOf(root)));
    }
    // A tick is named by what pressing it does to its item.
    static const QRegularExpression tick(QStringLiteral("^Mark “.*” (not )?done$"));
    const QSet<QString> chevrons{QStringLiteral("chevron.right"), QStringLiteral("chevron.down")};
    const auto isButton = [](QAccessibleInterface *iface) {
        return iface->role() == QAccessible::Button || iface->role() == QAccessible::CheckBox;
    };
    for (QAccessibleInterface *iface : shownObjects(root)) {
        QObject *object = iface->object();
        const QString symbol = object ? object->property("symbolName").toString() : QString();
        const QAccessible::State state = iface->state();
        if (qobject_cast<QAbstractButton *>(object) && isButton(iface)) {
            if (tick.match(iface->text(QAccessible::Name)).hasMatch() && !state.checkable)
                faults.append(QStringLiteral("a tick without a checked state: ") + describe(iface));
            if (!symbol.isEmpty() && state.disabled && static_cast<QWidget *>(object)->focusPolicy() == Qt::NoFocus)
                faults.append(QStringLiteral("a picture heard as a disabled button: ") + describe(iface));
        }
        if (chevrons.contains(symbol)) {
            // The chevron is the button's own icon or a picture on its face.
            QAccessibleInterface *button = iface;
            while (button && !qobject_cast<QAbstractButton *>(button->object()))
                button = button->parent();
            const bool open = symbol == QLatin1String("chevron.down");
            if (!button)
                faults.append(QStringLiteral("a chevron outside a button: ") + describe(iface));
            else if (!button->state().expandable || button->state().expanded != open ||
                     button->state().collapsed == open)
                faults.append(QStringLiteral("a disclosure without its expanded state: ") + describe(button));
        }
        if (iface->role() == QAccessible::ComboBox && !state.invisible) {
            const QString name = iface->text(QAccessible::Name).trimmed();
            if (name.isEmpty() || name == iface->text(QAccessible::Value))
                faults.append(QStringLiteral("a list field not named by its field: ") + describe(iface));
        }
        // A screen reader names a radio button's group, and counts its place,
        // from what holds it: a named group holding the group's buttons alone,
        // or a named list, whose place is counted among its rows (the
        // sidebar's choices, heard as chosen or not).
        if (iface->role() == QAccessible::RadioButton && !state.invisible) {
            QAccessibleInterface *group = iface->parent();
            const QAccessible::Role holder = group ? group->role() : QAccessible::NoRole;
            bool grouped = (holder == QAccessible::Grouping || holder == QAccessible::List) &&
                           !group->text(QAccessible::Name).trimmed().isEmpty();
            for (int i = 0; grouped && holder == QAccessible::Grouping && i < group->childCount(); ++i)
                grouped = group->child(i)->role() == QAccessible::RadioButton;
            if (!grouped)
                faults.append(QStringLiteral("a radio button outside a named group of its own: ") + describe(iface));
        }
        if (isControl(iface) && iface->text(QAccessible::Name).contains(QChar(0x21B5)))
            faults.append(QStringLiteral("a key sign in a name: ") + describe(iface));
    }
    return faults;
}

inline void verifyRoles(QWidget *root)
{
    const QStringList faults = roleFaults(root);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

} // namespace testsupport

namespace testsupport {

// Whether the widget is in sight in every scroll area around it and in its
// window: whole where it fits, else filling the view.
inline bool inSightOfScrollAreas(QWidget *widget)
{
    QRect shown(QPoint(), widget->size());
    for (QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(w);
        QWidget *view = area ? area->viewport() : w->isWindow() ? w : nullptr;
        if (!view || !view->isAncestorOf(widget))
            continue;
        const QRect control(widget->mapTo(view, QPoint()), widget->size());
        const QRect seen = view->rect();
        const bool fits = control.width() <= seen.width() && control.height() <= seen.height();
        if (fits ? !seen.contains(control) : !seen.intersects(control))
            return false;
    }
    return true;
}

// Tabs through the window's controls from the focused one for this many
// rounds, as a keyboard user does, and reports each stop where the focus is
// out of sight (after the window has had its turn to scroll to it) and each
// control Tab does not leave. The second round starts on a scrolled page.
inline QStringList tabFaults(QWidget *window, int rounds = 2)
{
    QStringList faults;
    QWidget *start = QApplication::focusWidget();
    if (!start || !window->isAncestorOf(start))
        return {QStringLiteral("no control of the window has the focus")};
    const auto name = [](QWidget *w) {
        QAccessibleInterface *iface = accessibleOf(w);
        return QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" \"") +
               (iface ? iface->text(QAccessible::Name) : QString()) + QLatin1Char('"');
    };
    int round = 0;
    // A bound for a chain that never comes back to its start.
    for (int stop = 0; stop < 1000 && round < rounds; ++stop) {
        QWidget *from = QApplication::focusWidget();
        QTest::keyClick(from, Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        if (!now || !window->isAncestorOf(now)) {
            faults.append(QStringLiteral("Tab left the window from ") + name(from));
            break;
        }
        if (now == from) {
            faults.append(QStringLiteral("Tab does not leave ") + name(now));
            // Past it as the widget chain goes, to walk on.
            now = from->nextInFocusChain();
            while (now != from && (!(now->focusPolicy() & Qt::TabFocus) || !now->isVisible() || !now->isEnabled()))
                now = now->nextInFocusChain();
            now->setFocus(Qt::TabFocusReason);
        }
        if (!QTest::qWaitFor([now] { return inSightOfScrollAreas(now); }, 2000))
            faults.append(QStringLiteral("out of sight at %1: ").arg(now->mapTo(window, QPoint()).y()) + name(now));
        if (now == start)
            ++round;
    }
    return faults;
}

} // namespace testsupport
