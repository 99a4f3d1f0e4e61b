#pragma once

#include "window/model/weeksections.h"
#include "window/pagekit/windowpage.h"

#include <QPointer>

#include <array>

class QHBoxLayout;
class QVBoxLayout;

namespace kesu {

class DogMark;
class EntryListing;
class PlainLabel;

// The window's page for "Your week": the week's entries by kind, its tasks
// done and still open, and the week copied as Markdown. Made once; a
// refresh changes the sections and their cards in place, each section
// known by its place in the page's fixed order.
class WeekView : public WindowPage
{
    Q_OBJECT

public:
    WeekView(WindowState &state, PageHost &host, QWidget *parent = nullptr);

    void refresh() override;
    // Puts the week, as filtered now, on the clipboard as plain text.
    void copyMarkdown();

private:
    // A section made: its title and its cards.
    struct Shown
    {
        PlainLabel *title = nullptr;
        EntryListing *listing = nullptr;
    };

    void build();
    void showSection(const WeekSection &section, bool first);
    void dropSection(WeekSection::Place place);
    // Puts the rows in the page's order: header, sections, empty text.
    void orderRows();

    // Per place, the section made there; none while the week has none.
    std::array<Shown, WeekSection::placeCount> m_shown{};
    QPointer<DogMark> m_fox;
    QHBoxLayout *m_header = nullptr;
    QWidget *m_copy = nullptr;
    PlainLabel *m_empty = nullptr;
    QPointer<QWidget> m_box;
    QPointer<QVBoxLayout> m_rows;
};

} // namespace kesu
