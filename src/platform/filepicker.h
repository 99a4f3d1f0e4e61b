#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kesu {

// The open and save panels. Each call is modal and answers the chosen
// absolute path, or none when the user cancels. Operations that need a
// panel take their path from here and do their work in a function of their
// own that takes the path, so nothing but the panel needs a display.
class FilePicker
{
public:
    virtual ~FilePicker() = default;

    // One existing file (never several); nameFilters as QFileDialog takes
    // them ("Images (*.png *.jpg)"), empty for any file.
    virtual std::optional<QString> openFile(const QStringList &nameFilters = {}) = 0;
    // One existing folder, no files; message is shown when not empty.
    virtual std::optional<QString> openFolder(const QString &message = {}) = 0;
    // A place for something new, proposing proposedName; the panel lets the
    // user create folders and does not ask about replacing. The typed name
    // is the answer even when a folder has it: the caller refuses what exists.
    // title is shown when not empty.
    virtual std::optional<QString> saveLocation(const QString &proposedName, const QString &title = {}) = 0;
};

} // namespace kesu
