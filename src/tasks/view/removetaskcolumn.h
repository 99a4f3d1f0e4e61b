#pragma once

#include "journal/taskboard.h"
#include "tasks/view/tasksheet.h"

#include <QUuid>

class QComboBox;
class QPushButton;

namespace kesu {

class PlainLabel;
class Store;

// The sheet that removes a list after moving all of its cards, archived ones
// too, to another list of the board. It offers the board's other lists as
// they were when it opened and closes only when the removal is saved, or on
// "Cancel" or Escape, which remove nothing. No key confirms it.
class RemoveTaskColumn : public TaskSheet
{
    Q_OBJECT

public:
    RemoveTaskColumn(Store &store, const QUuid &projectID, const TaskBoard &board, const TaskColumn &column,
                     QWidget *parent = nullptr);

    QString heading() const;
    QComboBox *targetPicker() const { return m_target; }
    // The chosen list's UUID text; "" when there is none to choose.
    QString target() const;
    QPushButton *removeButton() const { return m_remove; }

    void remove();

private:
    QUuid m_projectID;
    TaskColumn m_column;
    PlainLabel *m_heading;
    QComboBox *m_target;
    QPushButton *m_remove = nullptr;
};

} // namespace kesu
