#include "window/projectsview.h"

#include "journal/store.h"
#include "journal/uuidtext.h"
#include "ui/widgets.h"
#include "window/contentview.h"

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
    ContentView &w = window();
    if (w.project() != QLatin1String("all")) {
        QList<Entry> story;
        for (const Entry &entry : w.filtered()) {
            if (!entry.archived && (w.projectKind() == QLatin1String("all") || rawValue(entry.kind) == w.projectKind()))
                story.append(entry);
        }
        setContent(w.listing(story, QStringLiteral("Your project's story starts with one thought."), this));
        return;
    }
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    for (const Project &project : w.store().projects()) {
        auto *card = new QPushButton(escapeMnemonic(project.name), content);
        card->setAccessibleName(project.name);
        styleButton(card, ButtonStyle::bordered, Palette::project(project.color));
        const QString id = uuidText(project.id);
        connect(card, &QPushButton::clicked, &w, [&w, id] { w.setProject(id); });
        column->addWidget(card, 0, Qt::AlignLeft);
    }
    auto *create = new QPushButton(QStringLiteral("Create a project"), content);
    create->setAccessibleName(QStringLiteral("Create a project"));
    styleButton(create, ButtonStyle::bordered);
    connect(create, &QPushButton::clicked, &w, [&w] { w.createProject(); });
    column->addWidget(create, 0, Qt::AlignLeft);
    setContent(content);
}

} // namespace kesu
