#include "platform/qt/dialogfilepicker.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace kesu {

namespace {

// Qt's save dialog walks into a folder whose name is typed instead of
// answering it, so a second backup would land inside the first. Here the
// typed name is the answer whether or not something has it, and the caller
// refuses what exists; a name ending in "/" (or "." and "..") still walks.
class SaveDialog : public QFileDialog
{
public:
    explicit SaveDialog(QWidget *parent)
        : QFileDialog(parent)
    {
        // Only Qt's own dialog can be told what the typed name means.
        setOption(QFileDialog::DontUseNativeDialog, true);
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
        // The caller creates the thing itself and reports an existing one.
        setOption(QFileDialog::DontConfirmOverwrite, true);

        // Qt relabels its button "Open" while the name is a folder's; this
        // one always saves, so it keeps its word and is ours.
        auto *buttons = findChild<QDialogButtonBox *>();
        QPushButton *own = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
        if (!own)
            return;
        buttons->removeButton(own);
        delete own;
        auto *save = new QPushButton(QStringLiteral("Save"), this);
        save->setObjectName(QStringLiteral("saveButton"));
        if (style()->styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons, nullptr, this))
            save->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton, nullptr, this));
        buttons->addButton(save, QDialogButtonBox::AcceptRole);
        save->setDefault(true);
        if (QLineEdit *name = nameField()) {
            const auto follow = [save](const QString &text) { save->setEnabled(!text.trimmed().isEmpty()); };
            connect(name, &QLineEdit::textChanged, save, follow);
            follow(name->text());
        }
    }

    std::optional<QString> typedAnswer() const { return m_answer; }

    void accept() override
    {
        const QString typed = nameField() ? nameField()->text() : QString();
        if (!typed.isEmpty() && !typed.endsWith(QLatin1Char('/')) && typed != QLatin1String(".") &&
            typed != QLatin1String("..")) {
            const QString path = QDir::cleanPath(directory().absoluteFilePath(expandedHome(typed)));
            if (QFileInfo(path).isDir()) {
                m_answer = path;
                QDialog::accept();
                return;
            }
        }
        QFileDialog::accept();
    }

private:
    QLineEdit *nameField() const { return findChild<QLineEdit *>(QStringLiteral("fileNameEdit")); }

    static QString expandedHome(const QString &typed)
    {
        if (typed == QLatin1String("~"))
            return QDir::homePath();
        if (typed.startsWith(QLatin1String("~/")))
            return QDir::homePath() + typed.mid(1);
        return typed;
    }

    std::optional<QString> m_answer;
};

void prepare(QFileDialog &dialog, const QString &title)
{
    // Where the user's own files are, not wherever the process was started.
    dialog.setDirectory(QDir::homePath());
    if (!title.isEmpty())
        dialog.setWindowTitle(title);
}

std::optional<QString> run(QFileDialog &dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return std::nullopt;
    return QDir::cleanPath(QFileInfo(chosen.first()).absoluteFilePath());
}

} // namespace

std::optional<QString> DialogFilePicker::openFile(const QStringList &nameFilters)
{
    QFileDialog dialog(m_parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!nameFilters.isEmpty())
        dialog.setNameFilters(nameFilters);
    prepare(dialog, {});
    return run(dialog);
}

std::optional<QString> DialogFilePicker::openFolder(const QString &message)
{
    QFileDialog dialog(m_parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    prepare(dialog, message);
    return run(dialog);
}

std::optional<QString> DialogFilePicker::saveLocation(const QString &proposedName, const QString &title)
{
    SaveDialog dialog(m_parent);
    prepare(dialog, title);
    dialog.selectFile(proposedName);
    const std::optional<QString> answer = run(dialog);
    if (dialog.result() == QDialog::Accepted && dialog.typedAnswer())
        return dialog.typedAnswer();
    return answer;
}

} // namespace kesu
