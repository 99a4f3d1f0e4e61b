/*
 * Shows a modal Qt file dialog for opening a file, choosing a folder or picking a save location,
 * and reduces the outcome to an optional absolute path. Each public method configures its own
 * dialog and hands it to run.
 */
#include "platform/dialogfilepicker.h"

#include <QDir>
#include <QFileDialog>

namespace kesu {

namespace {

std::optional<QString> run(QFileDialog &dialog)
{
    // Cancelling or closing the dialog gives none.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return std::nullopt;
    // The path is made absolute and cleaned, so /home/a/../b/x comes back as /home/b/x.
    return QDir::cleanPath(QFileInfo(chosen.first()).absoluteFilePath());
}

} // namespace

std::optional<QString> DialogFilePicker::openFile(const QStringList &nameFilters)
{
    QFileDialog dialog(m_parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // An empty list leaves the dialog's default filter in place.
    if (!nameFilters.isEmpty())
        dialog.setNameFilters(nameFilters);
    return run(dialog);
}

std::optional<QString> DialogFilePicker::openFolder(const QString &message)
{
    QFileDialog dialog(m_parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (!message.isEmpty())
        dialog.setWindowTitle(message);
    return run(dialog);
}

std::optional<QString> DialogFilePicker::saveLocation(const QString &proposedName)
{
    QFileDialog dialog(m_parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The caller creates the thing itself and reports an existing one.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.selectFile(proposedName);
    return run(dialog);
}

} // namespace kesu
