#pragma once

#include "journal/records.h"
#include "window/model/entrycomposition.h"
#include "window/pagekit/windowservices.h"

#include <QObject>
#include <QPointer>

#include <optional>

class QDialog;
class QWidget;

namespace kesu {

class WindowState;

// The window's sheets, one per request: asking presents the sheet
// window-modal over the window, in place of one still open for the same
// request, and the request stays readable until its sheet closes.
class SheetPresenter : public QObject
{
    Q_OBJECT

public:
    SheetPresenter(const WindowServices &services, SheetMakers makers, const WindowState &state, QWidget *window);

    // A new entry of the kind, in the filtered project, on the window's date.
    void compose(Kind kind);
    void setComposer(const EntryComposition &composition);
    void editEntry(const Entry &entry);
    // A new entry continuing this one.
    void followEntry(const Entry &entry);
    void showJourney(const Entry &entry);
    void editProject(const Project &project);
    void createProject();

    const std::optional<EntryComposition> &composer() const { return m_composer; }
    const std::optional<Entry> &editing() const { return m_editing; }
    const std::optional<Entry> &following() const { return m_following; }
    const std::optional<Entry> &journey() const { return m_journey; }
    const std::optional<Project> &editingProject() const { return m_editingProject; }
    bool newProject() const { return m_newProject; }

Q_SIGNALS:
    // The new-project sheet saved this project.
    void projectCreated(const QUuid &id);
    // A new-entry or next-step sheet saved this entry.
    void entryCreated(const QUuid &id);

private:
    enum Sheet { projectSheet, newProjectSheet, composerSheet, editingSheet, followingSheet, journeySheet, sheetCount };

    void present(Sheet sheet, QDialog *dialog);
    void clearRequest(Sheet sheet);

    const WindowServices m_services;
    const SheetMakers m_makers;
    const WindowState &m_state;
    QWidget *const m_window;

    bool m_newProject = false;
    std::optional<Project> m_editingProject;
    std::optional<Entry> m_editing;
    std::optional<Entry> m_following;
    std::optional<Entry> m_journey;
    std::optional<EntryComposition> m_composer;
    QPointer<QDialog> m_sheets[sheetCount];
};

} // namespace kesu
