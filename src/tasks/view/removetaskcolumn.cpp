/*
 * Builds the sheet that removes one list of a board: a heading naming the list, a note, a picker
 * of the board's other lists, and a remove button with an error label under it. The picker stores
 * each list's id as UUID text. The button is enabled only while that text parses. remove asks
 * TaskBoards to move the tasks and drop the list, and the sheet closes only when that call reports
 * success.
 */
#include "tasks/view/removetaskcolumn.h"

#include "journal/store.h"
#include "journal/taskboards.h"
#include "journal/uuidtext.h"
#include "ui/fieldname.h"
#include "ui/look.h"
#include "ui/plainlabel.h"
#include "ui/widgets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kesu {

RemoveTaskColumn::RemoveTaskColumn(Store &store, const QUuid &projectID, const TaskBoard &board,
                                   const TaskColumn &column, QWidget *parent)
    : TaskSheet(store, parent)
    , m_projectID(projectID)
    , m_column(column)
    , m_heading(
          new PlainLabel(QStringLiteral("Remove ") + column.title + QLatin1Char('?'), serifFont(25), Palette::ink()))
    , m_target(new QComboBox)
{
    setWindowTitle(m_heading->text());
    // The content width is 450 less the two 28-pixel margins, 394. The heading and the note are
    // held to it so that wrapping does not widen the sheet.
    constexpr int inner = 450 - 56;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(18);
    // The sheet takes its layout's size hint, so a long heading that wraps makes the sheet taller
    // rather than wider.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_heading->setWordWrap(true);
    m_heading->setFixedWidth(inner);
    layout->addWidget(m_heading);
    auto *explanation = new PlainLabel(
        QStringLiteral("Keep every task by moving them to another list first. This includes archived tasks."),
        textFont(TextStyle::body), Palette::secondary());
    explanation->setWordWrap(true);
    explanation->setFixedWidth(inner);
    layout->addWidget(explanation);

    auto *picker = new QHBoxLayout;
    auto *label = new PlainLabel(QStringLiteral("Move tasks to"));
    label->setBuddy(m_target);
    nameField(m_target, QStringLiteral("Move tasks to"));
    // Lists are compared by id, so another list with the same title is still offered.
    for (const TaskColumn &other : board.columns) {
        if (other.id != column.id)
            m_target->addItem(other.title, uuidText(other.id));
    }
    // The first other list, left to right; none on a board of one list.
    m_target->setCurrentIndex(m_target->count() > 0 ? 0 : -1);
    picker->addWidget(label);
    picker->addWidget(m_target, 1);
    layout->addLayout(picker);

    m_remove = addButtons(layout, QStringLiteral("Move tasks & remove list"), ButtonStyle::bordered);
    // Under the buttons in this sheet.
    addErrorLabel(layout, inner);

    connect(m_remove, &QPushButton::clicked, this, &RemoveTaskColumn::remove);
    const auto refreshRemove = [this] { m_remove->setEnabled(parseUuid(target()).has_value()); };
    connect(m_target, &QComboBox::currentIndexChanged, this, refreshRemove);
    refreshRemove();
}

QString RemoveTaskColumn::heading() const
{
    return m_heading->text();
}

QString RemoveTaskColumn::target() const
{
    return m_target->currentIndex() < 0 ? QString() : m_target->currentData().toString();
}

void RemoveTaskColumn::remove()
{
    const std::optional<QUuid> moveTo = parseUuid(target());
    // With no list chosen nothing is removed and the sheet stays open.
    if (!moveTo)
        return;
    // On failure the sheet stays open; the error label added above is where a failure can show.
    if (TaskBoards(store()).removeTaskColumn(m_projectID, m_column.id, *moveTo))
        accept();
}

} // namespace kesu
