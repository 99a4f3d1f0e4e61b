/*
 * Builds the Ideas page's data from entries that are already filtered. ideas() keeps the live
 * ideas, and page() sorts them into one folder per known project plus a trailing Unsorted folder,
 * then decides which folders the project filter and the search leave on the page. folderProject()
 * maps a folder id back to a project. Nothing is kept between calls; each render recomputes from
 * the entries and projects it is given.
 */
#include "window/model/ideafolders.h"

#include "journal/uuidtext.h"

#include <QHash>
#include <QSet>

namespace kesu {

namespace IdeaFolders {

QList<Entry> ideas(const QList<Entry> &filtered)
{
    QList<Entry> result;
    for (const Entry &entry : filtered) {
        if (entry.kind == Kind::idea && !entry.archived)
            result.append(entry);
    }
    return result;
}

Page page(const QList<Entry> &filtered, const QList<Project> &projects, const ProjectFilter &project,
          const QString &query)
{
    Page result;
    const bool searching = !query.isEmpty();
    const bool everyProject = project.isAll();

    // The known ids are gathered first, so an idea whose project no longer exists lands in
    // Unsorted and not in a folder that is never drawn.
    QSet<QUuid> known;
    known.reserve(projects.size());
    for (const Project &p : projects)
        known.insert(p.id);

    // One pass over the ideas, not one per folder, each copied once.
    QHash<QUuid, QList<Entry>> byProject;
    QList<Entry> unsorted;
    bool any = false;
    for (const Entry &idea : filtered) {
        if (idea.kind != Kind::idea || idea.archived)
            continue;
        any = true;
        if (idea.projectID && known.contains(*idea.projectID))
            byProject[*idea.projectID].append(idea);
        else
            unsorted.append(idea);
    }
    // This is set only when a search finds no live idea at all; with an empty query, an empty
    // journal still shows its empty folders.
    result.noMatch = !any && searching;
    for (const Project &p : projects) {
        const QString id = uuidText(p.id);
        if (!everyProject && project.text() != id)
            continue;
        Folder folder{p.name, id, p.color, byProject.value(p.id)};
        if (searching && folder.ideas.isEmpty())
            continue;
        result.folders.append(folder);
    }

    if (everyProject || project.isUnsorted()) {
        if (!searching || !unsorted.isEmpty())
            result.folders.append(Folder{unsortedTitle, unsortedId, std::nullopt, unsorted});
    }
    return result;
}

std::optional<QUuid> folderProject(const QString &folderId)
{
    return parseUuid(folderId);
}

} // namespace IdeaFolders

} // namespace kesu
