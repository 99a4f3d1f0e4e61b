/*
 * Builds the Projects page as one container holding two views that are made on first need: a grid
 * of project cards when the project filter is "all", and one project's story otherwise. refresh
 * updates only the view the filter calls for and hides the other, which keeps its last contents.
 * The overview keeps its cards in m_cards by project id across refreshes. It moves them in the
 * layout and the Tab chain to follow the store's project order and deletes the cards whose
 * projects are gone. The story view's picker writes the shown kind back to the window state, and
 * its listing shows the filtered entries of that kind.
 */
#include "window/pages/projectsview.h"

#include "journal/store.h"
#include "journal/uuidtext.h"
#include "ui/layoutbutton.h"
#include "ui/plainlabel.h"
#include "ui/segmentedpicker.h"
#include "ui/symbolwidgets.h"
#include "ui/widgets.h"
#include "window/cards/entrylisting.h"
#include "window/cards/lazycolumn.h"
#include "window/model/projectstory.h"
#include "window/model/windowstate.h"
#include "window/pagekit/sheetpresenter.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kesu {

ProjectsView::ProjectsView(WindowState &state, PageHost &host, QWidget *parent)
    : WindowPage(state, host, parent)
{
    setObjectName(QStringLiteral("projectsPage"));
    // m_both stacks the overview and the story with no margins or spacing, so only the visible one
    // takes up room.
    m_both = new QWidget(this);
    auto *rows = new QVBoxLayout(m_both);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    setContent(m_both);
}

void ProjectsView::refresh()
{
    const bool all = state().projectFilter().isAll();
    if (all)
        showOverview();
    else
        showStory();
    // The other view may not exist yet, since each is built only on its first visit, so the
    // QPointer is checked before hiding it.
    if (m_overview)
        m_overview->setVisible(all);
    if (m_story)
        m_story->setVisible(!all);
}

void ProjectsView::showOverview()
{
    // Built once. Cards go in the inner m_cardRows layout, so they can be inserted by index while
    // the create button stays below them.
    if (!m_overview) {
        m_overview = new QWidget(m_both);
        m_overview->setObjectName(QStringLiteral("projectCards"));
        auto *column = new QVBoxLayout(m_overview);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(18);
        m_cardRows = new QVBoxLayout;
        m_cardRows->setContentsMargins(0, 0, 0, 0);
        m_cardRows->setSpacing(18);
        column->addLayout(m_cardRows);
        auto *create = new QPushButton(QStringLiteral("Create a project"), m_overview);
        create->setObjectName(QStringLiteral("createProject"));
        create->setAccessibleName(QStringLiteral("Create a project"));
        styleButton(create, ButtonStyle::bordered);
        connect(create, &QPushButton::clicked, this, [this] { host().sheets().createProject(); });
        column->addWidget(create, 0, Qt::AlignLeft);
        m_both->layout()->addWidget(m_overview);
        m_create = create;
    }
    // A card per project id: a card whose project stays keeps its place in
    // the Tab order and its focus.
    const QHash<QUuid, int> counts = ProjectStory::entryCounts(store().entries());
    // gone starts as every card from the last refresh; each project still in the store takes its
    // card out, and whatever remains is deleted at the end.
    QHash<QUuid, Card> gone = std::exchange(m_cards, {});
    // The Tab chain runs from whatever control comes before the overview through each card in
    // turn; when there is none, the first card is not chained to anything.
    QWidget *after = controlBefore(m_overview);
    int index = 0;
    for (const Project &project : store().projects()) {
        Card card = gone.contains(project.id) ? gone.take(project.id) : projectCard(m_overview);
        const QString id = uuidText(project.id);
        // Drops the click connection made on an earlier refresh, so a reused card sets only its
        // own current id, and only once.
        card.button->disconnect(this);
        connect(card.button, &QAbstractButton::clicked, this, [this, id] { state().setProject(id); });
        card.button->setAccessibleName(project.name);
        card.symbol->setSymbolName(project.symbol);
        card.symbol->setColor(Palette::project(project.color));
        card.name->setText(project.name);
        // A project with no entries is missing from counts and gets 0.
        const int count = counts.value(project.id);
        card.button->setAccessibleDescription(ProjectStory::countText(count));
        card.count->setText(ProjectStory::countText(count));
        // A card moves only when its slot holds another widget. With A, B, C where B was removed:
        // A stays at 0; slot 1 still holds B, so C moves to 1, and B, pushed to 2, is removed
        // below.
        if (m_cardRows->itemAt(index) == nullptr || m_cardRows->itemAt(index)->widget() != card.button) {
            m_cardRows->removeWidget(card.button);
            m_cardRows->insertWidget(index, card.button);
        }
        if (after)
            QWidget::setTabOrder(after, card.button);
        // A card made after the overview is already visible would stay hidden without this.
        card.button->show();
        after = card.button;
        m_cards.insert(project.id, card);
        ++index;
    }
    // The create button follows the last card in the Tab chain; with no projects and no control
    // before, it is left unchained.
    if (after)
        QWidget::setTabOrder(after, m_create);
    // Assistive tools read the children in their order: the page's order.
    for (const Project &project : store().projects())
        m_cards.value(project.id).button->raise();
    m_create->raise();
    // deleteLater keeps a card alive until control returns to the event loop, so a refresh reached
    // from its own click does not destroy it mid-signal.
    for (const Card &card : std::as_const(gone)) {
        m_cardRows->removeWidget(card.button);
        card.button->hide();
        card.button->deleteLater();
    }
}

