#include "ui/menubutton.h"

#include <QAccessibleWidget>
#include <QToolButton>

namespace kesu {

namespace {

constexpr char marked[] = "kesuMenuByActions";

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
    // An interface Qt made before the mark, when a change of the button's
    // text was reported, gives way to this one.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(button);
    if (made && !dynamic_cast<AccessibleMenuButton *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace kesu
