/*
 * Opens the window's sheets: the entry composer, the entry editor, the next step, the journey, the
 * project editor and the new project. Each has one slot. A public request records what it was
 * asked for, then present() shows the maker's dialog window-modal, replaces any dialog still open
 * in that slot and wires its accepted and finished signals. When a sheet finishes, its slot and
 * recorded request are cleared only if it is still the current one. New entries and projects are
 * found by comparing the store before and after the sheet, and are announced by signal.
 */
#include "window/pagekit/sheetpresenter.h"

#include "journal/store.h"
#include "ui/accessibility.h"
#include "ui/sheetparts.h"
#include "window/model/windowstate.h"

#include <QDialog>
#include <QSet>

namespace kesu {

SheetPresenter::SheetPresenter(const WindowServices &services, SheetMakers makers, const WindowState &state,
                               QWidget *window)
    : m_services(services)
    , m_makers(std::move(makers))
    , m_state(state)
    , m_window(window)
{
}

void SheetPresenter::compose(Kind kind)
{
    // The project comes from the window's project filter, and the date is the window's date rather
    // than today.
    setComposer(EntryComposition(kind, false, m_state.projectFilter().projectID(), m_state.date()));
}

void SheetPresenter::setComposer(const EntryComposition &composition)
{
    m_composer = composition;
    EntrySheetRequest request;
    request.initialKind = composition.kind;
    request.projectID = composition.projectID;
    request.date = composition.date;
    request.projectIsPreset = composition.projectIsPreset;
    present(composerSheet, m_makers.entry(request, m_window));
}

void SheetPresenter::editEntry(const Entry &entry)
{
    m_editing = entry;
    EntrySheetRequest request;
    request.entry = entry;
    request.date = m_services.store.now();
    present(editingSheet, m_makers.entry(request, m_window));
}

void SheetPresenter::followEntry(const Entry &entry)
{
    m_following = entry;
    EntrySheetRequest request;
    request.parent = entry;
    // Following an idea suggests an experiment; following any other kind suggests a note.
    request.initialKind = entry.kind == Kind::idea ? Kind::experiment : Kind::note;
    request.projectID = entry.projectID;
    request.date = m_services.store.now();
    present(followingSheet, m_makers.entry(request, m_window));
}

void SheetPresenter::showJourney(const Entry &entry)
{
    m_journey = entry;
    present(journeySheet, m_makers.journey(entry, m_window));
}

void SheetPresenter::editProject(const Project &project)
{
    m_editingProject = project;
    present(projectSheet, m_makers.project(project, m_window));
}

void SheetPresenter::createProject()
{
    m_newProject = true;
    // These are the project ids before the sheet opens. On accept, the first id not among them is
    // taken as the created project; if no id is new, nothing is emitted.
    QSet<QUuid> before;
    for (const Project &project : m_services.store.projects())
        before.insert(project.id);
    QDialog *sheet = m_makers.project(std::nullopt, m_window);
    connect(sheet, &QDialog::accepted, this, [this, before] {
        for (const Project &project : m_services.store.projects())
            if (!before.contains(project.id)) {
                Q_EMIT projectCreated(project.id);
                return;
            }
    });
    present(newProjectSheet, sheet);
}

void SheetPresenter::present(Sheet sheet, QDialog *dialog)
{
    // A new request replaces a sheet still open for the same one.
    if (QPointer<QDialog> old = m_sheets[sheet]) {
        // The slot is cleared before reject(), so the old dialog's finished handler sees it is no
        // longer current and leaves the newly recorded request in place.
        m_sheets[sheet] = nullptr;
        old->reject();
        // The QPointer is null if reject() already destroyed the dialog, so deleteLater is called
        // only on a live one.
        if (old)
            old->deleteLater();
    }
    m_sheets[sheet] = dialog;
    dialog->setWindowModality(Qt::WindowModal);
    if (sheet == composerSheet || sheet == editingSheet || sheet == followingSheet)
        connect(dialog, &QDialog::accepted, this, [this] { announceDone(m_window, QStringLiteral("Entry saved")); });
    if (sheet == composerSheet || sheet == followingSheet) {
        // The store appends a new entry; the sheet's is the last when it closes.
        const qsizetype before = m_services.store.entries().size();
        connect(dialog, &QDialog::accepted, this, [this, before] {
            const QList<Entry> &entries = m_services.store.entries();
            if (entries.size() > before)
                Q_EMIT entryCreated(entries.constLast().id);
        });
    }
    connect(dialog, &QDialog::finished, this, [this, sheet, dialog] {
        if (m_sheets[sheet] == dialog) {
            m_sheets[sheet] = nullptr;
            clearRequest(sheet);
        }
        // Every finished dialog is deleted, whether it is current or was replaced.
        dialog->deleteLater();
    });
    placeOverWindow(*dialog);
    dialog->open();
}

void SheetPresenter::clearRequest(Sheet sheet)
{
    switch (sheet) {
    case projectSheet:
        m_editingProject.reset();
        break;
    case newProjectSheet:
        m_newProject = false;
        break;
    case composerSheet:
        m_composer.reset();
        break;
    case editingSheet:
        m_editing.reset();
        break;
    case followingSheet:
        m_following.reset();
        break;
    case journeySheet:
        m_journey.reset();
        break;
    case sheetCount:
        break;
    }
}

} // namespace kesu
