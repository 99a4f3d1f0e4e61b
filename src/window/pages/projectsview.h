#pragma once

#include "journal/records.h"
#include "window/pagekit/windowpage.h"

#include <QHash>
#include <QPointer>
#include <QUuid>

#include <optional>

class QPushButton;
class QVBoxLayout;

namespace kesu {

class EntryListing;
class LayoutButton;
class PlainLabel;
class SegmentedPicker;
class SymbolView;

// The Projects page. Under the filter "all": a card per project with its
// count, then "Create a project". Otherwise the filtered project's story:
// its editor and board buttons when the filter names a project, the "Show"
// picker and the matching entries. Both change in place.
class ProjectsView : public WindowPage
{
    Q_OBJECT

public:
    ProjectsView(WindowState &state, PageHost &host, QWidget *parent = nullptr);

    void refresh() override;

private:
    // A project's card and the parts that follow the project.
    struct Card
    {
        LayoutButton *button;
        SymbolView *symbol;
        PlainLabel *name;
        PlainLabel *count;
    };

    void showOverview();
    Card projectCard(QWidget *parent);
    void showStory();

    QWidget *m_both = nullptr;
    QPointer<QWidget> m_overview;
    QPushButton *m_create = nullptr;
    QVBoxLayout *m_cardRows = nullptr;
    QHash<QUuid, Card> m_cards;

    QPointer<QWidget> m_story;
    QWidget *m_storyButtons = nullptr;
    std::optional<Project> m_storyProject;
    SegmentedPicker *m_picker = nullptr;
    EntryListing *m_listing = nullptr;
};

} // namespace kesu
