#pragma once

#include "window/ideafolders.h"
#include "window/windowpage.h"

#include <QPointer>

class QScrollArea;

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

    // Folders whose cards are not made yet: they wait until scrolled near.
    int pendingFolders() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *ideaFolder(const IdeaFolders::Folder &folder, QWidget *parent);
    void toggleFolder(const QString &folderId);
    void attach();
    void queueFill();
    void fillViewport();

    // Each open folder's ideas, kept only until its cards are made.
    struct Pending
    {
        QPointer<QWidget> slot;
        QList<Entry> ideas;
    };
    QList<Pending> m_pending;
    QPointer<QScrollArea> m_scroll;
    bool m_fillQueued = false;
};

} // namespace kesu
