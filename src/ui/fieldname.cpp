#include "ui/fieldname.h"

#include "ui/accessibility.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>

namespace kesu {

namespace {

// Qt's own combo box interface, but for the name: its popup list and line
// edit as children, its text as value, and the actions that open the list.
class NamedComboBox : public QAccessibleWidget
{
public:
    explicit NamedComboBox(QComboBox *box)
        : QAccessibleWidget(box, QAccessible::ComboBox)
    {
    }

    QComboBox *box() const { return static_cast<QComboBox *>(object()); }

    QString text(QAccessible::Text t) const override
    {
        QString value;
        if (t == QAccessible::Value || (t == QAccessible::Name && box()->accessibleName().isEmpty()))
            value = box()->isEditable() ? box()->lineEdit()->text() : box()->currentText();
        else if (t == QAccessible::Accelerator)
            value = QKeySequence(Qt::Key_Down).toString(QKeySequence::NativeText);
        return value.isEmpty() ? QAccessibleWidget::text(t) : value;
    }

    int childCount() const override { return box()->isEditable() ? 2 : 1; }

    QAccessibleInterface *child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(box()->view());
        if (index == 1 && box()->isEditable())
            return QAccessible::queryAccessibleInterface(box()->lineEdit());
        return nullptr;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        if (box()->isEditable() && box()->lineEdit()->rect().contains(x, y))
            return child(1);
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (child->object() == box()->view())
            return 0;
        if (box()->isEditable() && child->object() == box()->lineEdit())
            return 1;
        return -1;
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    QString localizedActionDescription(const QString &action) const override
    {
        if (action == showMenuAction() || action == pressAction())
            return QComboBox::tr("Open the combo box selection popup");
        return QAccessibleWidget::localizedActionDescription(action);
    }

    void doAction(const QString &action) override
    {
        if (action != showMenuAction() && action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        if (box()->view()->isVisible())
            box()->hidePopup();
        else
            box()->showPopup();
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }
};

QAccessibleInterface *namedComboBoxes(const QString &className, QObject *object)
{
    if (className == QLatin1String("QComboBox") && object && object->isWidgetType())
        return new NamedComboBox(static_cast<QComboBox *>(object));
    return nullptr;
}

} // namespace

void nameField(QComboBox *field, const QString &name)
{
    // Installed before any field is asked for its interface, and only once.
    static const bool installed = [] {
        QAccessible::installFactory(namedComboBoxes);
        return true;
    }();
    Q_UNUSED(installed);
    field->setAccessibleName(name);
    renewAccessibleInterface(field);

    // A screen reader chooses a row by selecting it in the closed list (the
    // row's action, or the list's selection); a mouse or key choice goes
    // through the open popup, which Qt commits itself. Commit the first
    // the same way, as the choice of a person.
    QAbstractItemView *list = field->view();
    QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, field, [field, list] {
        const QModelIndexList rows = list->selectionModel()->selectedIndexes();
        if (list->isVisible() || rows.size() != 1 || rows.constFirst().row() == field->currentIndex())
            return;
        const int row = rows.constFirst().row();
        field->setCurrentIndex(row);
        Q_EMIT field->activated(row);
        Q_EMIT field->textActivated(field->itemText(row));
    });
}

} // namespace kesu
