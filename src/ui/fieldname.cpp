#include "ui/fieldname.h"

#include "ui/accessibility.h"
#include "ui/fieldring.h"

#include <QAbstractItemView>
#include <QAccessibleTableInterface>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QHash>
#include <QLineEdit>
#include <QPointer>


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

// A row of a closed field, as a child of the field itself. Orca reads a
// closed field's new value only as the focus moving onto the row, the way it
// follows a toolkit whose closed list keeps its selection. The rows of the
// field's own list would not do: the focus would already be on the row when
// the list opens, and Orca says nothing of a focus it already has.
class ClosedRow : public QAccessibleInterface
{
public:
    ClosedRow(QComboBox *field, int row)
        : m_field(field)
        , m_row(row)
    {
    }

    bool isValid() const override { return m_field && m_row < m_field->count(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_field ? m_field->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_field); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? m_field->itemText(m_row) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        return m_field ? QRect(m_field->mapToGlobal(QPoint(0, 0)), m_field->size()) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    int row() const { return m_row; }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        const bool current = isValid() && m_field->currentIndex() == m_row;
        s.selectable = true;
        s.selected = current;
        s.focusable = true;
        s.focused = current && m_field->hasFocus();
        s.invisible = !m_field || !m_field->isVisible();
        return s;
    }

private:
    QPointer<QComboBox> m_field;
    int m_row;
};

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
        // Past the children a reader walks: a closed row stands in for a
        // row of the list only while the focus is on it.
        if (auto *row = dynamic_cast<const ClosedRow *>(child))
            return childCount() + row->row();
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

// Puts a screen reader on a row of the field's opened list: the list takes
// the focus as a whole, and its current row is the one a person hears first.
void focusListRow(QComboBox *field, int row)
{
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(field->view());
    QAccessibleTableInterface *table = list ? list->tableInterface() : nullptr;
    if (QAccessibleInterface *item = table ? table->cellAt(row, field->modelColumn()) : nullptr) {
        QAccessibleEvent focus(item, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

// Tells a new current text as a change of the field's text: Qt's own value
// change reaches the Linux bridge only as a change of the name, which here
// stays the field's. A refill of the rows is told once it is over, and only
// when it left another text. A value changed by a key on the closed field is
// also told as the focus on its row.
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
        field->installEventFilter(this);
        field->view()->installEventFilter(this);
        selectCurrentRow(field);
    }
    ~CurrentTextTeller() override
    {
        for (const QAccessible::Id id : std::as_const(m_rows))
            QAccessible::deleteAccessibleInterface(id);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_field && event->type() == QEvent::KeyPress) {
            // Whatever the key changes, it changes before the next turn.
            m_keyed = true;
            QMetaObject::invokeMethod(this, [this] { m_keyed = false; }, Qt::QueuedConnection);
        } else if (watched == m_field->view() && event->type() == QEvent::FocusIn) {
            // The list shows its rows once it has the focus.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    QAbstractItemView *list = m_field->view();
                    if (list->isVisible() && list->hasFocus() && list->currentIndex().isValid())
                        focusListRow(m_field, list->currentIndex().row());
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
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
        // After the turn: Qt's own search by letter puts a reader on the
        // hidden list's rows, and the row of the field must come last.
        if (m_keyed)
            QMetaObject::invokeMethod(this, &CurrentTextTeller::focusClosedRow, Qt::QueuedConnection);
    }

    void focusClosedRow()
    {
        const int row = m_field->currentIndex();
        if (row < 0 || !m_field->hasFocus() || m_field->view()->isVisible())
            return;
        QAccessible::Id &id = m_rows[row];
        if (!id)
            id = QAccessible::registerAccessibleInterface(new ClosedRow(m_field, row));
        QAccessibleEvent focus(QAccessible::accessibleInterface(id), QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }

    QComboBox *m_field;
    QString m_told;
    bool m_pending = false;
    bool m_keyed = false;
    // The closed field's rows heard so far, made once each, gone with the field.
    QHash<int, QAccessible::Id> m_rows;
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
    // The opened list is the field's list, not a nameless one.
    field->view()->setAccessibleName(name);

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
