#pragma once

#include "journal/records.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace kesu {

// The keywords by which capture finds a project: its normalised name, unless
// the name has no letter or digit, and everything ProjectMatcher::aliases
// answers for it.
QSet<QString> projectKeys(const Project &project);

// The projects, other than the one being edited, that share a keyword with a
// project of this name and these typed shortcuts; in stored order.
QList<Project> conflictingProjects(const QString &name, const QStringList &aliases, const QList<Project> &projects,
                                   const std::optional<QUuid> &editedID);

// "Also used by: …" for the project editor; empty when nothing conflicts.
QString conflictLine(const QList<Project> &conflicts);

} // namespace kesu
