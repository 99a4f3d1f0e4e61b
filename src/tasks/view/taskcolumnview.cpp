/*
 * Shows one list of a task board: a header (done mark, title, card count, menu button), a
 * TaskCardsArea of card views, and an "Add task" button. setBoard takes each new board snapshot
 * and rebuilds the cards only when the live cards or the lifted card changed. Card views are wired
 * as the area reports them added. Their edit, menu and drag requests go to the caller's callbacks
 * or to TaskBoards moves on the store. Drops reach the list body, its end zone or a card, and
 * become moves through a queued call. A drop target's highlight fades in and out through
 * m_highlight, which paintEvent blends into the fill.
 */
#include "tasks/view/taskcolumnview.h"

#include "journal/store.h"
#include "journal/taskboards.h"
#include "tasks/boardrules.h"
#include "tasks/taskdrag.h"
#include "tasks/view/taskcardsarea.h"
#include "tasks/view/taskcardview.h"
#include "ui/accessibility.h"
#include "ui/look.h"
#include "ui/menubutton.h"
#include "ui/plainlabel.h"
#include "ui/symbolwidgets.h"
#include "ui/widgets.h"

#include <QDropEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace kesu {

namespace {

// Used for the layout margins and again in headerHeightNeeded, so both agree on the header's
// width.
constexpr int padding = 16;

// Where a list or a card now is, as a screen reader is told after a move:
// the list it is in, then its place among how many ("In review, 2 of 5").
QString place(const QString &list, qsizetype index, qsizetype count)
{
    // index counts from zero and is shown from one. The first of three lists gives "…, 1 of 3".
    return QStringLiteral("%1, %2 of %3").arg(list).arg(index + 1).arg(count);
}

// Yields nothing when there is no board or the column is not on it.
std::optional<QString> placeOfList(const std::optional<TaskBoard> &board, const QUuid &columnID)
{
    if (!board)
        return std::nullopt;
    for (qsizetype i = 0; i < board->columns.size(); ++i)
        if (board->columns.at(i).id == columnID)
            return place(board->columns.at(i).title, i, board->columns.size());
    return std::nullopt;
}

std::optional<QString> placeOfCard(const std::optional<TaskBoard> &board, const QUuid &cardID)
{
    // A card found in no list, or a missing board, yields nothing.
    const std::optional<QUuid> columnID = board ? cardColumn(*board, cardID) : std::nullopt;
    if (!columnID)
        return std::nullopt;
    // The place is counted among the list's liveCards, the same set this view shows.
    const QList<TaskCard> cards = board->liveCards(*columnID);
    for (qsizetype i = 0; i < cards.size(); ++i)
        if (cards.at(i).id == cardID)
            for (const TaskColumn &list : board->columns)
                if (list.id == *columnID)
                    return place(list.title, i, cards.size());
    return std::nullopt;
}

// Says what a change did once the board has shown it and the focus has
// followed: said sooner, the focus arriving would cut it short.
void sayOnceShown(QWidget *within, const std::optional<QString> &text)
{
    // The window, not the widget, is captured and told. The widget may be replaced by the refresh
    // the change causes.
    QWidget *window = within->window();
    if (text)
        QMetaObject::invokeMethod(
            window, [window, text] { announceDone(window, *text); }, Qt::QueuedConnection);
}

} // namespace

