#include "ui/accessibleapp.h"

#include <QAccessibleActionInterface>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QWindow>
#include <private/qguiapplication_p.h>
#include <private/qspi_constant_mappings_p.h>
#include <private/qspiaccessiblebridge_p.h>
#include <qpa/qplatformintegration.h>

namespace kesu {

namespace {

// Qt's own role for its menus; the bridge is told to present it as AT-SPI's
// "menu", which screen readers say as the keys enter one and after an item
// that opens one. Its own "popup menu" they leave unsaid.
constexpr QAccessible::Role menuRole = QAccessible::PopupMenu;

void presentMenusAsMenus()
{
    QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration();
    auto *bridge = integration ? dynamic_cast<QSpiAccessibleBridge *>(integration->accessibility()) : nullptr;
    if (!bridge)
        return;
    // The bridge fills its table once it is switched on, over what it held:
    // this is told again whenever a menu shows.
    auto &roles = const_cast<QSpiAccessibleBridge::SpiRoleMapping &>(bridge->spiRoleNames());
    if (roles.value(menuRole).spiRole() != ATSPI_ROLE_MENU)
        roles.insert(menuRole, RoleNames(ATSPI_ROLE_MENU, QStringLiteral("menu"), QStringLiteral("menu")));
}

// A menu text as Qt reads it: "&&" an ampersand, a lone "&" the key's mark.
QString spoken(QString text)
{
    return text.replace(QStringLiteral("&&"), QStringLiteral("\x01"))
        .remove(QLatin1Char('&'))
        .replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

// The menu a submenu opens from, if it is one.
QMenu *menuAbove(const QMenu *menu)
{
    QAction *opener = menu->menuAction();
    for (QObject *o : opener->associatedObjects()) {
        auto *above = qobject_cast<QMenu *>(o);
        if (above && above != menu && above->actions().contains(opener))
            return above;
    }
    return nullptr;
}

class MenuItemInterface : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    MenuItemInterface(QMenu *owner, QAction *action)
        : m_owner(owner)
        , m_action(action)
    {
    }

    bool isValid() const override { return m_owner && m_action; }
    QObject *object() const override { return m_action; }
    QWindow *window() const override { return m_owner ? m_owner->windowHandle() : nullptr; }

    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_owner); }
    int childCount() const override { return isValid() && m_action->menu() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 && childCount() ? QAccessible::queryAccessibleInterface(m_action->menu()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && childCount() && child->object() == m_action->menu() ? 0 : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        QAccessibleInterface *menu = child(0);
        return menu && menu->rect().contains(x, y) ? menu : nullptr;
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect shown = m_owner->actionGeometry(m_action);
        return {m_owner->mapToGlobal(shown.topLeft()), shown.size()};
    }

    QAccessible::Role role() const override
    {
        if (!isValid())
            return QAccessible::MenuItem;
        if (m_action->isSeparator())
            return QAccessible::Separator;
        return m_action->menu() ? menuRole : QAccessible::MenuItem;
    }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name:
            return spoken(m_action->text());
        case QAccessible::Accelerator:
            return m_action->shortcut().toString(QKeySequence::NativeText);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.invisible = !m_owner->isVisible() || !m_action->isVisible();
        const bool usable = m_action->isEnabled() && !m_action->isSeparator();
        s.disabled = !usable;
        s.focusable = usable;
        s.focused = usable && m_owner->activeAction() == m_action;
        s.checkable = m_action->isCheckable();
        s.checked = m_action->isChecked();
        s.hasPopup = m_action->menu() != nullptr;
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        if (!isValid() || m_action->isSeparator() || !m_action->isEnabled())
            return {};
        return {m_action->menu() ? showMenuAction() : pressAction()};
    }

    void doAction(const QString &name) override
    {
        if (!actionNames().contains(name))
            return;
        if (name == showMenuAction()) {
            if (m_action->menu()->isVisible())
                m_action->menu()->hide();
            else if (m_owner->isVisible())
                m_owner->setActiveAction(m_action);
            return;
        }
        // As the item chosen from the keyboard: the menus close, then it runs.
        QPointer<QAction> action = m_action;
        for (int open = 0; open < 16; ++open) {
            QWidget *popup = QApplication::activePopupWidget();
            if (!qobject_cast<QMenu *>(popup))
                break;
            popup->close();
        }
        if (action)
            action->trigger();
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<QMenu> m_owner;
    QPointer<QAction> m_action;
};

class MenuInterface : public QAccessibleWidget
{
public:
    explicit MenuInterface(QMenu *menu)
        : QAccessibleWidget(menu, menuRole)
    {
    }

    QMenu *menu() const { return static_cast<QMenu *>(object()); }

