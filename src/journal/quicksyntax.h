#pragma once

#include "journal/records.h"

#include <QString>

#include <optional>

namespace kesu {

// The shorthand of a captured thought: a one-word type flag such as "-i"
// anywhere in the text, and a leading project name or shortcut.
struct QuickSyntax
{
    // The text without its flag, or the input unchanged when no single flag
    // was found.
    QString text;
    // Present only when the text holds exactly one flag.
    std::optional<Kind> kind;

    // Reads the type flag: "-p" plan, "-t" thought, "-i" idea, "-e"
    // experiment, "-d" done, "-c" and "-n" continue from here, in any case.
    static QuickSyntax parse(const QString &text);
    // Removes one leading name or shortcut of the project when a plain space
    // follows it; anything else comes back unchanged.
    static QString removingProjectPrefix(const QString &text, const std::optional<Project> &project);
};

} // namespace kesu
