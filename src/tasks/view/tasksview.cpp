/*
 * Shows the task board of the project named by a shared ProjectSelection: a project picker, an
 * "Archived" toggle and "Add list", and below them either a prompt to choose a project, the
 * archived-cards view, or a sideways-scrolling row of TaskColumnView lists. Store and selection
 * changes call scheduleRefresh(), which queues a single refresh. refresh() updates the picker,
 * picks which part is visible, and lets syncBoard() reuse list widgets by column id while a
 * FocusKeeper carries the focused card across the rebuild. Lists send requests back through
 * callbacks that set pending sheet state and emit sheetsChanged. presentSheets() turns that state
 * into one open sheet at a time and clears it when the sheet finishes. A lifted card sets which
 * lists are stacked above others and can animate from its old widget to its new one.
 */
#include "tasks/view/tasksview.h"

#include "journal/store.h"
#include "journal/taskboards.h"
#include "journal/uuidtext.h"
#include "tasks/boardrules.h"
#include "tasks/projectselection.h"
#include "tasks/taskdrag.h"
#include "tasks/view/archivedtasks.h"
#include "tasks/view/boardscroller.h"
#include "tasks/view/cardtravel.h"
#include "tasks/view/dragedgescroll.h"
#include "tasks/view/focusring.h"
#include "tasks/view/removetaskcolumn.h"
#include "tasks/view/taskcardsarea.h"
#include "tasks/view/taskcardview.h"
#include "tasks/view/taskcolumneditor.h"
#include "tasks/view/taskcolumnview.h"
#include "tasks/view/taskeditor.h"
#include "ui/accessibility.h"
#include "ui/fieldname.h"
#include "ui/focuskeeper.h"
#include "ui/look.h"
#include "ui/plainlabel.h"
#include "ui/sheetparts.h"
#include "ui/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace kesu {

namespace {

// The board scroller's smallest height; updateScrollerHeight() also never goes below it.
constexpr int boardMinimumHeight = 520;

} // namespace

