/*
 * Computes the keywords capture uses to find a project, and from them the other projects that a
 * project typed in the editor would clash with, plus the editor's warning line.
 * conflictingProjects wraps the typed name and aliases in a throwaway Project, so they go through
 * the same projectKeys as the stored projects.
 */
#include "window/model/projectkeys.h"

#include "journal/projectmatcher.h"

namespace kesu {

QSet<QString> projectKeys(const Project &project)
{
    QSet<QString> keys;
    // An empty name key would meet every other project without a letter or
    // digit in its name, though matching never finds a project by it.
    if (const QString name = ProjectMatcher::normalized(project.name); !name.isEmpty())
        keys.insert(name);
    for (const QString &alias : ProjectMatcher::aliases(project))
        keys.insert(alias);
    return keys;
}

QList<Project> conflictingProjects(const QString &name, const QStringList &aliases, const QList<Project> &projects,
                                   const std::optional<QUuid> &editedID)
{
    Project typed;
    typed.name = name;
    typed.aliases = aliases;
    const QSet<QString> own = projectKeys(typed);
    QList<Project> conflicts;
    // A name with no letter or digit and no aliases has no keywords, so it clashes with nothing.
    if (own.isEmpty())
        return conflicts;
    for (const Project &other : projects) {
        // Skipping the edited project keeps it from clashing with its own stored keywords.
        if (editedID && other.id == *editedID)
            continue;
        if (projectKeys(other).intersects(own))
            conflicts.append(other);
    }
    return conflicts;
}

QString conflictLine(const QList<Project> &conflicts)
{
    if (conflicts.isEmpty())
        return {};
    QStringList names;
    for (const Project &project : conflicts)
        names.append(project.name);
    return QStringLiteral("Also used by: ") + names.join(QStringLiteral(", ")) +
           QStringLiteral(". Kesu will show the alternatives and let you choose.");
}

} // namespace kesu
