#pragma once

#include "journal/taskboard.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace kesu {

// Which entries of a list's menu can be chosen. Renaming always can.
struct ListMenuState
{
    bool moveLeft = false;
    bool moveRight = false;
    bool remove = false;

    friend bool operator==(const ListMenuState &, const ListMenuState &) = default;
};
ListMenuState listMenuState(const TaskBoard &board, const QUuid &columnID);

// Which of "Move up" and "Move down" a card of the shown cards offers.
struct CardMenuState
{
    bool moveUp = false;
    bool moveDown = false;

    friend bool operator==(const CardMenuState &, const CardMenuState &) = default;
};
CardMenuState cardMenuState(const QList<TaskCard> &cards, const QUuid &cardID);

// A move inside one list, as the store takes it: the card to go before, or
// none for the end of the list.
struct ListMove
{
    std::optional<QUuid> before;

    friend bool operator==(const ListMove &, const ListMove &) = default;
};
// None when the card is not shown or cannot go that way.
std::optional<ListMove> moveUpTarget(const QList<TaskCard> &cards, const QUuid &cardID);
// The store places the card before `before` in the list it was taken out
// of, so swapping with the next card means going before the one two down.
std::optional<ListMove> moveDownTarget(const QList<TaskCard> &cards, const QUuid &cardID);

// Stacking of a list on the board: the list receiving the lifted card above
// the one it came from, both above the rest.
int listLayer(const QUuid &columnID, const std::optional<QUuid> &liftedSource,
              const std::optional<QUuid> &liftedDestination);

// The list a card stands in, archived cards included; none when the board
// holds no such card.
std::optional<QUuid> cardColumn(const TaskBoard &board, const QUuid &cardID);

// Progress of a critically-near spring from 0 towards 1 after the given time,
// with the response (seconds per undamped period) and damping fraction the
// board's motion uses.
double springProgress(double seconds, double response = 0.34, double damping = 0.88);
// When that spring has settled to within a thousandth of its target.
double springSettleTime(double response = 0.34, double damping = 0.88);

} // namespace kesu

namespace kesu {

class MotionPreference;

// The reduce-motion setting: moves and highlights change at once and rows
// only fade. Off until the desktop's preference is followed.
bool reduceMotion();
void setReduceMotion(bool on);
// Takes the desktop's preference now and whenever it changes, for as long
// as the preference lives.
void followReduceMotion(MotionPreference &preference);

} // namespace kesu
