#pragma once

#include "window/ideafolders.h"
#include "window/windowpage.h"

namespace kesu {

// The Ideas page: one folder per project and one "Unsorted", each with its
// count, an add button and its ideas newest first. Which folders are
// collapsed is the window's state, so it outlasts the page.
class IdeasView : public WindowPage
{
    Q_OBJECT

public:
    explicit IdeasView(ContentView &window, QWidget *parent = nullptr);

    void refresh() override;

private:
    QWidget *ideaFolder(const IdeaFolders::Folder &folder, QWidget *parent);
    void toggleFolder(const QString &folderId);
};

} // namespace kesu