TasksView::TasksView(Store &store, ProjectSelection &selection, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_selection(&selection)
    , m_picker(new QComboBox)
    , m_archivedToggle(new QCheckBox(QStringLiteral("Archived")))
    , m_addList(new QPushButton(QStringLiteral("Add list")))
    , m_noProject(new QWidget)
    , m_boardView(new QWidget)
    , m_scroll(new BoardScroller)
    , m_row(new QWidget)
    , m_rowLayout(new QHBoxLayout(m_row))
    , m_archived(new ArchivedTasksView(store, this))
    , m_error(new PlainLabel({}, textFont(TextStyle::body), Palette::error()))
    , m_travel(new CardTravel(m_row))
{
    // The card-travel overlay lives in m_row, so the rectangles syncBoard() maps into m_row
    // coordinates match its own.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(22);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(7);
    titles->addWidget(new PlainLabel(QStringLiteral("Tasks"), serifFont(32, QFont::Medium), Palette::ink()));
    titles->addWidget(new PlainLabel(QStringLiteral("Give a good idea its next step."), textFont(TextStyle::body),
                                     Palette::secondary()));
    auto *header = new QHBoxLayout;
    header->addLayout(titles);
    header->addStretch(1);
    layout->addLayout(header);

    auto *controls = new QHBoxLayout;
    auto *pickerLabel = new PlainLabel(QStringLiteral("Project"));
    pickerLabel->setBuddy(m_picker);
    nameField(m_picker, QStringLiteral("Project"));
    m_picker->setMaximumWidth(300);
    m_picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // A long project name shortens in the picker rather than pushing "Add list" away.
    m_picker->setMinimumWidth(120);
    controls->addWidget(pickerLabel);
    controls->addWidget(m_picker);
    controls->addStretch(1);
    m_archivedToggle->setAccessibleName(QStringLiteral("Archived"));
    styleButton(m_addList, ButtonStyle::bordered);
    m_addList->setAccessibleName(QStringLiteral("Add list"));
    controls->addWidget(m_archivedToggle);
    controls->addWidget(m_addList);
    layout->addLayout(controls);

    // No project: what to do instead.
    auto *noProject = new QVBoxLayout(m_noProject);
    noProject->setContentsMargins(26, 26, 26, 26);
    noProject->setSpacing(10);
    noProject->addWidget(
        new PlainLabel(QStringLiteral("A board belongs to a project."), serifFont(24), Palette::ink()));
    auto *choose = new PlainLabel(
        QStringLiteral("Choose a project above. Create projects in the sidebar, then turn their notes into tasks."),
        textFont(TextStyle::body), Palette::secondary());
    choose->setWordWrap(true);
    noProject->addWidget(choose);
    layout->addWidget(m_noProject);

    // The board: lists side by side, scrolling sideways only.
    auto *boardLayout = new QVBoxLayout(m_boardView);
    boardLayout->setContentsMargins(0, 0, 0, 0);
    boardLayout->setSpacing(12);
    auto *hint = new PlainLabel(QStringLiteral("Drag a card onto a list or another card. A card’s menu also supports "
                                               "Move to, Move up/down and Archive."),
                                textFont(TextStyle::caption), Palette::secondary());
    hint->setWordWrap(true);
    boardLayout->addWidget(hint);
    m_rowLayout->setContentsMargins(0, 0, 0, 12);
    m_rowLayout->setSpacing(16);
    m_rowLayout->setSizeConstraint(QLayout::SetMinimumSize);
    // The trailing stretch stays last: syncBoard() inserts lists at indexes 0..n-1 ahead of it, so
    // the lists pack to the left.
    m_rowLayout->addStretch(1);
    m_row->setAutoFillBackground(false);
    // Lets eventFilter() watch the row's layout requests and resize the scroller to match.
    m_row->installEventFilter(this);
    m_scroll->setWidget(m_row);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->viewport()->setAutoFillBackground(false);
    // The lists' controls are the stops, and Tab scrolls to them; the area
    // itself would be a nameless one.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // Only a floor; updateScrollerHeight() later fixes the height to the row's needs.
    m_scroll->setMinimumHeight(boardMinimumHeight);
    // A dragged card nearing the board's side scrolls it to the lists out of sight.
    new DragEdgeScroll(m_scroll, TaskDragPayload::type, this);
    boardLayout->addWidget(m_scroll);
    layout->addWidget(m_boardView);

    // Archived cards, restored one by one.
    layout->addWidget(m_archived);

    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_error);
    layout->addStretch(1);

    // activated fires only for a user's pick, never for the blocked programmatic changes in
    // refreshPicker(). The item's data is the selection text written back to the shared selection.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        if (m_selection)
            m_selection->setText(m_picker->itemData(index).toString());
    });
    connect(m_archivedToggle, &QCheckBox::toggled, this, &TasksView::setShowArchived);
    connect(m_addList, &QPushButton::clicked, this, [this] {
        // Only records the request; presentSheets(), run by sheetsChanged, decides when the sheet
        // opens.
        m_addingColumn = true;
        Q_EMIT sheetsChanged();
    });
    connect(&selection, &ProjectSelection::changed, this, [this] {
        // prepare() first, so an unknown project is reset and a known one has a board before the
        // picker and the board are read.
        prepare();
        refreshPicker();
        scheduleRefresh();
    });
    // Same-thread connection: each emit runs presentSheets() at once, including the one a
    // finishing sheet emits to open the next pending sheet.
    connect(this, &TasksView::sheetsChanged, this, &TasksView::presentSheets);
    connect(&m_store, &Store::boardsChanged, this, &TasksView::scheduleRefresh);
    connect(&m_store, &Store::projectsChanged, this, &TasksView::scheduleRefresh);
    connect(&m_store, &Store::errorChanged, this, &TasksView::scheduleRefresh);

    new FocusRing(this);

    // Builds the first view synchronously rather than waiting for a queued refresh.
    prepare();
    refresh();
}

TasksView::~TasksView() = default;

// A selection that names no project, or one the store doesn't know, is reset to the default filter
// text. A valid one gets its board created if missing, so board() can find it.
void TasksView::prepare()
{
    if (!m_selection)
        return;
    const std::optional<QUuid> id = ProjectFilter::fromText(m_selection->text()).projectID();
    if (!id || !m_store.project(*id)) {
        m_selection->setText(ProjectFilter().text());
        return;
    }
    TaskBoards(m_store).ensureTaskBoard(*id);
}

