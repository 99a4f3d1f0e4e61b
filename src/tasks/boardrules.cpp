/*
 * Pure rules for the task board's menus, card moves and list stacking, the spring curve its motion
 * follows, and a process-wide reduce-motion flag. The menu and move functions find a card or
 * column by id in the lists they are given and derive their answers from its position. The two
 * spring functions share one unit-mass model built from the same response and damping.
 */
#include "tasks/boardrules.h"

#include "platform/motionpreference.h"

#include <cmath>
#include <numbers>

namespace kesu {

ListMenuState listMenuState(const TaskBoard &board, const QUuid &columnID)
{
    ListMenuState state;
    if (board.columns.isEmpty())
        return state;
    // A single column is both first and last, so it offers neither move; an empty board returned
    // all false above.
    state.moveLeft = board.columns.first().id != columnID;
    state.moveRight = board.columns.last().id != columnID;
    state.remove = board.columns.size() >= 2;
    return state;
}

namespace {

qsizetype positionOf(const QList<TaskCard> &cards, const QUuid &cardID)
{
    for (qsizetype i = 0; i < cards.size(); ++i) {
        if (cards.at(i).id == cardID)
            return i;
    }
    return -1;
}

} // namespace

CardMenuState cardMenuState(const QList<TaskCard> &cards, const QUuid &cardID)
{
    const qsizetype i = positionOf(cards, cardID);
    if (i < 0)
        return {};
    // An unknown card offers neither move; with cards A, B, C, A offers only down, B both and C
    // only up.
    return {i > 0, i < cards.size() - 1};
}

std::optional<ListMove> moveUpTarget(const QList<TaskCard> &cards, const QUuid &cardID)
{
    const qsizetype i = positionOf(cards, cardID);
    if (i <= 0)
        return std::nullopt;
    return ListMove{cards.at(i - 1).id};
}

std::optional<ListMove> moveDownTarget(const QList<TaskCard> &cards, const QUuid &cardID)
{
    const qsizetype i = positionOf(cards, cardID);
    if (i < 0 || i >= cards.size() - 1)
        return std::nullopt;
    // With A, B, C: moving A down goes before C, while moving B down goes to the end, as nothing
    // lies two below it.
    if (i + 2 < cards.size())
        return ListMove{cards.at(i + 2).id};
    return ListMove{std::nullopt};
}

int listLayer(const QUuid &columnID, const std::optional<QUuid> &liftedSource,
              const std::optional<QUuid> &liftedDestination)
{
    // Checked first, so a card lifted and held over its own list puts that list on layer 2.
    if (liftedDestination && *liftedDestination == columnID)
        return 2;
    if (liftedSource && *liftedSource == columnID)
        return 1;
    return 0;
}

std::optional<QUuid> cardColumn(const TaskBoard &board, const QUuid &cardID)
{
    for (const TaskCard &card : board.cards) {
        if (card.id == cardID)
            return card.columnID;
    }
    return std::nullopt;
}

double springProgress(double seconds, double response, double damping)
{
    if (seconds <= 0)
        return 0;
    // Unit mass: stiffness from the response, damping from its fraction.
    const double omega = 2 * std::numbers::pi / response;
    const double zeta = damping;
    // Any damping of 1 or more takes the critically damped curve.
    if (zeta >= 1) {
        const double e = std::exp(-omega * seconds);
        return 1 - e * (1 + omega * seconds);
    }
    const double omegaD = omega * std::sqrt(1 - zeta * zeta);
    const double e = std::exp(-zeta * omega * seconds);
    return 1 - e * (std::cos(omegaD * seconds) + zeta * omega / omegaD * std::sin(omegaD * seconds));
}

double springSettleTime(double response, double damping)
{
    // The envelope bounds the error; step until it is under a thousandth.
    const double omega = 2 * std::numbers::pi / response;
    // Capped below 1 so the square root stays positive; with the defaults omega is about 18.48,
    // scale about 2.11, and the result about 0.47 s.
    const double zeta = std::min(damping, 0.999);
    const double scale = 1 / std::sqrt(1 - zeta * zeta);
    return std::log(scale / 0.001) / (zeta * omega);
}

} // namespace kesu

namespace kesu {

namespace {
bool reducedMotion = false;
}

bool reduceMotion()
{
    return reducedMotion;
}

void setReduceMotion(bool on)
{
    reducedMotion = on;
}

void followReduceMotion(MotionPreference &preference)
{
    setReduceMotion(preference.reduceMotion());
    // The preference is the connection's context, so updates stop once it is deleted.
    QObject::connect(&preference, &MotionPreference::reduceMotionChanged, &preference, &setReduceMotion);
}

} // namespace kesu
