#include "ui/fieldname.h"

#include "ui/accessibility.h"
#include "ui/fieldring.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>


namespace kesu {

namespace {

// Selects the field's current row in its list, as a screen reader looks for
// the chosen item there. Qt keeps that list's selection only while it is open.
void selectCurrentRow(QComboBox *field)
{
    const QModelIndex current =
        field->model()->index(field->currentIndex(), field->modelColumn(), field->rootModelIndex());
    QItemSelectionModel *selection = field->view()->selectionModel();
    if (current.isValid() && !(selection->isSelected(current) && selection->selectedIndexes().size() == 1))
        selection->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else if (!current.isValid() && selection->hasSelection())
        selection->clearSelection();
}

// Qt's own combo box interface, but for the name: its popup list and line
// edit as children, its text as value, and the actions that open the list.
// Qt's Linux bridge passes no value text on, so the current text is also the
// field's text, which the bridge does pass on and a screen reader reads after
// the name ("Shortcut, combo box, Option").
class NamedComboBox : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit NamedComboBox(QComboBox *box)
        : QAccessibleWidget(box, QAccessible::ComboBox)
    {
    }

    QComboBox *box() const { return static_cast<QComboBox *>(object()); }

    QString shown() const { return box()->isEditable() ? box()->lineEdit()->text() : box()->currentText(); }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        // An editable field's text is its line edit's, which is a child.
        if (t == QAccessible::TextInterface && !box()->isEditable())
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // The text interface: the current text, read only, without a caret.
    void selection(int, int *startOffset, int *endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override
    {
        const QString all = shown();
        startOffset = qBound(0, startOffset, int(all.size()));
        endOffset = endOffset < 0 ? int(all.size()) : qBound(startOffset, endOffset, int(all.size()));
        return all.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(shown().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

    QString text(QAccessible::Text t) const override
    {
        QString value;
        if (t == QAccessible::Value || (t == QAccessible::Name && box()->accessibleName().isEmpty()))
            value = shown();
        else if (t == QAccessible::Accelerator)
            value = QKeySequence(Qt::Key_Down).toString(QKeySequence::NativeText);
        return value.isEmpty() ? QAccessibleWidget::text(t) : value;
    }

    int childCount() const override { return box()->isEditable() ? 2 : 1; }

    QAccessibleInterface *child(int index) const override
    {
        if (index == 0) {
            // A choice made with the field's signals blocked told nobody.
            selectCurrentRow(box());
            return QAccessible::queryAccessibleInterface(box()->view());
        }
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

// Tells a new current text as a change of the field's text: Qt's own value
// change reaches the Linux bridge only as a change of the name, which here
// stays the field's. A refill of the rows is told once it is over, and only
// when it left another text.
class CurrentTextTeller : public QObject
{
public:
    explicit CurrentTextTeller(QComboBox *field)
        : QObject(field)
        , m_field(field)
        , m_told(field->currentText())
    {
        connect(field, &QComboBox::currentIndexChanged, this, &CurrentTextTeller::tell);
        connect(field->model(), &QAbstractItemModel::modelReset, this, &CurrentTextTeller::tellLater);
        connect(field->model(), &QAbstractItemModel::layoutChanged, this, &CurrentTextTeller::tellLater);
        connect(field->model(), &QAbstractItemModel::rowsInserted, this, &CurrentTextTeller::tellLater);
        connect(field->model(), &QAbstractItemModel::rowsRemoved, this, &CurrentTextTeller::tellLater);
        connect(field->model(), &QAbstractItemModel::dataChanged, this, &CurrentTextTeller::tellLater);
        selectCurrentRow(field);
    }

private:
    void tellLater()
    {
        if (m_pending)
            return;
        m_pending = true;
        QMetaObject::invokeMethod(this, &CurrentTextTeller::tell, Qt::QueuedConnection);
    }

    void tell()
    {
        m_pending = false;
        selectCurrentRow(m_field);
        const QString now = m_field->currentText();
        if (m_field->isEditable() || now == m_told)
            return;
        QAccessibleTextUpdateEvent update(m_field, 0, m_told, now);
        m_told = now;
        QAccessible::updateAccessibility(&update);
    }

    QComboBox *m_field;
    QString m_told;
    bool m_pending = false;
};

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
    new CurrentTextTeller(field);
    ringWhenFocused(field);
}

} // namespace kesu