TaskColumnView::TaskColumnView(Store &store, const TaskBoard &board, const TaskColumn &column,
                               const std::optional<QUuid> &liftedCard, TaskColumnCallbacks callbacks, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_board(board)
    , m_column(column)
    , m_callbacks(std::move(callbacks))
    , m_header(new QWidget)
    , m_doneMark(new SymbolView(QStringLiteral("checkmark.circle.fill"), 15))
    , m_title(new PlainLabel(column.title, textFont(TextStyle::headline), Palette::ink()))
    , m_count(new PlainLabel({}, textFont(TextStyle::caption), Palette::secondary()))
    , m_menuButton(new SymbolButton(QStringLiteral("ellipsis"), 16))
    , m_area(new TaskCardsArea)
    , m_add(new SymbolButton(QStringLiteral("plus"), 13))
    , m_highlightFade(new QVariantAnimation(this))
{
    // headerHeightNeeded computes its width from this same listWidth.
    setFixedWidth(listWidth);
    setAcceptDrops(true);
    m_highlightFade->setDuration(160);
    m_highlightFade->setEasingCurve(QEasingCurve::OutCubic);
    // Each animation step stores the value for paintEvent and asks for a repaint.
    connect(m_highlightFade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_highlight = value.toReal();
        update();
    });
    setAccessibleName(column.title);
    // The cards alone, as they show, are the items of a list named as the
    // list is: its drop place and the cards on their way out are none.
    setAccessibleList(m_area, [area = m_area] {
        QList<QWidget *> cards;
        for (TaskCardView *card : area->cardViews())
            cards.append(card);
        return cards;
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(14);
    layout->setSizeConstraint(QLayout::SetMinimumSize);

    auto *header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    m_doneMark->setColor(Palette::accent());
    m_title->setWordWrap(true);
    // The title wraps to at most two lines, which is what headerHeightNeeded measures.
    m_title->setMaximumLines(2);
    m_menuButton->setToolTip(QStringLiteral("List actions"));
    m_menuButton->setColor(Palette::secondary());
    header->addWidget(m_doneMark);
    header->addWidget(m_title, 1);
    header->addWidget(m_count);
    header->addWidget(m_menuButton);
    layout->addWidget(m_header);
    layout->addWidget(m_area);

    m_add->setLabelText(QStringLiteral("Add task"));
    m_add->setColor(Palette::accent());
    m_add->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_add->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(m_add);

    opensMenus(m_menuButton);
    connect(m_menuButton, &QAbstractButton::clicked, this, [this] { openListMenu(); });
    connect(m_add, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.addCard)
            m_callbacks.addCard();
    });
    // Connected before setCards below, so the cards made for the first board are wired too.
    connect(m_area, &TaskCardsArea::cardAdded, this, &TaskColumnView::wireCard);
    // Hovering the end zone below the cards highlights the whole list. A drop there passes no card
    // to go before.
    connect(m_area->endZone(), &TaskEndZone::dropHover, this, &TaskColumnView::setTargeted);
    connect(m_area->endZone(), &TaskEndZone::dropped, this,
            [this](const QByteArray &data) { acceptDrop(data, std::nullopt); });

    // m_cards and m_lifted are kept so setBoard can tell whether the area needs rebuilding.
    m_cards = board.liveCards(column.id);
    m_lifted = liftedCard;
    m_area->setCards(m_cards, liftedCard);
    // Called after setCards, so the card views already exist to be ordered.
    orderTabStops();
    refreshHeader();
}

void TaskColumnView::setBoard(const TaskBoard &board, const TaskColumn &column, const std::optional<QUuid> &liftedCard)
{
    m_board = board;
    // Compared before m_column is overwritten. Title and done-mark work is skipped when the column
    // is unchanged.
    const bool headerChanged = !(column == m_column);
    m_column = column;
    QList<TaskCard> cards = board.liveCards(column.id);
    // With the same cards and the same lifted card, the area, tab order and count are left as they
    // are.
    if (cards != m_cards || liftedCard != m_lifted) {
        m_cards = std::move(cards);
        m_lifted = liftedCard;
        m_area->setCards(m_cards, liftedCard);
        orderTabStops();
        // The count can change without the column changing, so it is refreshed here as well as in
        // refreshHeader.
        m_count->setText(countText());
    }
    if (headerChanged)
        refreshHeader();
}

QList<TaskCard> TaskColumnView::cards() const
{
    return m_cards;
}

QString TaskColumnView::countText() const
{
    return QString::number(m_cards.size());
}

int TaskColumnView::headerHeightNeeded() const
{
    // At the width the header truly has: a wrapped title's own minimum is
    // narrower and would count a second line that is never drawn.
    const QLayout *header = m_header->layout();
    const int width = listWidth - 2 * padding;
    // Falls back to the size hint when the header's layout does not trade height for width.
    return header->hasHeightForWidth() ? header->totalHeightForWidth(width) : header->totalSizeHint().height();
}

