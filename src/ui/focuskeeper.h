#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace kesu {

// What FocusKeeper does without its keys, compiled once for all of them.
namespace focuskeeping {

// Where the focus lands: a control of an item, a widget on no item, or the fallback.
struct Spot
{
    QWidget *focus = nullptr;
    QWidget *item = nullptr;
    bool fallback = false;
};

// The focused widget when it is inside `container`, not the container itself.
QWidget *focusInside(QWidget *container);
// The control `control` of `controls` when it is there and shown in
// `container`, else the first control, else the item itself.
QWidget *controlOf(QWidget *item, const QList<QWidget *> &controls, qsizetype control, QWidget *container);
// Gives the spot's widget the focus unless it has it, and brings it, with
// its item, into view. A fallback that is no named control hands the focus
// to its first named control (see landOn()).
QWidget *land(const Spot &spot);

// What a screen reader can speak and the keyboard reach: shown, enabled, a
// Tab stop, with an accessible name.
bool isNamedControl(QWidget *widget);
// The first named control in Tab order: `within` itself when it is one,
// else one inside it; null when there is none.
QWidget *firstNamedControl(QWidget *within);

// The one rule for the focus after a sheet closed or an action took the
// focused control away: it goes to what the action made or moved (`made`),
// or to its first named control, else to the first named control of
// `page`, and is scrolled into view; never to a filler nobody can name.
// Returns where it landed, or null when there was nowhere to go.
QWidget *landOn(QWidget *made, QWidget *page = nullptr);

} // namespace focuskeeping

// Keeps the keyboard focus across a change of the items (cards, rows) in a
// container: the same control of the same item, wherever the change put
// it, else the same control of the next item that stayed, else of the one
// before, else the fallback's first named control; a control the item no
// longer shows gives way to its first one. What it lands on is scrolled
// into view. A focus on a widget of the container that is no item (a
// list's header) stays, in view, unless the change hid it; a focus outside
// the container is left alone.
//
// Items are told by a key that outlasts the change (an id), since their
// widgets may be made anew:
//
//     const auto held = keeper.hold();
//     change();
//     keeper.restore(held);
template<typename Key>
class FocusKeeper
{
public:
    struct Items
    {
        // The key of `widget` when it is an item, else none.
        std::function<std::optional<Key>(QWidget *widget)> keyOf;
        // The items the focus passes along when `item` leaves, in order,
        // `item` among them: all of the container's, or those of its list.
        std::function<QList<Key>(QWidget *item)> order;
        // The item shown now for a key, or null.
        std::function<QWidget *(const Key &key)> shown;
        // Optional: makes the item of a key not shown yet (a lazily made
        // card); asked only for the item that had the focus.
        std::function<QWidget *(const Key &key)> make;
        // Optional: an item's controls, each kind in the same place for
        // every item (a slot may be null); none: the item takes the focus.
        std::function<QList<QWidget *>(QWidget *item)> controls;
        // When the focused item leaves, its neighbour takes the focus on its
        // first control (its main action) rather than on the same one.
        bool neighbourStartsAtFirst = false;
    };

    // Where the focus is, told by what outlasts the change.
    struct Held
    {
        // The focus was inside the container; none of the rest is set otherwise.
        bool inside = false;
        QPointer<QWidget> widget;
        std::optional<Key> item;
        // Which of the item's controls; -1: none of them.
        qsizetype control = -1;
        QList<Key> order;
    };

    // `fallback` (the container by default) is where the focus goes when no
    // item is left: to its first named control.
    FocusKeeper(QWidget *container, Items items, QWidget *fallback = nullptr)
        : m_container(container)
        , m_fallback(fallback ? fallback : container)
        , m_items(std::move(items))
    {
    }

    Held hold() const
    {
        Held held;
        QWidget *focus = focuskeeping::focusInside(m_container);
        if (!focus)
            return held;
        held.inside = true;
        held.widget = focus;
        for (QWidget *w = focus; w && w != m_container; w = w->parentWidget()) {
            if (std::optional<Key> key = m_items.keyOf(w)) {
                held.item = std::move(key);
                held.control = controlsOf(w).indexOf(focus);
                held.order = m_items.order(w);
                break;
            }
        }
        return held;
    }

    // Puts the focus back by the rule above; returns where it landed, or
    // null when it was left alone.
    QWidget *restore(const Held &held) const
    {
        if (!held.inside)
            return nullptr;
        focuskeeping::Spot spot;
        if (!held.item) {
            const bool stays = held.widget && held.widget->isVisibleTo(m_container);
            spot.focus = stays ? held.widget.data() : m_fallback;
            spot.fallback = !stays;
            return focuskeeping::land(spot);
        }
        spot.item = m_items.shown(*held.item);
        if (!spot.item && m_items.make)
            spot.item = m_items.make(*held.item);
        const bool stayed = spot.item != nullptr;
        const qsizetype at = held.order.indexOf(*held.item);
        for (qsizetype i = at + 1; !spot.item && at >= 0 && i < held.order.size(); ++i)
            spot.item = m_items.shown(held.order.at(i));
        for (qsizetype i = at - 1; !spot.item && i >= 0; --i)
            spot.item = m_items.shown(held.order.at(i));
        const qsizetype control = stayed || !m_items.neighbourStartsAtFirst ? held.control : 0;
        spot.focus =
            spot.item ? focuskeeping::controlOf(spot.item, controlsOf(spot.item), control, m_container) : m_fallback;
        spot.fallback = !spot.item;
        return focuskeeping::land(spot);
    }

    // Gives the focus to the first control of the item shown for `key` (a
    // card a sheet just saved), in view; false when none is shown.
    bool focusItem(const Key &key) const
    {
        Held held;
        held.inside = true;
        held.item = key;
        return m_items.shown(key) && restore(held);
    }

private:
    QList<QWidget *> controlsOf(QWidget *item) const
    {
        return m_items.controls ? m_items.controls(item) : QList<QWidget *>();
    }

    QWidget *m_container;
    QWidget *m_fallback;
    Items m_items;
};

} // namespace kesu