// Makes an empty card: its symbol, name and count are filled by showOverview on every refresh, and
// the arrow is the only fixed part.
ProjectsView::Card ProjectsView::projectCard(QWidget *parent)
{
    auto *button = new LayoutButton(parent);
    button->setObjectName(QStringLiteral("projectCard"));
    button->setFill(withOpacity(Qt::white, 0.7), 16);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(22, 22, 22, 22);

    auto *symbol = new SymbolView(QString(), pixelSize(TextStyle::title) + 4, button);
    row->addWidget(symbol, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    auto *name = new PlainLabel(QString(), serifFont(23), Palette::ink(), button);
    name->setObjectName(QStringLiteral("projectName"));
    name->setWordWrap(true);
    texts->addWidget(name);
    auto *countLine = new PlainLabel(QString(), textFont(TextStyle::body), Palette::secondary(), button);
    countLine->setObjectName(QStringLiteral("projectCount"));
    texts->addWidget(countLine);
    row->addLayout(texts, 1);

    auto *arrow = new SymbolView(QStringLiteral("arrow.right"), 16, button);
    arrow->setColor(Palette::ink());
    row->addWidget(arrow, 0, Qt::AlignVCenter);
    for (QWidget *part : {static_cast<QWidget *>(symbol), static_cast<QWidget *>(name),
                          static_cast<QWidget *>(countLine), static_cast<QWidget *>(arrow)})
        LayoutButton::passThrough(part);
    return {button, symbol, name, countLine};
}

void ProjectsView::showStory()
{
    // w is a reference, so the lambdas below hold the window state itself, not a copy.
    WindowState &w = state();
    if (!m_story) {
        m_story = new QWidget(m_both);
        m_story->setObjectName(QStringLiteral("projectStory"));
        auto *column = new QVBoxLayout(m_story);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(18);

        m_storyButtons = new QWidget(m_story);
        auto *row = new QHBoxLayout(m_storyButtons);
        row->setContentsMargins(0, 0, 0, 0);
        // The ampersand is escaped in the visible text, where Qt would take it as a shortcut
        // marker; the accessible name keeps it as written.
        auto *edit = new QPushButton(escapeMnemonic(QStringLiteral("Edit project & shortcuts…")), m_storyButtons);
        edit->setAccessibleName(QStringLiteral("Edit project & shortcuts…"));
        styleButton(edit, ButtonStyle::bordered);
        connect(edit, &QPushButton::clicked, this, [this] {
            // Empty when the filter names no project in the store; the buttons are hidden then as
            // well, so this guard only matters if a click comes anyway.
            if (m_storyProject)
                host().sheets().editProject(*m_storyProject);
        });
        row->addWidget(edit);
        row->addStretch(1);
        auto *tasks = new QPushButton(QStringLiteral("Open Tasks"), m_storyButtons);
        tasks->setAccessibleName(QStringLiteral("Open Tasks"));
        styleButton(tasks, ButtonStyle::bordered);
        connect(tasks, &QPushButton::clicked, this, [&w] { w.setSection(Section::tasks); });
        row->addWidget(tasks);
        column->addWidget(m_storyButtons);

        auto *showRow = new FittingRow(10, m_story);
        showRow->addWidget(new PlainLabel(QStringLiteral("Show"), m_story));
        m_picker = new SegmentedPicker(QStringLiteral("Show"), m_story);
        m_picker->setObjectName(QStringLiteral("showKind"));
        for (const ProjectStory::KindOption &option : ProjectStory::kindOptions())
            m_picker->addSegment(option.value, option.label);
        connect(m_picker, &SegmentedPicker::picked, this, [&w](const QString &value) { w.setProjectKind(value); });
        showRow->addWidget(m_picker);
        column->addWidget(showRow);

        m_listing =
            new EntryListing(host(), {}, QStringLiteral("Your project's story starts with one thought."), m_story);
        column->addWidget(m_listing);
        m_both->layout()->addWidget(m_story);
    }
    // Looked up again on every refresh, so edits to the project reach the editor button. When the
    // store has no such project, the picker and listing still show.
    m_storyProject = store().project(w.projectFilter().projectID());
    m_storyButtons->setVisible(m_storyProject.has_value());
    // Set from the state each time, so a kind chosen elsewhere shows here too; the listing gets
    // the filtered entries narrowed to that kind.
    m_picker->setValue(w.projectKind());
    m_listing->setEntries(ProjectStory::story(w.filtered(), w.projectKind()));
}

} // namespace kesu
