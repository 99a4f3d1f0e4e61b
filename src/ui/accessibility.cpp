#include "ui/accessibility.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QVariant>
#include <QWidget>
#include <private/qguiapplication_p.h>
#include <private/qspiaccessiblebridge_p.h>
#include <qpa/qplatformintegration.h>

namespace kesu {

namespace {

const char *const roleProperty = "kesuAccessibleRole";
const char *const expandedProperty = "kesuExpanded";

// A button that opens and closes a part of the page: pressed like any button,
// heard as expanded or collapsed rather than as checked.
class DisclosureInterface : public QAccessibleWidget
{
public:
    explicit DisclosureInterface(QAbstractButton *button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }

    QAbstractButton *button() const { return static_cast<QAbstractButton *>(object()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && button()->accessibleName().isEmpty())
            return QString(button()->text()).remove(QLatin1Char('&'));
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const bool expanded = isExpanded(button());
        s.expandable = true;
        s.expanded = expanded;
        s.collapsed = !expanded;
        s.pressed = button()->isDown();
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (button()->isEnabled())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &action) override
    {
        if (action == pressAction() && button()->isEnabled())
            button()->click();
        else
            QAccessibleWidget::doAction(action);
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }
};

// What a list made by setAccessibleList() holds.
class ListItems : public QObject
{
public:
    static constexpr char name[] = "kesuListItems";

    ListItems(std::function<QList<QWidget *>()> items, QObject *list)
        : QObject(list)
        , items(std::move(items))
    {
        setObjectName(QLatin1String(name));
    }

    const std::function<QList<QWidget *>()> items;
};

ListItems *listItemsOf(const QObject *list)
{
    return dynamic_cast<ListItems *>(
        list->findChild<QObject *>(QLatin1String(ListItems::name), Qt::FindDirectChildrenOnly));
}

class ListInterface : public QAccessibleWidget
{
public:
    explicit ListInterface(QWidget *list)
        : QAccessibleWidget(list, QAccessible::List)
    {
    }

    QList<QWidget *> items() const
    {
        const ListItems *source = listItemsOf(object());
        return source ? source->items() : QList<QWidget *>();
    }

    int childCount() const override { return int(items().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> shown = items();
        return index >= 0 && index < shown.size() ? QAccessible::queryAccessibleInterface(shown.at(index)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && child->object() ? int(items().indexOf(qobject_cast<QWidget *>(child->object()))) : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (QWidget *item : items())
            if (item->isVisible() && QRect(item->mapToGlobal(QPoint()), item->size()).contains(x, y))
                return QAccessible::queryAccessibleInterface(item);
        return nullptr;
    }
};

// Asked with the most derived class name first, so it answers for our own
// classes before Qt's factory answers for their Qt base class.
QAccessibleInterface *ourInterfaces(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (listItemsOf(object))
        return new ListInterface(static_cast<QWidget *>(object));
    if (auto *button = qobject_cast<QAbstractButton *>(object); button && button->property(expandedProperty).isValid())
        return new DisclosureInterface(button);
    const QVariant role = object->property(roleProperty);
    if (role.isValid())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Role(role.toInt()));
    return nullptr;
}

void installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(ourInterfaces);
        return true;
    }();
    Q_UNUSED(installed);
}

// One per window: a screen reader presents a notification when it shows, and
// reads its name.
QWidget *announcer(QWidget *window)
{
    const QString name = QStringLiteral("announcer");
    if (auto *found = window->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly))
        return found;
    auto *status = new QWidget(window);
    status->setObjectName(name);
    setAccessibleRole(status, QAccessible::Notification);
    // One transparent pixel in the corner: shown, it takes no room and no click.
    status->setFixedSize(1, 1);
    status->setAttribute(Qt::WA_TransparentForMouseEvents);
    status->setFocusPolicy(Qt::NoFocus);
    return status;
}

// An object on the AT-SPI bus, marshalled as the bridge marshals one: its
// connection's name and its path.
QVariant spiReference(const QDBusConnection &bus, const QString &path)
{
    QDBusArgument reference;
    reference.beginStructure();
    reference << bus.baseService() << QDBusObjectPath(path);
    reference.endStructure();
    return QVariant::fromValue(reference);
}