    int childCount() const override { return int(menu()->actions().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QAction *> actions = menu()->actions();
        return index >= 0 && index < actions.size() ? QAccessible::queryAccessibleInterface(actions.at(index))
                                                    : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        auto *action = child ? qobject_cast<QAction *>(child->object()) : nullptr;
        return action ? int(menu()->actions().indexOf(action)) : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        QAction *action = menu()->actionAt(menu()->mapFromGlobal(QPoint(x, y)));
        return action && !action->isSeparator() ? QAccessible::queryAccessibleInterface(action) : nullptr;
    }

    QString text(QAccessible::Text t) const override
    {
        const QString text = QAccessibleWidget::text(t);
        return text.isEmpty() && t == QAccessible::Name ? spoken(menu()->title()) : text;
    }

    // A submenu hangs from the item that opens it; any other menu is one of
    // the application's windows, whatever widget owns it.
    QAccessibleInterface *parent() const override
    {
        if (menuAbove(menu()))
            return QAccessible::queryAccessibleInterface(menu()->menuAction());
        return QAccessible::queryAccessibleInterface(qApp);
    }
};

// The menus open now that open from no other menu, in the order they opened.
QList<QPointer<QMenu>> &openMenus()
{
    static QList<QPointer<QMenu>> menus;
    menus.removeAll(nullptr);
    return menus;
}

class ApplicationInterface : public QAccessibleApplication
{
public:
    int childCount() const override { return QAccessibleApplication::childCount() + int(openMenus().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const int windows = QAccessibleApplication::childCount();
        if (index < windows)
            return QAccessibleApplication::child(index);
        const QList<QPointer<QMenu>> &menus = openMenus();
        return index - windows < menus.size() ? QAccessible::queryAccessibleInterface(menus.at(index - windows))
                                              : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const int window = QAccessibleApplication::indexOfChild(child);
        if (window >= 0 || !child)
            return window;
        const qsizetype menu = openMenus().indexOf(qobject_cast<QMenu *>(child->object()));
        return menu < 0 ? -1 : QAccessibleApplication::childCount() + int(menu);
    }
};

QAccessibleInterface *interfaces(const QString &, QObject *object)
{
    if (object == qApp)
        return new ApplicationInterface;
    if (auto *menu = qobject_cast<QMenu *>(object))
        return new MenuInterface(menu);
    if (auto *action = qobject_cast<QAction *>(object)) {
        for (QObject *o : action->associatedObjects())
            if (auto *menu = qobject_cast<QMenu *>(o))
                return new MenuItemInterface(menu, action);
    }
    return nullptr;
}

// Whether the window's focus change only lends the keyboard to a popup or
// takes it back: Qt marks the first, and the return is the window's next
// focus after it.
bool lentToPopup(QWindow *window, const QFocusEvent &focus)
{
    static constexpr char lent[] = "kesuLentToPopup";
    if (window->type() == Qt::Popup)
        return false;
    if (focus.type() == QEvent::FocusOut) {
        const bool toPopup = focus.reason() == Qt::PopupFocusReason;
        window->setProperty(lent, toPopup);
        return toPopup;
    }
    const bool back = window->property(lent).toBool();
    window->setProperty(lent, false);
    // Tab into a window moves its focus as well: that event is needed.
    return back && focus.reason() != Qt::TabFocusReason && focus.reason() != Qt::BacktabFocusReason;
}

// A field reached from the keyboard selects its text as it takes the focus,
// and the bridge hears the selection and the caret move before the focus
// itself: the field takes the focus as if by no key, and selects its text
// once the focus has been told.
bool selectAfterFocus(QLineEdit *field, const QFocusEvent &focus)
{
    const Qt::FocusReason reason = focus.reason();
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason && reason != Qt::ShortcutFocusReason)
        return false;
    QFocusEvent quiet(QEvent::FocusIn, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(field, &quiet);
    QPointer<QLineEdit> selecting = field;
    QMetaObject::invokeMethod(
        field,
        [selecting] {
            // As the field would have: its text whole, unless part of it is chosen already.
            if (selecting && selecting->hasFocus() && !selecting->hasSelectedText() && selecting->inputMask().isEmpty())
                selecting->selectAll();
        },
        Qt::QueuedConnection);
    return true;
}

class Watch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut: {
            const auto *focus = static_cast<QFocusEvent *>(event);
            // A window handing the keyboard to a popup, or taking it back,
            // tells the bridge its activation changed when it did not: the
            // application's active window stays the same throughout.
            if (auto *window = qobject_cast<QWindow *>(watched))
                return lentToPopup(window, *focus);
            if (event->type() == QEvent::FocusIn)
                if (auto *field = qobject_cast<QLineEdit *>(watched))
                    return selectAfterFocus(field, *focus);
            break;
        }
        case QEvent::Show:
        case QEvent::Hide:
            if (auto *menu = qobject_cast<QMenu *>(watched)) {
                QList<QPointer<QMenu>> &menus = openMenus();
                menus.removeAll(menu);
                if (event->type() == QEvent::Show) {
                    presentMenusAsMenus();
                    if (!menuAbove(menu))
                        menus.append(menu);
                }
            }
            break;
        default:
            break;
        }
        return false;
    }
};

} // namespace

void installAccessibleApplication()
{
    static const bool installed = [] {
        QAccessible::installFactory(interfaces);
        // An interface Qt made for the application before gives way to ours.
        if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(qApp);
            made && !dynamic_cast<ApplicationInterface *>(made))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        qApp->installEventFilter(new Watch(qApp));
        presentMenusAsMenus();
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace kesu
