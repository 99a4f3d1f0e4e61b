#pragma once

#include "tasks/projectselection.h"
#include "window/pagekit/windowpage.h"

namespace kesu {

class TasksView;

// The "Tasks" section: the project's board, which shares the window's
// project filter. Each visit starts as a new board would: the board view,
// nothing lifted, no sheet, the filter looked at again.
class TasksPage : public WindowPage
{
    Q_OBJECT

public:
    TasksPage(WindowState &state, PageHost &host, QWidget *parent = nullptr);

    void refresh() override;
    void startAfresh() override;
    bool focusTask(const QUuid &cardID) override;

    TasksView *view() const { return m_view; }

private:
    // The filter as the board reads and writes it.
    ProjectSelection m_selection;
    TasksView *m_view;
    // The next refresh is a new visit's first.
    bool m_visiting = false;
};

} // namespace kesu
