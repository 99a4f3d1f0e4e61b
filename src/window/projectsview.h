#pragma once

#include "window/windowpage.h"

namespace kesu {

// The window's page: the projects page.
class ProjectsView : public WindowPage
{
    Q_OBJECT

public:
    explicit ProjectsView(ContentView &window, QWidget *parent = nullptr);

    void refresh() override;
};

} // namespace kesu