// Every pending request is cleared before an open sheet is rejected. Rejecting runs its finished
// handler at once, and that handler's sheetsChanged then finds nothing left to open.
void TasksView::startAfresh()
{
    m_liftedCard.reset();
    m_liftedSource.reset();
    m_liftedDestination.reset();
    m_addingColumn = false;
    m_editingColumn.reset();
    m_removingColumn.reset();
    m_taskEditor.reset();
    m_focusCard.reset();
    m_focusList.reset();
    if (m_sheet)
        m_sheet->reject();
    applyLayers();
    setShowArchived(false);
    // Scrolls back to the first list.
    m_scroll->horizontalScrollBar()->setValue(0);
    // The lists hear that nothing is lifted.
    scheduleRefresh();
}

bool TasksView::focusCard(const QUuid &cardID)
{
    // A keeper built fresh against the current row; the result is whatever focusItem() reports for
    // this id.
    return cardFocus().focusItem(cardID);
}

std::optional<QUuid> TasksView::projectID() const
{
    // Without a selection there is no project, and so no board.
    return m_selection ? ProjectFilter::fromText(m_selection->text()).projectID() : std::nullopt;
}

std::optional<TaskBoard> TasksView::board() const
{
    const std::optional<QUuid> id = projectID();
    return id ? TaskBoards(m_store).taskBoard(*id) : std::nullopt;
}

void TasksView::setShowArchived(bool on)
{
    // Breaks the loop through the toggle: setChecked() emits toggled, which calls back here with
    // the same value and stops at this check.
    if (on == m_showArchived)
        return;
    m_showArchived = on;
    m_archivedToggle->setChecked(on);
    scheduleRefresh();
}

void TasksView::lift(const QUuid &cardID, const QUuid &destinationID)
{
    m_liftedCard = cardID;
    const std::optional<TaskBoard> current = board();
    // The source list comes from the current board. It stays empty when there is no board or the
    // card isn't found, and columnLayer() works from source and destination.
    m_liftedSource = current ? cardColumn(*current, cardID) : std::nullopt;
    m_liftedDestination = destinationID;
    applyLayers();
}

int TasksView::columnLayer(const QUuid &columnID) const
{
    return listLayer(columnID, m_liftedSource, m_liftedDestination);
}

// Pending requests are served in a fixed priority order: task editor, new list, list edit, list
// removal. Each branch sets done, which clears its own request once its sheet has finished.
void TasksView::presentSheets()
{
    if (m_sheet)
        return; // one sheet at a time; the next opens when it closes
    const std::optional<QUuid> project = projectID();
    QDialog *sheet = nullptr;
    std::function<void()> done;
    if (m_taskEditor) {
        // A copy, because m_taskEditor may be cleared or replaced while the sheet is open.
        const TaskEditorRequest request = *m_taskEditor;
        auto *editor = new TaskEditor(m_store, request.projectID, request.columnID, request.card, this);
        // The saved card takes the focus once the board shows it.
        connect(editor, &QDialog::accepted, this, [this, editor] {
            // Consumed by the next refresh(), which focuses this card once its widget exists.
            m_focusCard = editor->savedCard();
            scheduleRefresh();
        });
        sheet = editor;
        // Clears the request only if it is still the one this sheet served, so a newer request
        // made meanwhile survives.
        done = [this, id = request.id] {
            if (m_taskEditor && m_taskEditor->id == id)
                m_taskEditor.reset();
        };
    } else if (m_addingColumn) {
        if (project) {
            auto *editor = new TaskColumnEditor(m_store, *project, std::nullopt, this);
            // Column ids before adding, so after acceptance the one id not among them is the new
            // list. If several appear, the last one in board order is focused.
            QList<QUuid> before;
            if (const std::optional<TaskBoard> current = board())
                for (const TaskColumn &list : current->columns)
                    before.append(list.id);
            connect(editor, &QDialog::accepted, this, [this, before] {
                const std::optional<TaskBoard> now = board();
                for (const TaskColumn &list : now ? now->columns : QList<TaskColumn>())
                    if (!before.contains(list.id))
                        m_focusList = list.id;
                // Shown now, before the sheet hands the keys back, so the
                // window gives them to the new list rather than to "Add list".
                refresh();
                announceDone(this, QStringLiteral("List added"));
            });
            sheet = editor;
        }
        // Set even without a project, so the flag is cleared at once below instead of lingering.
        done = [this] { m_addingColumn = false; };
    } else if (m_editingColumn) {
        if (project)
            sheet = new TaskColumnEditor(m_store, *project, m_editingColumn, this);
        done = [this] { m_editingColumn.reset(); };
    } else if (m_removingColumn) {
        const std::optional<TaskBoard> current = board();
        if (project && current) {
            auto *removal = new RemoveTaskColumn(m_store, *project, *current, *m_removingColumn, this);
            // The list titles are captured now, so the receiving list's title can be named in the
            // announcement. An unparsable target leaves the title empty and nothing focused.
            connect(removal, &QDialog::accepted, this, [this, removal, lists = current->columns] {
                const std::optional<QUuid> target = parseUuid(removal->target());
                QString title;
                for (const TaskColumn &list : lists)
                    if (target && list.id == *target)
                        title = list.title;
                m_focusList = target;
                // Before the sheet hands the keys back, so the window gives
                // them to the receiving list and not first to the one going.
                if (TaskColumnView *receiving = target ? m_lists.value(*target) : nullptr)
                    focuskeeping::landOn(receiving, this);
                scheduleRefresh();
                announceDone(this, QStringLiteral("List removed; its tasks moved to %1").arg(title));
            });
            sheet = removal;
        }
        done = [this] { m_removingColumn.reset(); };
    }
    // No pending request at all: there is nothing to do.
    if (!done)
        return;
    if (!sheet) {
        // Nothing to show for it: the state goes back at once.
        done();
        return;
    }
    m_sheet = sheet;
    // m_sheet is cleared before the emit so the re-entered presentSheets() may open the next
    // sheet. deleteLater() is used because this runs inside the sheet's own signal.
    connect(sheet, &QDialog::finished, this, [this, sheet, done] {
        m_sheet = nullptr;
        sheet->deleteLater();
        done();
        Q_EMIT sheetsChanged();
    });
    placeOverWindow(*sheet);
    // open() shows the window-modal sheet without blocking, so control returns here at once.
    sheet->open();
}

