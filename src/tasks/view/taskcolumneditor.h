#pragma once

#include "journal/taskboard.h"
#include "tasks/view/tasksheet.h"

#include <QUuid>

#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace kesu {

class PlainLabel;
class Store;

// The sheet that adds a list or renames one and sets whether its cards count
// as done. Return saves: in the name field always (a blank name is refused by
// the store and the sheet stays), elsewhere while "Save list" is enabled.
// Escape closes it as "Cancel" does, saving nothing; otherwise it closes only
// on a saved change.
class TaskColumnEditor : public TaskSheet
{
    Q_OBJECT

public:
    TaskColumnEditor(Store &store, const QUuid &projectID, const std::optional<TaskColumn> &column,
                     QWidget *parent = nullptr);

    QString heading() const;
    QLineEdit *nameField() const { return m_name; }
    QCheckBox *doneSwitch() const { return m_done; }
    QPushButton *saveButton() const { return m_save; }

    void save();

protected:
    void returnPressed(const QKeyEvent &event) override;

private:
    QUuid m_projectID;
    std::optional<TaskColumn> m_column;
    PlainLabel *m_heading;
    QLineEdit *m_name;
    QCheckBox *m_done;
    QPushButton *m_save = nullptr;
};

} // namespace kesu
