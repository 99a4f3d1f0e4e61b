#pragma once

#include "window/pagekit/windowservices.h"

class QWidget;

namespace kesu {

class EntryCard;
class SheetPresenter;

// What the window's pages, and the card columns on them, ask of the window
// beyond its state: its services, entry cards whose actions reach it, its
// sheets, and keeping the keyboard focus in order and in sight.
class PageHost
{
public:
    virtual const WindowServices &services() const = 0;
    // An entry card whose menu opens the window's sheets and task board.
    virtual EntryCard *entryCard(const Entry &entry, bool showDate, QWidget *parent) = 0;
    virtual SheetPresenter &sheets() = 0;
    // After a change a page made by itself (a banner coming): the focus
    // stays, and the page scrolls the least that keeps it in sight.
    virtual void showFocus() = 0;
    // Keeps the action row after the page in Tab order; a page's widgets
    // are made later and would otherwise come last.
    virtual void orderFocus() = 0;

protected:
    ~PageHost() = default;
};

} // namespace kesu