void TaskColumnView::setHeaderHeight(int height)
{
    // A fixed height from the caller. headerHeightNeeded reports what this header alone wants.
    m_header->setFixedHeight(height);
}

TaskCardView *TaskColumnView::cardView(const QUuid &cardID) const
{
    return m_area->cardView(cardID);
}

void TaskColumnView::refreshHeader()
{
    m_doneMark->setVisible(m_column.marksDone);
    m_title->setText(m_column.title);
    // Refreshed with the board on every visit: names that stay send nothing.
    setSpokenName(this, m_column.title);
    setSpokenName(m_area, m_column.title);
    // Including the title keeps each list's buttons distinct when spoken.
    setSpokenName(m_menuButton, QStringLiteral("List actions for “%1”").arg(m_column.title));
    setSpokenName(m_add, QStringLiteral("Add task to “%1”").arg(m_column.title));
    m_count->setText(countText());
}

// Tab follows the list as it shows: its actions, its cards from the top, then
// "Add task". A card made later, or moved, would otherwise keep the place
// its making gave it.
void TaskColumnView::orderTabStops()
{
    QWidget *previous = m_menuButton;
    for (const TaskCard &card : std::as_const(m_cards)) {
        // A card with no view yet is skipped, and the chain continues from the last card that had
        // one.
        if (TaskCardView *view = m_area->cardView(card.id)) {
            QWidget::setTabOrder(previous, view);
            previous = view;
        }
    }
    QWidget::setTabOrder(previous, m_add);
}

void TaskColumnView::wireCard(TaskCardView *view)
{
    // The id is fixed at wiring. Edit reads view->card() when the signal fires, so it gets the
    // card's current content after any setCard.
    const QUuid id = view->card().id;
    opensMenus(view);
    connect(view, &TaskCardView::editRequested, this, [this, view] {
        if (m_callbacks.editCard)
            m_callbacks.editCard(view->card());
    });
    connect(view, &TaskCardView::menuRequested, this, [this, id] { openCardMenu(id); });
    // Lift is reported as the drag starts, with this list as the card's list.
    connect(view, &TaskCardView::dragStarting, this, [this, id] {
        if (m_callbacks.lift)
            m_callbacks.lift(id, m_column.id);
    });
    connect(view, &TaskCardView::dropHover, this, [this, id](bool inside) { hoverCard(id, inside); });
    connect(view, &TaskCardView::dropped, this, [this, id](const QByteArray &data) { acceptDrop(data, id); });
}

void TaskColumnView::setTargeted(bool on)
{
    // Repeated enters or hovers in the same state do not restart the fade.
    if (on == m_targeted)
        return;
    m_targeted = on;
    m_highlightFade->stop();
    // With reduced motion the highlight jumps straight to full or none.
    if (reduceMotion()) {
        m_highlight = on ? 1 : 0;
        update();
        return;
    }
    // Starting from the current value lets a reversal mid-fade continue from where it is. A leave
    // at 0.6 fades from 0.6 to 0.
    m_highlightFade->setStartValue(m_highlight);
    m_highlightFade->setEndValue(on ? 1.0 : 0.0);
    m_highlightFade->start();
}

void TaskColumnView::hoverCard(const QUuid &cardID, bool inside)
{
    // Entering a card highlights the whole list and marks the drop place before that card.
    setTargeted(inside);
    if (inside)
        m_area->setDropBefore(cardID);
    else if (m_area->dropBefore() == cardID)
        m_area->setDropBefore(std::nullopt);
}

void TaskColumnView::acceptDrop(const QByteArray &data, const std::optional<QUuid> &before)
{
    // Data that does not read as a card drop is ignored.
    const std::optional<QString> text = TaskCardDrop::text(data);
    if (!text)
        return;
    // Never within the drop: the move changes the store, and the refresh
    // that follows may replace the widget the drop came to.
    QMetaObject::invokeMethod(
        this, [this, texts = QStringList{*text}, before] { move(texts, before); }, Qt::QueuedConnection);
}

