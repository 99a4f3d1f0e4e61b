#pragma once

#include "journal/taskboard.h"
#include "tasks/taskeditorrequest.h"
#include "tasks/view/archivedtasks.h"
#include "tasks/view/boardscroller.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QDialog;
class QHBoxLayout;
class QPushButton;

namespace kesu {

class CardTravel;
class DragEdgeScroll;
template<typename Key>
class FocusKeeper;
class PlainLabel;
class ProjectSelection;
class Store;
class TaskColumnView;

// The "Tasks" section: the board of the project the window's filter names,
// its archived cards, and the sheets that write cards and lists.
//
// Hosting: the window hands over its store and its project filter as a
// ProjectSelection (see projectselection.h) and keeps the view while the user
// is elsewhere, following the store; each visit starts afresh (startAfresh()
// as the user leaves). prepare() runs when the view is made, on each visit
// and after every change of the selection, from the picker here or from the
// window; it writes "all" back when the selection names no project.
class TasksView : public QWidget
{
    Q_OBJECT

public:
    TasksView(Store &store, ProjectSelection &selection, QWidget *parent = nullptr);
    ~TasksView() override;

    void prepare();
    // Back to how a new view starts: the board view scrolled to its first
    // list, nothing lifted, no sheet.
    void startAfresh();
    // Runs a queued refresh now, so the board shows up to date at once.
    void refreshNow();

    // Gives the focus to the card, brought into view; false when the board
    // shows no such card.
    bool focusCard(const QUuid &cardID);

    // The selection's project, and its board; none when either is missing.
    std::optional<QUuid> projectID() const;
    std::optional<TaskBoard> board() const;

    // The card being moved and the two lists it goes between.
    std::optional<QUuid> liftedCard() const { return m_liftedCard; }
    std::optional<QUuid> liftedSource() const { return m_liftedSource; }
    std::optional<QUuid> liftedDestination() const { return m_liftedDestination; }
    void lift(const QUuid &cardID, const QUuid &destinationID);
    int columnLayer(const QUuid &columnID) const;

    bool showArchived() const { return m_showArchived; }
    void setShowArchived(bool on);

    // What the sheets open for; each is cleared when its sheet closes.
    bool addingColumn() const { return m_addingColumn; }
    std::optional<TaskColumn> editingColumn() const { return m_editingColumn; }
    std::optional<TaskColumn> removingColumn() const { return m_removingColumn; }
    std::optional<TaskEditorRequest> taskEditor() const { return m_taskEditor; }

    // The shown parts, for the window and for tests.
    QComboBox *picker() const { return m_picker; }
    QCheckBox *archivedToggle() const { return m_archivedToggle; }
    QPushButton *addListButton() const { return m_addList; }
    QWidget *noProjectView() const { return m_noProject; }
    QWidget *boardView() const { return m_boardView; }
    ArchivedTasksView *archivedView() const { return m_archived; }
    BoardScroller *boardScroller() const { return m_scroll; }
    PlainLabel *errorLabel() const { return m_error; }
    QList<TaskColumnView *> columnViews() const { return m_orderedLists; }
    TaskColumnView *columnView(const QUuid &columnID) const { return m_lists.value(columnID); }
    // The sheet shown now, if any.
    QDialog *openSheet() const { return m_sheet; }
    // True while a refresh waits for the next turn of the event loop.
    bool refreshPending() const { return m_refreshPending; }

Q_SIGNALS:
    // One of the sheet states above changed.
    void sheetsChanged();

protected:
    bool focusNextPrevChild(bool next) override;
    void showEvent(QShowEvent *event) override;

private:
    void scheduleRefresh();
    // Keeps the focus on the board's cards: the same card, wherever it
    // went, else the next one of its list, else the one before, else the
    // board. A list's own control keeps it, followed into view.
    FocusKeeper<QUuid> cardFocus();
    void presentSheets();
    void refresh();
    void refreshPicker();
    void syncBoard(const TaskBoard &board);
    void applyLayers();
    void updateScrollerHeight();
    TaskColumnView *makeList(const TaskBoard &board, const TaskColumn &column);
    std::optional<TaskColumn> currentColumn(const QUuid &columnID) const;
    bool eventFilter(QObject *watched, QEvent *event) override;

    Store &m_store;
    QPointer<ProjectSelection> m_selection;

    std::optional<QUuid> m_liftedCard;
    std::optional<QUuid> m_liftedSource;
    std::optional<QUuid> m_liftedDestination;
    bool m_addingColumn = false;
    std::optional<TaskColumn> m_editingColumn;
    std::optional<TaskColumn> m_removingColumn;
    std::optional<TaskEditorRequest> m_taskEditor;
    bool m_showArchived = false;

    QComboBox *m_picker;
    QList<QPair<QUuid, QString>> m_pickerProjects;
    QCheckBox *m_archivedToggle;
    QPushButton *m_addList;
    QWidget *m_noProject;
    QWidget *m_boardView;
    BoardScroller *m_scroll;
    QWidget *m_row;
    QHBoxLayout *m_rowLayout;
    ArchivedTasksView *m_archived;
    PlainLabel *m_error;
    CardTravel *m_travel;
    // Scrolls the page around the board while a card is dragged near its top or bottom.
    QPointer<DragEdgeScroll> m_pageEdge;

    QUuid m_shownBoard;
    QHash<QUuid, TaskColumnView *> m_lists;
    QList<TaskColumnView *> m_orderedLists;
    bool m_refreshPending = false;
    // While the board changes, a card leaving with the focus must not pass
    // it on (and scroll the board after it): the refresh places it.
    bool m_holdingFocus = false;
    // A card a sheet saved: the next refresh gives it the focus.
    std::optional<QUuid> m_focusCard;
    // The list that received a removed list's cards takes the focus once
    // the board shows it.
    std::optional<QUuid> m_focusList;
    QPointer<QDialog> m_sheet;
};

} // namespace kesu
