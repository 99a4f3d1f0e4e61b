#pragma once

#include "window/windowpage.h"

namespace kesu {

struct Project;

// The Projects page. Under the filter "all": a card per project with its
// count, then "Create a project". Otherwise the filtered project's story:
// its editor and board buttons when the filter names a project, the "Show"
// picker and the matching entries.
class ProjectsView : public WindowPage
{
    Q_OBJECT

public:
    explicit ProjectsView(ContentView &window, QWidget *parent = nullptr);

    void refresh() override;

private:
    QWidget *overview(QWidget *parent);
    QWidget *projectCard(const Project &project, int count, QWidget *parent);
    QWidget *story(QWidget *parent);
};

} // namespace kesu
