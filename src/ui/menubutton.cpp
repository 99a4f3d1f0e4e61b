#include "ui/menubutton.h"

#include "ui/accessibleapp.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace kesu {

namespace {

constexpr char marked[] = "kesuMenuByActions";
// On an opener: its last input came from the keyboard.
constexpr char byKeyboard[] = "kesuOpenedByKeyboard";
// On a menu: it starts on its first item when it shows next.
constexpr char firstItem[] = "kesuStartOnFirstItem";

// Return, Enter, the Menu key and Shift+F10, which a button takes for
// "open the menu" besides Space.
bool opensByKey(QEvent *event)
{
    const auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Menu:
        return mods == Qt::NoModifier;
    case Qt::Key_F10:
        return mods == Qt::ShiftModifier;
    default:
        return false;
    }
}

void selectFirst(QMenu *menu)
{
    if (!menu->isVisible() || menu->activeAction())
        return;
    // Down from no item is Qt's own way to the first one the keyboard
    // reaches: it passes separators and disabled items, opens no submenu,
    // and tells assistive technology of the focused item.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(menu, &down);
}

// Watches openers for how they are used, and menus for when they show.
class MenuStarts : public QObject
{
public:
    static MenuStarts *instance()
    {
        static QPointer<MenuStarts> made;
        if (!made)
            made = new MenuStarts(qApp);
        return made;
    }

    void watchMenu(QMenu *menu)
    {
        // Installing again would only move it to the front: take it out first.
        menu->removeEventFilter(this);
        menu->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (auto *menu = qobject_cast<QMenu *>(watched)) {
            if (event->type() == QEvent::Show && menu->property(firstItem).toBool()) {
                menu->setProperty(firstItem, false);
                // Once shown: Qt clears the current item while it pops the menu up.
                QMetaObject::invokeMethod(
                    menu, [menu] { selectFirst(menu); }, Qt::QueuedConnection);
            }
            return false;
        }
        switch (event->type()) {
        case QEvent::KeyPress:
            noteInput(watched, true);
            if (auto *button = qobject_cast<QAbstractButton *>(watched)) {
                const auto *key = static_cast<QKeyEvent *>(event);
                const bool space = key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier;
                // A button's own menu opens on a turn of its own, Space too,
                // as its accessibility actions open it: the key is handled
                // to its end before the menu's loop starts.
                if (auto *tool = qobject_cast<QToolButton *>(button);
                    tool && tool->menu() && (space || opensByKey(event))) {
                    QMetaObject::invokeMethod(tool, &QToolButton::showMenu, Qt::QueuedConnection);
                    return true;
                }
                if (auto *push = qobject_cast<QPushButton *>(button);
                    push && push->menu() && (space || opensByKey(event))) {
                    QMetaObject::invokeMethod(push, &QPushButton::showMenu, Qt::QueuedConnection);
                    return true;
                }
                // The menu keys, and Return as on any button, press one that pops a menu up.
                if (opensByKey(event)) {
                    button->click();
                    return true;
                }
            }
            break;
        case QEvent::ShortcutOverride:
            noteInput(watched, true);
            break;
        case QEvent::ContextMenu:
            noteInput(watched, static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            noteInput(watched, false);
            break;
        default:
            break;
        }
        return false;
    }

private:
    using QObject::QObject;

    void noteInput(QObject *opener, bool keyboard)
    {
        opener->setProperty(byKeyboard, keyboard);
        // A button with a menu opens it within the handling of this input.
        QMenu *own = nullptr;
        if (auto *tool = qobject_cast<QToolButton *>(opener))
            own = tool->menu();
        else if (auto *push = qobject_cast<QPushButton *>(opener))
            own = push->menu();
        if (own) {
            own->setProperty(firstItem, keyboard);
            watchMenu(own);
        }
    }
};

class AccessibleMenuButton : public QAccessibleWidget
{
public:
    explicit AccessibleMenuButton(QToolButton *button)
        : QAccessibleWidget(button, QAccessible::ButtonMenu)
    {
    }

    QToolButton *button() const { return static_cast<QToolButton *>(object()); }

    QString text(QAccessible::Text t) const override
    {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty()) {
            // The button's own text, its mnemonic markers read as Qt reads them.
            text = button()->text();
            text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&'));
            text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
        }
        return text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.hasPopup = true;
        s.pressed = button()->isDown();
        return s;
    }

    QStringList actionNames() const override
    {
        if (!button()->isEnabled() || !button()->menu())
            return QAccessibleWidget::actionNames();
        return QStringList{pressAction(), showMenuAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        if ((action != pressAction() && action != showMenuAction()) || !button()->menu()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        // Whoever asks through an action has no pointer on the menu.
        startOnFirstItem(button()->menu());
        QMetaObject::invokeMethod(button(), &QToolButton::showMenu, Qt::QueuedConnection);
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }
};

QAccessibleInterface *menuButtons(const QString &className, QObject *object)
{
    if (className == QLatin1String("QToolButton") && object && object->property(marked).toBool())
        return new AccessibleMenuButton(static_cast<QToolButton *>(object));
    return nullptr;
}

} // namespace

void openMenuByActions(QToolButton *button)
{
    // Installed before any marked button is asked for its interface, and once.
    static const bool installed = [] {
        QAccessible::installFactory(menuButtons);
        return true;
    }();
    Q_UNUSED(installed);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setProperty(marked, true);
    opensMenus(button);
    // An interface Qt made before the mark, when a change of the button's
    // text was reported, gives way to this one.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(button);
    if (made && !dynamic_cast<AccessibleMenuButton *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void opensMenus(QWidget *opener)
{
    // Menus are heard as a screen reader expects wherever they open from.
    installAccessibleApplication();
    opener->removeEventFilter(MenuStarts::instance());
    opener->installEventFilter(MenuStarts::instance());
}

void popUpMenu(QMenu *menu, QWidget *opener, const QPoint &at)
{
    if (opener->property(byKeyboard).toBool())
        startOnFirstItem(menu);
    menu->popup(at);
}

void startOnFirstItem(QMenu *menu)
{
    installAccessibleApplication();
    if (menu->isVisible()) {
        QMetaObject::invokeMethod(
            menu, [menu] { selectFirst(menu); }, Qt::QueuedConnection);
        return;
    }
    menu->setProperty(firstItem, true);
    MenuStarts::instance()->watchMenu(menu);
}

} // namespace kesu
