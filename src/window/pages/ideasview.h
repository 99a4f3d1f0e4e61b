#pragma once

#include "window/model/ideafolders.h"
#include "window/pagekit/windowpage.h"

#include <memory>

class QVBoxLayout;

namespace kesu {

class PlainLabel;

// The Ideas page: one folder per project and one "Unsorted", each with its
// count, an add button and its ideas newest first. Which folders are
// collapsed is the window's state, so it outlasts the page.
class IdeasView : public WindowPage
{
    Q_OBJECT

public:
    IdeasView(WindowState &state, PageHost &host, QWidget *parent = nullptr);
    ~IdeasView() override;

    void refresh() override;

    // Folders whose cards are not made yet: they wait until scrolled near.
    int pendingFolders() const;

private:
    // A folder shown: kept by its id across refreshes with its cards.
    struct Folder;

    std::shared_ptr<Folder> makeFolder(const QString &id);
    void showFolder(Folder &folder, const IdeaFolders::Folder &data);
    void toggleFolder(const QString &folderId);

    QWidget *m_content = nullptr;
    QVBoxLayout *m_column = nullptr;
    PlainLabel *m_noMatch = nullptr;
    QList<std::shared_ptr<Folder>> m_folders;
};

} // namespace kesu
