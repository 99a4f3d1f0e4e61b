/*
 * Builds the Projects page's content afresh on each refresh and picks one of two layouts from the
 * window's project filter. When the filter is "all", overview stacks one clickable card per
 * project, showing its symbol, name and entry count, and ends with a button that asks the window
 * to create a project. Otherwise story shows buttons to edit the project and open the tasks
 * section when the filter names a stored project. It then shows a "Show" picker bound to the
 * window's project kind, and the window's listing of the filtered entries. All state lives in the
 * ContentView, and every button only calls back into it.
 */
#include "window/projectsview.h"

#include "journal/store.h"
#include "journal/uuidtext.h"
#include "ui/widgets.h"
#include "window/contentview.h"
#include "window/entrycomposition.h"
#include "window/layoutbutton.h"
#include "window/projectstory.h"
#include "window/segmentedpicker.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kesu {

ProjectsView::ProjectsView(ContentView &window, QWidget *parent)
    : WindowPage(window, parent)
{
    setObjectName(QStringLiteral("projectsPage"));
}

void ProjectsView::refresh()
{
    // The layout is decided on every call, and new widgets are built from the store each time
    // rather than updated in place.
    setContent(window().projectFilter().isAll() ? overview(this) : story(this));
}

QWidget *ProjectsView::overview(QWidget *parent)
{
    ContentView &w = window();
    auto *content = new QWidget(parent);
    content->setObjectName(QStringLiteral("projectCards"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    // Counts are computed once over all entries and looked up per project. A project with no
    // entries is absent from the hash, so value() returns 0 and its card still appears with
    // countText(0).
    const QHash<QUuid, int> counts = ProjectStory::entryCounts(w.store().entries());
    for (const Project &project : w.store().projects())
        column->addWidget(projectCard(project, counts.value(project.id), content));
    auto *create = new QPushButton(QStringLiteral("Create a project"), content);
    create->setObjectName(QStringLiteral("createProject"));
    create->setAccessibleName(QStringLiteral("Create a project"));
    styleButton(create, ButtonStyle::bordered);
    // The window is both captured by reference and used as the context object, so Qt drops the
    // connection if the window is destroyed.
    connect(create, &QPushButton::clicked, &w, [&w] { w.createProject(); });
    column->addWidget(create, 0, Qt::AlignLeft);
    return content;
}

QWidget *ProjectsView::projectCard(const Project &project, int count, QWidget *parent)
{
    ContentView &w = window();
    auto *card = new LayoutButton(parent);
    card->setObjectName(QStringLiteral("projectCard"));
    card->setFill(withOpacity(Qt::white, 0.7), 16);
    card->setAccessibleName(project.name);
    card->setAccessibleDescription(ProjectStory::countText(count));
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(22, 22, 22, 22);

    // The symbol's size is the title text style's pixel size plus four.
    auto *symbol = new SymbolView(project.symbol, pixelSize(TextStyle::title) + 4, card);
    symbol->setColor(Palette::project(project.color));
    row->addWidget(symbol, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    auto *name = new PlainLabel(project.name, serifFont(23), Palette::ink(), card);
    name->setObjectName(QStringLiteral("projectName"));
    name->setWordWrap(true);
    texts->addWidget(name);
    auto *countLine =
        new PlainLabel(ProjectStory::countText(count), textFont(TextStyle::body), Palette::secondary(), card);
    countLine->setObjectName(QStringLiteral("projectCount"));
    texts->addWidget(countLine);
    // Stretch 1 gives the text column all spare width, which pushes the arrow to the card's right
    // edge.
    row->addLayout(texts, 1);

    auto *arrow = new SymbolView(QStringLiteral("arrow.right"), 16, card);
    arrow->setColor(Palette::ink());
    row->addWidget(arrow, 0, Qt::AlignVCenter);
    for (QWidget *part : {static_cast<QWidget *>(symbol), static_cast<QWidget *>(name),
                          static_cast<QWidget *>(countLine), static_cast<QWidget *>(arrow)})
        LayoutButton::passThrough(part);

    // The id is turned into text once and copied into the lambda, so the click does not hold on to
    // the Project reference passed in.
    const QString id = uuidText(project.id);
    connect(card, &QAbstractButton::clicked, &w, [&w, id] { w.setProject(id); });
    return card;
}

QWidget *ProjectsView::story(QWidget *parent)
{
    ContentView &w = window();
    auto *content = new QWidget(parent);
    content->setObjectName(QStringLiteral("projectStory"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    // The edit and tasks buttons appear only when the filter's project ID resolves to a stored
    // project. An unknown ID goes straight to the picker and the listing.
    if (const auto project = w.store().project(w.projectFilter().projectID())) {
        auto *row = new QHBoxLayout;
        auto *edit = new QPushButton(QStringLiteral("Edit project & shortcuts…"), content);
        // A QPushButton would read the "&" in "project & shortcuts" as a mnemonic marker, so the
        // visible text is escaped while the accessible name keeps the plain wording.
        edit->setText(escapeMnemonic(edit->text()));
        edit->setAccessibleName(QStringLiteral("Edit project & shortcuts…"));
        styleButton(edit, ButtonStyle::bordered);
        // The project is copied by value because the optional from the store lookup ends with this
        // block, and the click may come much later.
        const Project shown = *project;
        connect(edit, &QPushButton::clicked, &w, [&w, shown] { w.editProject(shown); });
        row->addWidget(edit);
        row->addStretch(1);
        auto *tasks = new QPushButton(QStringLiteral("Open Tasks"), content);
        tasks->setAccessibleName(QStringLiteral("Open Tasks"));
        styleButton(tasks, ButtonStyle::bordered);
        connect(tasks, &QPushButton::clicked, &w, [&w] { w.setSection(Section::tasks); });
        row->addWidget(tasks);
        column->addLayout(row);
    }

    auto *showRow = new FittingRow(10, content);
    showRow->addWidget(new PlainLabel(QStringLiteral("Show"), content));
    auto *picker = new SegmentedPicker(QStringLiteral("Show"), content);
    picker->setObjectName(QStringLiteral("showKind"));
    for (const ProjectStory::KindOption &option : ProjectStory::kindOptions())
        picker->addSegment(option.value, option.label);
    // setValue does not emit picked, so showing the window's current kind does not loop back into
    // setProjectKind.
    picker->setValue(w.projectKind());
    connect(picker, &SegmentedPicker::picked, &w, [&w](const QString &value) { w.setProjectKind(value); });
    showRow->addWidget(picker);
    column->addWidget(showRow);

    // The window's filtered entries and the current kind go to ProjectStory::story, and the result
    // goes to the window's listing.
    column->addWidget(w.listing(ProjectStory::story(w.filtered(), w.projectKind()),
                                QStringLiteral("Your project's story starts with one thought."), content));
    return content;
}

} // namespace kesu
