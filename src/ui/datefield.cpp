#include "ui/datefield.h"

#include "ui/fieldring.h"

#include <QAccessibleWidget>
#include <QLineEdit>
#include <QLocale>

namespace kesu {

namespace {

// What QLineEdit leaves before its text.
constexpr int textIndent = 2;

// Qt's spin box interface gives the date as the number 0 in a range of 0 to
// 0; this one gives it as text, and the field's text to read, as shown. (Qt
// gives the field's own line edit no interface of its own.)
class AccessibleDateField : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit AccessibleDateField(DateField *field)
        : QAccessibleWidget(field, QAccessible::SpinBox)
    {
    }

    DateField *field() const { return static_cast<DateField *>(object()); }
    QLineEdit *line() const { return field()->textField(); }

    // Reading the shown text.
    QString text(int startOffset, int endOffset) const override
    {
        return line()->text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(line()->text().size()); }
    int cursorPosition() const override { return line()->cursorPosition(); }
    void setCursorPosition(int position) override { line()->setCursorPosition(position); }
    int selectionCount() const override { return line()->hasSelectedText() ? 1 : 0; }
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && line()->hasSelectedText()) {
            *startOffset = line()->selectionStart();
            *endOffset = line()->selectionEnd();
        }
    }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int) override { line()->deselect(); }
    void setSelection(int, int startOffset, int endOffset) override
    {
        line()->setSelection(startOffset, endOffset - startOffset);
    }
    QRect characterRect(int offset) const override
    {
        // The short date never scrolls inside its field: each character
        // stands at its advance from the text's start.
        const QString shown = line()->text();
        const QFontMetrics metrics = line()->fontMetrics();
        const QRect inner = line()->contentsRect().marginsRemoved(line()->textMargins());
        const QPoint start(inner.left() + textIndent + metrics.horizontalAdvance(shown.left(offset)),
                           inner.top() + (inner.height() - metrics.height()) / 2);
        return QRect(line()->mapToGlobal(start), QSize(metrics.horizontalAdvance(shown.mid(offset, 1)), metrics.height()));
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        return line()->cursorPositionAt(line()->mapFromGlobal(point));
    }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return field()->spokenDate();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = !field()->isReadOnly();
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
};

QAccessibleInterface *dateFields(const QString &className, QObject *object)
{
    if (className == QLatin1String(DateField::staticMetaObject.className()) && object && object->isWidgetType())
        return new AccessibleDateField(static_cast<DateField *>(object));
    return nullptr;
}

} // namespace

DateField::DateField(QWidget *parent)
    : QDateEdit(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(dateFields);
        return true;
    }();
    Q_UNUSED(installed);
    // An interface Qt made while the base was being built gives way to this one.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(this);
    if (made && !dynamic_cast<AccessibleDateField *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    ringWhenFocused(this);
    connect(this, &QDateEdit::dateChanged, this, [this] {
        QAccessibleValueChangeEvent event(this, spokenDate());
        QAccessible::updateAccessibility(&event);
    });
}

QString DateField::spokenDate() const
{
    return locale().toString(date(), QLocale::LongFormat);
}

bool DateField::focusNextPrevChild(bool next)
{
    // Past QDateTimeEdit, which moves between the date's sections.
    return QAbstractSpinBox::focusNextPrevChild(next);
}

} // namespace kesu
