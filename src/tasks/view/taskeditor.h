#pragma once

#include "journal/taskboard.h"
#include "tasks/view/tasksheet.h"

#include <QUuid>

#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace kesu {

class DisclosureButton;
class PlainLabel;
class Store;

// The sheet that writes a new card for a list, or reworks a card, showing
// the note a card was made from. Return in the title saves (even blank: the
// store refuses and the sheet stays); Ctrl+Return saves from anywhere while
// "Save task" is enabled; Escape cancels. It closes only on a saved change.
class TaskEditor : public TaskSheet
{
    Q_OBJECT

public:
    TaskEditor(Store &store, const QUuid &projectID, const QUuid &columnID, const std::optional<TaskCard> &card,
               QWidget *parent = nullptr);

    QLineEdit *titleField() const { return m_title; }
    QPlainTextEdit *detailsField() const { return m_details; }
    QPushButton *saveButton() const { return m_save; }
    // None when the card has no note that is still in the journal.
    DisclosureButton *noteToggle() const { return m_noteToggle; }
    QScrollArea *noteView() const { return m_note; }
    QString heading() const;
    QString projectLine() const;
    // The card the sheet wrote, once it has saved.
    std::optional<QUuid> savedCard() const { return m_saved; }

    void save();

protected:
    void returnPressed(const QKeyEvent &event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refreshSave();

    QUuid m_projectID;
    QUuid m_columnID;
    std::optional<TaskCard> m_card;
    std::optional<QUuid> m_saved;
    PlainLabel *m_heading;
    PlainLabel *m_project;
    QLineEdit *m_title;
    QPlainTextEdit *m_details;
    DisclosureButton *m_noteToggle = nullptr;
    QScrollArea *m_note = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace kesu