void TasksView::scheduleRefresh()
{
    // Coalesces requests: any number of store signals in one event-loop turn lead to a single
    // refresh.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    // Never within the call that changed the store: that call may come from
    // a menu or a button the refresh replaces.
    QMetaObject::invokeMethod(this, &TasksView::refreshNow, Qt::QueuedConnection);
}

void TasksView::refreshNow()
{
    // The flag is cleared before refreshing, so changes made during refresh() queue a fresh one.
    if (!std::exchange(m_refreshPending, false))
        return;
    refresh();
}

void TasksView::refreshPicker()
{
    QList<QPair<QUuid, QString>> projects;
    for (const Project &p : m_store.projects())
        projects.append({p.id, p.name});
    // The item list is rebuilt only when the projects' ids, names or order changed, or the picker
    // is empty. Item 0, "Choose a project", carries the default filter text.
    if (projects != m_pickerProjects || m_picker->count() == 0) {
        m_pickerProjects = projects;
        const QSignalBlocker block(m_picker);
        m_picker->clear();
        m_picker->addItem(QStringLiteral("Choose a project"), ProjectFilter().text());
        for (const auto &[id, name] : std::as_const(projects))
            m_picker->addItem(name, uuidText(id));
    }
    const QSignalBlocker block(m_picker);
    // The picker is blocked so the programmatic choice doesn't write back to the selection.
    // findData() gives -1 when the text matches no item, which leaves the picker showing nothing.
    m_picker->setCurrentIndex(m_selection ? m_picker->findData(m_selection->text()) : -1);
}

void TasksView::refresh()
{
    refreshPicker();
    const std::optional<TaskBoard> shown = board();
    m_archivedToggle->setVisible(shown.has_value());
    m_addList->setVisible(shown.has_value());
    {
        const QSignalBlocker block(m_archivedToggle);
        m_archivedToggle->setChecked(m_showArchived);
    }
    const bool archived = shown && m_showArchived;
    // Exactly one of three parts shows: the prompt with no board, the archived view when asked
    // for, otherwise the board.
    m_noProject->setVisible(!shown);
    m_boardView->setVisible(shown && !archived);
    m_archived->setVisible(archived);
    if (shown && !archived) {
        const FocusKeeper<QUuid> keeper = cardFocus();
        const auto held = keeper.hold();
        // While set, focusNextPrevChild() declines focus moves, so widgets hidden or deleted in
        // syncBoard() don't push the focus along the tab chain before the keeper puts it back.
        m_holdingFocus = true;
        syncBoard(*shown);
        m_holdingFocus = false;
        // A card a sheet saved takes the focus from wherever it was.
        const std::optional<QUuid> saved = std::exchange(m_focusCard, std::nullopt);
        const std::optional<QUuid> receiving = std::exchange(m_focusList, std::nullopt);
        // Focus priority: a list just added or receiving cards, then a card a sheet saved if it is
        // shown, otherwise wherever the focus was held.
        if (receiving && m_lists.value(*receiving))
            focuskeeping::landOn(m_lists.value(*receiving), this);
        else if (!saved || !keeper.focusItem(*saved))
            keeper.restore(held);
    }
    if (archived)
        m_archived->rebuild(*shown);

    const std::optional<QString> &error = m_store.error();
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
}

