#pragma once

#include "platform/filepicker.h"

class QWidget;

namespace kesu {

// FilePicker on QFileDialog, run modally over parent (none: application
// modal), opening in the home folder; work after a panel shows the wait cursor.
class DialogFilePicker : public FilePicker
{
public:
    explicit DialogFilePicker(QWidget *parent = nullptr)
        : m_parent(parent)
    {
    }

    std::optional<QString> openFile(const QStringList &nameFilters = {}) override;
    std::optional<QString> openFolder(const QString &message = {}) override;
    std::optional<QString> saveLocation(const QString &proposedName, const QString &title = {}) override;

private:
    QWidget *m_parent;
};

} // namespace kesu
