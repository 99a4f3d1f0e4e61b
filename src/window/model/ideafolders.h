#pragma once

#include "journal/projectfilter.h"
#include "journal/records.h"

#include <QList>
#include <QString>

#include <optional>

namespace kesu {

// The Ideas page as data: which folders show under the project filter and
// the search, and the ideas in each. Computed afresh for every render.
namespace IdeaFolders {

// The id of the folder of ideas without a (known) project.
inline const QString unsortedId = QStringLiteral("unsorted");
inline const QString unsortedTitle = QStringLiteral("Unsorted");

struct Folder
{
    QString title;
    // A project's upper-case id text, or "unsorted".
    QString id;
    // The project's stored colour index; none for "Unsorted", drawn secondary.
    std::optional<qint64> color;
    // Journal order; the listing sorts them.
    QList<Entry> ideas;
};

struct Page
{
    // "No ideas match your search." goes first.
    bool noMatch = false;
    QList<Folder> folders;
};

// The non-archived ideas of the filtered entries, in their order.
QList<Entry> ideas(const QList<Entry> &filtered);

// Project folders in stored order, then "Unsorted", each shown as the filter
// says: "all" every folder, "" only "Unsorted", a project's id text only its
// folder. With any search text (a space counts) empty folders are left out.
// Under "all" an idea whose project is gone counts as unsorted.
Page page(const QList<Entry> &filtered, const QList<Project> &projects, const ProjectFilter &project,
          const QString &query);

// The project an idea added to the folder starts with: none for "unsorted".
std::optional<QUuid> folderProject(const QString &folderId);

} // namespace IdeaFolders

} // namespace kesu