// Builds a keeper over m_row. keyOf accepts only card views that belong to one of the shown lists,
// order gives the card ids of that card's list in shown order, and shown finds a card's current
// widget by id.
FocusKeeper<QUuid> TasksView::cardFocus()
{
    const auto listOf = [this](TaskCardView *view) -> TaskColumnView * {
        for (TaskColumnView *list : std::as_const(m_orderedLists)) {
            if (list->cardView(view->card().id) == view)
                return list;
        }
        return nullptr;
    };
    FocusKeeper<QUuid>::Items items;
    items.keyOf = [listOf](QWidget *w) -> std::optional<QUuid> {
        auto *view = qobject_cast<TaskCardView *>(w);
        if (!view || !listOf(view))
            return std::nullopt;
        return view->card().id;
    };
    items.order = [listOf](QWidget *item) {
        QList<QUuid> ids;
        for (TaskCardView *other : listOf(static_cast<TaskCardView *>(item))->cardsArea()->cardViews())
            ids.append(other->card().id);
        return ids;
    };
    items.shown = [this](const QUuid &id) -> QWidget * {
        for (TaskColumnView *list : std::as_const(m_orderedLists)) {
            if (TaskCardView *view = list->cardView(id))
                return view;
        }
        return nullptr;
    };
    return FocusKeeper<QUuid>(m_row, std::move(items), this);
}

void TasksView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Done once: the first enclosing scroll area found above this widget gets edge scrolling for
    // card drags, so dragging near the page's edge scrolls the page.
    if (m_pageEdge)
        return;
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *page = qobject_cast<QAbstractScrollArea *>(w)) {
            m_pageEdge = new DragEdgeScroll(page, TaskDragPayload::type, this);
            return;
        }
    }
}

bool TasksView::focusNextPrevChild(bool next)
{
    return m_holdingFocus || QWidget::focusNextPrevChild(next);
}

TaskColumnView *TasksView::makeList(const TaskBoard &board, const TaskColumn &column)
{
    // The callbacks capture only the column id. Edit and remove read the list's latest column
    // through currentColumn() when asked, so they see renames made since this list was built.
    const QUuid columnID = column.id;
    TaskColumnCallbacks callbacks;
    callbacks.lift = [this](const QUuid &card, const QUuid &destination) { lift(card, destination); };
    callbacks.editCard = [this](const TaskCard &card) {
        if (const std::optional<QUuid> id = projectID()) {
            // The edit request uses the card's own column id rather than this list's.
            m_taskEditor = TaskEditorRequest(*id, card.columnID, card);
            Q_EMIT sheetsChanged();
        }
    };
    callbacks.addCard = [this, columnID] {
        if (const std::optional<QUuid> id = projectID()) {
            m_taskEditor = TaskEditorRequest(*id, columnID);
            Q_EMIT sheetsChanged();
        }
    };
    callbacks.editColumn = [this, columnID] {
        m_editingColumn = currentColumn(columnID);
        Q_EMIT sheetsChanged();
    };
    callbacks.removeColumn = [this, columnID] {
        m_removingColumn = currentColumn(columnID);
        Q_EMIT sheetsChanged();
    };
    return new TaskColumnView(m_store, board, column, m_liftedCard, std::move(callbacks), m_row);
}

std::optional<TaskColumn> TasksView::currentColumn(const QUuid &columnID) const
{
    // Empty when no list with this id is shown.
    if (TaskColumnView *list = m_lists.value(columnID))
        return list->column();
    return std::nullopt;
}

