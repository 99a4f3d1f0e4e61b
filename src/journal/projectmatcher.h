#pragma once

#include "journal/records.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace kesu {

// One project found in a text; a text yields at most one per project.
struct ProjectMatch
{
    Project project;
    // The name exactly as stored for a name match, the normalised alias for
    // an alias match.
    QString keyword;
    bool isName = false;

    QUuid id() const { return project.id; }
};

// Every rule about the keywords that name a project in a text: their
// normalised form, the shortcuts typed for a project, which projects a text
// mentions and in which order, and which one is chosen on its own.
//
// The normalised form of a name, alias or text is its words joined by single
// spaces: case folded fully (ß becomes ss) and stripped of diacritics, the
// same for every user language, and split at every character that is not a
// letter, mark or number.
class ProjectMatcher
{
public:
    ProjectMatcher() = delete;

    static QStringList words(QStringView text);
    // The words joined by single spaces.
    static QString normalized(QStringView text);

    // Normalised, without empty entries or repeats, in order of first appearance.
    static QStringList cleanAliases(const QStringList &aliases);
    // Comma-separated when the input holds a comma, else separated by white space.
    static QStringList parseAliasInput(QStringView input);
    // The keywords besides the name: the stored aliases, and for an alias of
    // several words one of which is the name, each of those words too.
    static QStringList aliases(const Project &project);
    // Initials of a name of two or more words ("GardenPlan" gives "gp"), or
    // the empty text.
    static QString suggestedAlias(QStringView name);

    // Projects named in the text as whole consecutive words: name matches
    // first, then by name in the locale's file-browser order (numbers by
    // value; the C locale sorts as en_US), then by UUID text.
    static QList<ProjectMatch> matches(QStringView text, const QList<Project> &projects,
                                       const QLocale &locale = QLocale());
    // The single name match, else the only match, else none.
    static std::optional<ProjectMatch> automaticMatch(const QList<ProjectMatch> &matches);
    // With a choice made by hand, the project whose upper-case UUID text is
    // manualID (none for ""); otherwise the automatic match of the text.
    static std::optional<Project> captureProject(QStringView text, const QList<Project> &projects,
                                                 const QString &manualID, bool manuallySelected);
};

} // namespace kesu
