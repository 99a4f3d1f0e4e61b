#pragma once

#include "boardhost.h"
#include "journal/storefixture.h"
#include "journal/taskboards.h"
#include "tasks/view/taskcardsarea.h"
#include "tasks/view/taskcardview.h"
#include "tasks/view/taskcolumnview.h"

#include <QTemporaryDir>
#include <QtTest>

// A journal with one project and its default board, the board shown as the
// window shows it, and small readers of what the lists show.
namespace {

using namespace kesu;

inline QStringList titles(const QList<TaskCard> &cards)
{
    QStringList t;
    for (const TaskCard &c : cards)
        t << c.title;
    return t;
}

inline QStringList shownTitles(TaskColumnView *list)
{
    QStringList t;
    for (TaskCardView *v : list->cardsArea()->cardViews())
        t << v->card().title;
    return t;
}

// A journal with one project, its default board and cards in its lists.
struct Board
{
    Board()
        : store(dir.path())
    {
        project = store.addProject(QStringLiteral("Garden"));
        tasks.ensureTaskBoard(project);
    }

    TaskBoard board() const { return *tasks.taskBoard(project); }
    QUuid column(int i) const { return board().columns.at(i).id; }
    QUuid add(int column, const QString &title, const QString &details = {})
    {
        return *tasks.addTask(project, this->column(column), title, details);
    }
    TaskCard card(const QUuid &id) const
    {
        for (const TaskCard &c : board().cards) {
            if (c.id == id)
                return c;
        }
        return {};
    }
    QByteArray file() const { return testsupport::readAll(store.url()); }

    QTemporaryDir dir;
    OpenStore store;
    TaskBoards tasks{store};
    QUuid project;
};

// The project's board, entered as the window enters "Tasks".
inline TasksView *showBoard(BoardHost &host, const QUuid &project)
{
    host.selection.setText(uuidText(project));
    host.showSection(QStringLiteral("Tasks"));
    return host.view();
}

// Runs the refresh a store change queued.
inline void settle(TasksView *view)
{
    QTRY_VERIFY(!view->refreshPending());
}

} // namespace