void TasksView::syncBoard(const TaskBoard &board)
{
    // A different board id means another project, so every old list goes and all are built anew
    // below.
    if (board.id != m_shownBoard) {
        // Another project: nothing of the old board stays.
        for (TaskColumnView *list : std::as_const(m_orderedLists)) {
            list->hide();
            list->deleteLater();
        }
        m_lists.clear();
        m_orderedLists.clear();
        m_shownBoard = board.id;
    }
    // The lifted card's old widget, to travel from if it changes list.
    TaskCardView *before = nullptr;
    // Found before the lists update, because setBoard() may give the card a new widget in another
    // list.
    if (m_liftedCard) {
        for (TaskColumnView *list : std::as_const(m_orderedLists)) {
            if ((before = list->cardView(*m_liftedCard)))
                break;
        }
    }

    QHash<QUuid, TaskColumnView *> previous;
    // Lists are reused by column id. Whatever is left in previous afterwards belongs to columns
    // the board no longer has.
    previous.swap(m_lists);
    QList<TaskColumnView *> ordered;
    for (const TaskColumn &column : board.columns) {
        TaskColumnView *list = previous.take(column.id);
        if (list)
            list->setBoard(board, column, m_liftedCard);
        else
            list = makeList(board, column);
        m_lists.insert(column.id, list);
        ordered.append(list);
    }
    for (TaskColumnView *gone : std::as_const(previous)) {
        m_rowLayout->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    // The layout is touched only when the order changed. All lists are pulled out and reinserted
    // at 0..n-1, ahead of the stretch.
    if (ordered != m_orderedLists) {
        for (TaskColumnView *list : std::as_const(ordered))
            m_rowLayout->removeWidget(list);
        for (qsizetype i = 0; i < ordered.size(); ++i) {
            m_rowLayout->insertWidget(int(i), ordered.at(i), 0, Qt::AlignTop);
            ordered.at(i)->show();
        }
        m_orderedLists = ordered;
    }
    int header = 0;
    for (TaskColumnView *list : std::as_const(m_orderedLists))
        header = qMax(header, list->headerHeightNeeded());
    for (TaskColumnView *list : std::as_const(m_orderedLists))
        list->setHeaderHeight(header);

    // Animated only when the old widget is still visible and motion is allowed. A card that kept
    // its widget (after == before) doesn't travel.
    if (m_liftedCard && before && before->isVisible() && !reduceMotion()) {
        TaskCardView *after = nullptr;
        for (TaskColumnView *list : std::as_const(m_orderedLists)) {
            if ((after = list->cardView(*m_liftedCard)))
                break;
        }
        if (after && after != before) {
            // The old widget, still where it stood, lends its picture to the
            // journey and then draws nothing while it fades.
            const QRect from(before->mapTo(m_row, QPoint(0, 0)), before->size());
            const QPixmap picture = before->grab();
            before->setTravelling(true);
            m_travel->start(picture, from, after);
        }
    }
    applyLayers();
}

void TasksView::applyLayers()
{
    QList<TaskColumnView *> lists = m_orderedLists;
    // A stable sort keeps board order among lists of equal layer. Raising from lowest to highest
    // leaves the highest layer on top.
    std::stable_sort(lists.begin(), lists.end(), [this](TaskColumnView *a, TaskColumnView *b) {
        return columnLayer(a->column().id) < columnLayer(b->column().id);
    });
    for (TaskColumnView *list : std::as_const(lists))
        list->raise();
    // The travelling picture is raised last, so it draws above every list.
    if (m_travel->travelling())
        m_travel->raise();
}

void TasksView::updateScrollerHeight()
{
    const int bar = m_scroll->horizontalScrollBar()->sizeHint().height();
    // The row's minimum height plus the scroll bar, floored at 520: a row needing 600 with a
    // 12-pixel bar gives 612, one needing 300 gives 520.
    m_scroll->setFixedHeight(qMax(boardMinimumHeight, m_row->minimumSizeHint().height() + bar));
}

bool TasksView::eventFilter(QObject *watched, QEvent *event)
{
    // Queued, so the height is read after the row has handled its layout request.
    if (watched == m_row && event->type() == QEvent::LayoutRequest)
        QMetaObject::invokeMethod(this, &TasksView::updateScrollerHeight, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

} // namespace kesu
