#pragma once

#include "journal/store.h"
#include "journal/taskboards.h"
#include "journal/uuidtext.h"
#include "tasks/projectselection.h"
#include "tasks/taskboardrequest.h"
#include "tasks/view/tasksview.h"
#include "ui/look.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

// Stands in for the main window around the board: its project filter, its
// sections (the board made anew each time "Tasks" is entered and dropped
// when another section shows), its scrolling main column and its answer to
// a task-board request.
class BoardHost : public QWidget
{
public:
    explicit BoardHost(kesu::Store &store)
        : m_store(store)
        , m_scroll(new QScrollArea(this))
        , m_column(new QWidget)
    {
        // The sidebar's place, as wide as the window's.
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto *sidebar = new QWidget;
        sidebar->setFixedWidth(210);
        sidebar->setAutoFillBackground(true);
        QPalette side = sidebar->palette();
        side.setColor(QPalette::Window, kesu::Palette::sidebar());
        sidebar->setPalette(side);
        layout->addWidget(sidebar);
        layout->addWidget(m_scroll);
        m_scroll->setWidgetResizable(true);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setFocusPolicy(Qt::NoFocus);
        m_scroll->setWidget(m_column);
        auto *column = new QVBoxLayout(m_column);
        column->setContentsMargins(36, 36, 36, 36);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, kesu::Palette::page());
        setPalette(pal);
        setAutoFillBackground(true);
    }

    kesu::ProjectSelection selection;
    QString section = QStringLiteral("Your day");

    kesu::TasksView *view() const { return m_view; }

    void showSection(const QString &name)
    {
        section = name;
        if (m_view) {
            m_view->hide();
            m_view->deleteLater();
            m_view = nullptr;
        }
        if (name == QLatin1String("Tasks")) {
            m_view = new kesu::TasksView(m_store, selection);
            static_cast<QVBoxLayout *>(m_column->layout())->addWidget(m_view);
        }
    }

    // As the window answers a card asking for a task.
    void request(const kesu::TaskBoardRequest &request)
    {
        if (request.projectID)
            selection.setText(kesu::uuidText(*request.projectID));
        else if (!m_store.projects().isEmpty())
            selection.setText(kesu::uuidText(m_store.projects().first().id));
        if (section != QLatin1String("Tasks"))
            showSection(QStringLiteral("Tasks"));
        const std::optional<QUuid> project = kesu::parseUuid(selection.text());
        if (!project || !request.sourceEntryID)
            return;
        for (const kesu::Entry &entry : m_store.entries()) {
            if (entry.id == *request.sourceEntryID) {
                kesu::TaskBoards(m_store).taskFromNote(entry, *project);
                return;
            }
        }
    }

private:
    kesu::Store &m_store;
    QScrollArea *m_scroll;
    QWidget *m_column;
    QPointer<kesu::TasksView> m_view;
};