bool TaskColumnView::move(const QStringList &texts, const std::optional<QUuid> &before)
{
    // Texts that name no card make no move and return false.
    const std::optional<QUuid> cardID = droppedCard(texts);
    if (!cardID)
        return false;
    // A card dropped before itself does not move. The result is true only when it is already in
    // this list.
    if (before && *before == *cardID) {
        const std::optional<QUuid> column = cardColumn(m_board, *cardID);
        return column && *column == m_column.id;
    }
    // The lift is reported before the store changes, with the destination list.
    if (m_callbacks.lift)
        m_callbacks.lift(*cardID, m_column.id);
    return TaskBoards(m_store).moveTask(m_board.projectID, *cardID, m_column.id, before);
}

void TaskColumnView::dragEnterEvent(QDragEnterEvent *event)
{
    // The highlight shows only for drags that acceptCardMove takes.
    if (acceptCardMove(event))
        setTargeted(true);
}

void TaskColumnView::dragMoveEvent(QDragMoveEvent *event)
{
    // Every move over the list is answered by the same rule as the enter.
    acceptCardMove(event);
}

void TaskColumnView::dragLeaveEvent(QDragLeaveEvent *)
{
    setTargeted(false);
}

void TaskColumnView::dropEvent(QDropEvent *event)
{
    // The highlight is cleared whatever the drop carries.
    setTargeted(false);
    if (acceptCardMove(event))
        acceptDrop(event->mimeData()->data(TaskDragPayload::type), std::nullopt);
}

