/*
 * Builds the sheet that adds a list to a project's board or edits an existing one, and saves it
 * through TaskBoards. The constructor chooses the heading, the prefilled name and the checkbox
 * state from whether a column was passed in. The Save button is enabled only while the trimmed
 * name is non-empty. save() calls editTaskColumn when a column was given and addTaskColumn
 * otherwise. The sheet closes only when the store reports success.
 */
#include "tasks/view/taskcolumneditor.h"

#include "journal/store.h"
#include "journal/taskboards.h"
#include "ui/look.h"
#include "ui/plainlabel.h"
#include "ui/widgets.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kesu {

TaskColumnEditor::TaskColumnEditor(Store &store, const QUuid &projectID, const std::optional<TaskColumn> &column,
                                   QWidget *parent)
    : TaskSheet(store, parent)
    , m_projectID(projectID)
    , m_column(column)
    , m_heading(new PlainLabel(column ? QStringLiteral("Make this list yours.") : QStringLiteral("Add a list."),
                               serifFont(26), Palette::ink()))
    , m_name(new QLineEdit(column ? column->title : QString()))
    , m_done(new QCheckBox(QStringLiteral("Tasks in this list count as done")))
{
    setWindowTitle(m_heading->text());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(20);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_heading);
    m_name->setPlaceholderText(QStringLiteral("List name"));
    m_name->setAccessibleName(QStringLiteral("List name"));
    // The field, the explanation and the error label all get this width: 430 less the two 28-pixel
    // margins. This keeps the three lined up.
    m_name->setMinimumWidth(430 - 56);
    layout->addWidget(m_name);
    // When adding a list there is no column, so the box starts unchecked.
    m_done->setChecked(column && column->marksDone);
    m_done->setAccessibleName(m_done->text());
    layout->addWidget(m_done);
    auto *explanation = new PlainLabel(
        QStringLiteral("A task becomes open again when moved to a list that does not mark tasks as done."),
        textFont(TextStyle::caption), Palette::secondary());
    explanation->setWordWrap(true);
    explanation->setFixedWidth(430 - 56);
    layout->addWidget(explanation);
    addErrorLabel(layout, 430 - 56);
    m_save = addButtons(layout, QStringLiteral("Save list"), ButtonStyle::borderedProminent);

    connect(m_save, &QPushButton::clicked, this, &TaskColumnEditor::save);
    // A name made only of spaces trims to empty, so it keeps Save disabled. The lambda is called
    // once below, after connecting, so the button's first state matches the prefilled title.
    const auto refreshSave = [this] { m_save->setEnabled(!m_name->text().trimmed().isEmpty()); };
    connect(m_name, &QLineEdit::textChanged, this, refreshSave);
    refreshSave();
}

QString TaskColumnEditor::heading() const
{
    return m_heading->text();
}

void TaskColumnEditor::save()
{
    // Whether this adds or edits is fixed at construction by m_column. An edit passes the original
    // column's id, so renaming never creates a second list.
    const bool saved =
        m_column ? TaskBoards(store()).editTaskColumn(m_projectID, m_column->id, m_name->text(), m_done->isChecked())
                 : TaskBoards(store()).addTaskColumn(m_projectID, m_name->text(), m_done->isChecked());
    // On failure the sheet stays open with what was typed.
    if (saved)
        accept();
}

void TaskColumnEditor::returnPressed(const QKeyEvent &)
{
    // In the name field, Return tries to save whatever the button shows. Elsewhere it saves only
    // while Save is enabled, that is, while the trimmed name is non-empty.
    if (m_name->hasFocus() || m_save->isEnabled())
        save();
}

} // namespace kesu
