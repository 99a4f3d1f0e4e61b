#include "tasks/view/tasksheet.h"

#include "journal/store.h"
#include "ui/look.h"
#include "ui/plainlabel.h"
#include "ui/sheetparts.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

namespace kesu {

TaskSheet::TaskSheet(Store &store, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_error(new PlainLabel({}, textFont(TextStyle::body), Palette::error()))
{
    setWindowModality(Qt::WindowModal);
}

void TaskSheet::addErrorLabel(QBoxLayout *column, int width)
{
    m_error->setWordWrap(true);
    if (width > 0)
        m_error->setFixedWidth(width);
    column->addWidget(m_error);
    // Only once it has a parent: shown without one, it would be a window.
    connect(&m_store, &Store::errorChanged, this, &TaskSheet::refreshError);
    refreshError();
}

QPushButton *TaskSheet::addButtons(QBoxLayout *column, const QString &confirm, ButtonStyle confirmStyle)
{
    const SheetButtons buttons = addSheetButtons(*this, column, confirm, confirmStyle, Palette::accent());
    m_cancel = buttons.cancel;
    return buttons.confirm;
}

void TaskSheet::refreshError()
{
    const std::optional<QString> &error = m_store.error();
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
}

bool TaskSheet::isReturn(const QKeyEvent &event)
{
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

void TaskSheet::returnPressed(const QKeyEvent &) {}

void TaskSheet::keyPressEvent(QKeyEvent *event)
{
    // Each key has one path: the fields and the buttons leave Return to the
    // sheet, which is where it is handled. Escape is the dialog's own reject.
    if (isReturn(*event)) {
        returnPressed(*event);
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace kesu
