#include "window/pages/taskspage.h"

#include "tasks/view/tasksview.h"
#include "window/model/windowstate.h"

#include <utility>

namespace kesu {

TasksPage::TasksPage(WindowState &state, PageHost &host, QWidget *parent)
    : WindowPage(state, host, parent, Lifetime::visit)
    , m_selection(state.project())
{
    setObjectName(QStringLiteral("tasksPage"));
    // The board writes the filter while it is being made ("all" for a
    // selection naming no project), so the selection is wired up first.
    connect(&m_selection, &ProjectSelection::changed, this,
            [this](const QString &selection) { this->state().setProject(selection); });
    m_view = new TasksView(store(), m_selection, this);
    setContent(m_view);
}

void TasksPage::refresh()
{
    m_selection.setText(state().project());
    if (std::exchange(m_visiting, false)) {
        m_view->prepare();
        // Shown up to date at once, not a turn later.
        m_view->refreshNow();
    }
}

void TasksPage::startAfresh()
{
    m_view->startAfresh();
    m_visiting = true;
}

bool TasksPage::focusTask(const QUuid &cardID)
{
    return m_view->focusCard(cardID);
}

} // namespace kesu
