#pragma once

#include "journal/taskboard.h"

#include <QList>
#include <QUuid>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;

namespace kesu {

class PlainLabel;
class Store;
class SymbolButton;
class SymbolView;
class TaskCardsArea;
class TaskCardView;

// What a list asks of the board screen.
struct TaskColumnCallbacks
{
    // A card is being moved (card id, the list it goes to).
    std::function<void(const QUuid &, const QUuid &)> lift;
    std::function<void(const TaskCard &)> editCard;
    std::function<void()> addCard;
    std::function<void()> editColumn;
    std::function<void()> removeColumn;
};

// One list of a board: its header and menu, its live cards with their menus,
// the end zone and "Add task". It keeps no journal of its own: the board
// screen hands it each new board value, and it changes the journal only
// through the store. Menus are built when they open.
class TaskColumnView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int listWidth = 250;

    TaskColumnView(Store &store, const TaskBoard &board, const TaskColumn &column,
                   const std::optional<QUuid> &liftedCard, TaskColumnCallbacks callbacks, QWidget *parent = nullptr);

    // Takes the board of a new render; only what changed is touched.
    void setBoard(const TaskBoard &board, const TaskColumn &column, const std::optional<QUuid> &liftedCard);

    const TaskColumn &column() const { return m_column; }
    const TaskBoard &board() const { return m_board; }
    // The shown cards: live ones of this list by order, ties as stored.
    QList<TaskCard> cards() const;

    QString countText() const;
    // The header's height for its title and count; the board gives every
    // list the tallest, so the cards of all lists start on one line.
    int headerHeightNeeded() const;
    void setHeaderHeight(int height);
    QWidget *header() const { return m_header; }
    PlainLabel *titleLabel() const { return m_title; }
    PlainLabel *countLabel() const { return m_count; }
    TaskCardsArea *cardsArea() const { return m_area; }
    TaskCardView *cardView(const QUuid &cardID) const;
    SymbolButton *menuButton() const { return m_menuButton; }
    SymbolButton *addButton() const { return m_add; }

    // The menus as the buttons open them; each is made anew, owned by the
    // widget it belongs to and deleted once it closes.
    QMenu *openListMenu();
    QMenu *openCardMenu(const QUuid &cardID);

    // The card menu's moves.
    void moveUp(const QUuid &cardID);
    void moveDown(const QUuid &cardID);
    void moveTo(const QUuid &cardID, const QUuid &columnID);
    void archive(const QUuid &cardID);

    // A drop's last step, on the main thread after the drop event returned:
    // moves the card the first text names to this list, before `before` or
    // last. A card dropped on itself only answers whether it is here.
    bool move(const QStringList &texts, const std::optional<QUuid> &before);

    // A card drag hovers over this list (its highlight).
    bool targeted() const { return m_targeted; }
    qreal highlight() const { return m_highlight; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void wireCard(TaskCardView *view);
    QMenu *buildCardMenu(const TaskCard &card, QWidget *owner);
    void refreshHeader();
    void orderTabStops();
    void setTargeted(bool on);
    void hoverCard(const QUuid &cardID, bool inside);
    // Reads the dropped bytes now and queues the move for after the drop.
    void acceptDrop(const QByteArray &data, const std::optional<QUuid> &before);

    Store &m_store;
    TaskBoard m_board;
    TaskColumn m_column;
    TaskColumnCallbacks m_callbacks;
    QList<TaskCard> m_cards;
    std::optional<QUuid> m_lifted;
    QWidget *m_header;
    SymbolView *m_doneMark;
    PlainLabel *m_title;
    PlainLabel *m_count;
    SymbolButton *m_menuButton;
    TaskCardsArea *m_area;
    SymbolButton *m_add;
    bool m_targeted = false;
    qreal m_highlight = 0;
    QVariantAnimation *m_highlightFade;
};

} // namespace kesu