QMenu *TaskColumnView::openListMenu()
{
    const ListMenuState state = listMenuState(m_board, m_column.id);
    auto *menu = new QMenu(this);
    // Each opening builds a fresh menu that deletes itself once hidden.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    const QUuid projectID = m_board.projectID;
    const QUuid columnID = m_column.id;
    // The move lambda keeps copies of the ids, the store pointer and a QPointer to the button
    // rather than this view's members.
    Store *store = &m_store;
    menu->addAction(escapeMnemonic(QStringLiteral("Rename & settings…")), this, [this] {
        if (m_callbacks.editColumn)
            m_callbacks.editColumn();
    });
    // The moved list keeps the focus on its menu button, however the menu
    // was opened: the board then follows the list wherever it went.
    QPointer<QWidget> button = m_menuButton;
    const auto moveList = [store, projectID, columnID, button](int offset) {
        // A refused reorder, or a button already gone, moves no focus and says nothing.
        if (!TaskBoards(*store).reorderTaskColumn(projectID, columnID, offset) || !button)
            return;
        button->setFocus(Qt::OtherFocusReason);
        // The board is read again from the store, so the place spoken is the list's new one.
        sayOnceShown(button, placeOfList(TaskBoards(*store).taskBoard(projectID), columnID));
    };
    // An offset of -1 moves the list one place left and +1 one place right. Each action is enabled
    // as listMenuState allows.
    menu->addAction(QStringLiteral("Move list left"), this, [moveList] { moveList(-1); })->setEnabled(state.moveLeft);
    menu->addAction(QStringLiteral("Move list right"), this, [moveList] { moveList(1); })->setEnabled(state.moveRight);
    menu->addAction(QStringLiteral("Remove list…"), this,
                    [this] {
                        if (m_callbacks.removeColumn)
                            m_callbacks.removeColumn();
                    })
        ->setEnabled(state.remove);
    // The menu opens below the menu button, at its bottom-left corner.
    popUpMenu(menu, m_menuButton, m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
    return menu;
}

QMenu *TaskColumnView::openCardMenu(const QUuid &cardID)
{
    TaskCardView *view = m_area->cardView(cardID);
    // A card with no view gets no menu, and nullptr is returned.
    if (!view)
        return nullptr;
    QMenu *menu = buildCardMenu(view->card(), view);
    // The menu opens at the bottom-left of the card's menu button.
    popUpMenu(menu, view, view->mapToGlobal(view->menuRect().bottomLeft()));
    return menu;
}

QMenu *TaskColumnView::buildCardMenu(const TaskCard &card, QWidget *owner)
{
    // The menu is parented to the given owner, and it deletes itself once hidden.
    auto *menu = new QMenu(owner);
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    const QUuid id = card.id;
    // The card is captured as it was when the menu was built.
    menu->addAction(QStringLiteral("Edit task…"), this, [this, card] {
        if (m_callbacks.editCard)
            m_callbacks.editCard(card);
    });
    QMenu *moveTo = menu->addMenu(QStringLiteral("Move to"));
    // Every list of the board is offered, including this one.
    for (const TaskColumn &column : std::as_const(m_board.columns)) {
        const QUuid target = column.id;
        moveTo->addAction(escapeMnemonic(column.title), this, [this, id, target] { this->moveTo(id, target); });
    }
    // Up and Down are enabled from the cards this view last showed.
    const CardMenuState state = cardMenuState(m_cards, id);
    menu->addAction(QStringLiteral("Move up"), this, [this, id] { moveUp(id); })->setEnabled(state.moveUp);
    menu->addAction(QStringLiteral("Move down"), this, [this, id] { moveDown(id); })->setEnabled(state.moveDown);
    menu->addAction(QStringLiteral("Archive"), this, [this, id] { archive(id); });
    return menu;
}

void TaskColumnView::moveUp(const QUuid &cardID)
{
    // The target is computed from the board's live cards for this list.
    const std::optional<ListMove> move = moveUpTarget(m_board.liveCards(m_column.id), cardID);
    if (!move)
        return;
    if (m_callbacks.lift)
        m_callbacks.lift(cardID, m_column.id);
    // The new place is announced only when the store accepted the move, and is read from the board
    // as it is after it.
    if (TaskBoards(m_store).moveTask(m_board.projectID, cardID, m_column.id, move->before))
        sayOnceShown(this, placeOfCard(TaskBoards(m_store).taskBoard(m_board.projectID), cardID));
}

void TaskColumnView::moveDown(const QUuid &cardID)
{
    const std::optional<ListMove> move = moveDownTarget(m_board.liveCards(m_column.id), cardID);
    if (!move)
        return;
    if (m_callbacks.lift)
        m_callbacks.lift(cardID, m_column.id);
    if (TaskBoards(m_store).moveTask(m_board.projectID, cardID, m_column.id, move->before))
        sayOnceShown(this, placeOfCard(TaskBoards(m_store).taskBoard(m_board.projectID), cardID));
}

void TaskColumnView::moveTo(const QUuid &cardID, const QUuid &columnID)
{
    // Unlike moveUp and moveDown, the lift names the destination list.
    if (m_callbacks.lift)
        m_callbacks.lift(cardID, columnID);
    // No card to go before is given here.
    if (TaskBoards(m_store).moveTask(m_board.projectID, cardID, columnID))
        sayOnceShown(this, placeOfCard(TaskBoards(m_store).taskBoard(m_board.projectID), cardID));
}

void TaskColumnView::archive(const QUuid &cardID)
{
    // A fixed message is spoken because the card leaves the list and has no place to name.
    if (TaskBoards(m_store).archiveTask(m_board.projectID, cardID, true))
        sayOnceShown(this, QStringLiteral("Task archived"));
}

void TaskColumnView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Inset by 0.75, half the 1.5-pixel outline width, so the outline stays inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 16, 16);
    // The highlight blends in from the list's own fill.
    p.setOpacity(1 - m_highlight);
    p.fillPath(shape, Palette::sidebar());
    // At a highlight of 0.5, the list's fill and the accent wash are each painted at half opacity.
    p.setOpacity(m_highlight);
    p.fillPath(shape, withOpacity(Palette::accent(), 0.18));
    // The outline is drawn only while some highlight is showing.
    if (m_highlight > 0) {
        p.setPen(QPen(withOpacity(Palette::accent(), 0.45), 1.5));
        p.drawPath(shape);
    }
}

} // namespace kesu