// Qt's Linux bridge (6.4) turns a state change into a signal only for the
// checked, active, enabled and focused states; a screen reader keeps the
// states it read first and never hears the change. Send the signal the
// bridge would send, on its own connection.
void tellBridgeState(QObject *object, const QString &state, bool on)
{
    QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration();
    QPlatformAccessibility *platform = integration ? integration->accessibility() : nullptr;
    auto *bridge = dynamic_cast<QSpiAccessibleBridge *>(platform);
    if (!bridge || !platform->isActive())
        return;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
    const QDBusConnection bus = bridge->dBusConnection();
    if (!iface || !bus.isConnected())
        return;
    const QString prefix = QStringLiteral("/org/a11y/atspi/accessible/");
    const QString path = prefix + QString::number(QAccessible::uniqueId(iface));
    QDBusMessage signal =
        QDBusMessage::createSignal(path, QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"));
    signal.setArguments({state, int(on), 0, QVariant::fromValue(QDBusVariant(spiReference(bus, path))),
                         spiReference(bus, prefix + QStringLiteral("root"))});
    bus.send(signal);
}

// Gives the window's notification the text; showing it anew is what makes a
// screen reader present it.
void tell(QWidget *within, const QString &text)
{
    QWidget *status = announcer(within->window());
    status->hide();
    // The same text again is news again: the name changes on the way.
    if (status->accessibleName() == text)
        status->setAccessibleName(QString());
    status->setAccessibleName(text);
    status->show();
}

// What makeUnheard() is making now: the children of its parent other than
// those it had before.
struct Making
{
    QPointer<QWidget> parent;
    QObjectList before;
};
QList<Making> &makings()
{
    static QList<Making> open;
    return open;
}

bool isBeingMade(const QWidget *widget)
{
    if (makings().isEmpty())
        return false;
    // Made on its own to be placed later: a window never shown has no
    // native window yet.
    if (const QWidget *top = widget->window(); top->parentWidget() == nullptr && !top->testAttribute(Qt::WA_WState_Created))
        return true;
    for (const Making &making : std::as_const(makings())) {
        for (const QWidget *w = widget; w && making.parent; w = w->parentWidget()) {
            if (w->parentWidget() == making.parent) {
                if (!making.before.contains(w))
                    return true;
                break;
            }
        }
    }
    return false;
}

void sendShownFocus(QAccessibleEvent *event)
{
    if (!reachesScreenReader(event))
        return;
    QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration();
    if (QPlatformAccessibility *platform = integration ? integration->accessibility() : nullptr)
        platform->notifyAccessibilityUpdate(event);
}

} // namespace

bool reachesScreenReader(QAccessibleEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(event->object());
    if (!widget || widget->isVisible())
        return true;
    return event->type() != QAccessible::Focus && !isBeingMade(widget);
}

void makeUnheard(QWidget *parent, const std::function<void()> &make)
{
    makings().append({parent, parent->children()});
    const auto done = qScopeGuard([] { makings().removeLast(); });
    make();
}

void sendNoFocusToHiddenWidgets()
{
    QAccessible::installUpdateHandler(sendShownFocus);
}

void renewAccessibleInterface(QObject *object)
{
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(object))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void setAccessibleRole(QWidget *widget, QAccessible::Role role)
{
    installFactory();
    widget->setProperty(roleProperty, int(role));
    renewAccessibleInterface(widget);
}

void setAccessibleList(QWidget *list, std::function<QList<QWidget *>()> items)
{
    installFactory();
    delete listItemsOf(list);
    new ListItems(std::move(items), list);
    renewAccessibleInterface(list);
}

QString quotedForName(const QString &text)
{
    constexpr qsizetype longest = 80;
    QString line = text.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (line.size() > longest)
        line = line.left(longest - 1).trimmed() + QStringLiteral("…");
    return line;
}

void setSpokenName(QWidget *widget, const QString &name)
{
    if (widget->accessibleName() != name)
        widget->setAccessibleName(name);
}

void setExpanded(QAbstractButton *disclosure, bool expanded)
{
    installFactory();
    const QVariant before = disclosure->property(expandedProperty);
    if (before.isValid() && before.toBool() == expanded)
        return;
    disclosure->setProperty(expandedProperty, expanded);
    if (!before.isValid()) {
        renewAccessibleInterface(disclosure);
        return;
    }
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(disclosure, changed);
    QAccessible::updateAccessibility(&event);
    // Both: a reader that hears only one keeps the other as it was, and a
    // disclosure that opened would still be read as collapsed.
    tellBridgeState(disclosure, QStringLiteral("expanded"), expanded);
    tellBridgeState(disclosure, QStringLiteral("collapsed"), !expanded);
}

void retellState(QWidget *control)
{
    QAccessible::State changed;
    changed.pressed = true;
    QAccessibleStateChangeEvent event(control, changed);
    QAccessible::updateAccessibility(&event);
    tellBridgeState(control, QStringLiteral("pressed"), false);
}

bool isExpanded(const QAbstractButton *disclosure)
{
    return disclosure->property(expandedProperty).toBool();
}

void announce(QWidget *shown, const QString &text)
{
    if (text.isEmpty())
        return;
    // Qt's own name for this; its Linux bridge drops it, so the window's
    // notification carries the text as well.
    QAccessibleEvent alert(shown, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    tell(shown, text);
}

void announceDone(QWidget *within, const QString &text)
{
    if (!text.isEmpty())
        tell(within, text);
}

void showAnnounced(QLabel *label, const std::optional<QString> &text)
{
    const bool news = text && (label->isHidden() || label->text() != *text);
    // An error that has gone takes its notification with it, or a screen
    // reader still finds the old text in the window.
    if (!text && !label->isHidden()) {
        auto *status = label->window()->findChild<QWidget *>(QStringLiteral("announcer"), Qt::FindDirectChildrenOnly);
        if (status && status->accessibleName() == label->text())
            delete status;
    }
    label->setText(text.value_or(QString()));
    label->setVisible(text.has_value());
    if (news)
        announce(label, *text);
}

} // namespace kesu
