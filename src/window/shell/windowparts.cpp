/*
 * Builds the window's entry cards and its three sheets from the window's services. entryCard wires
 * each card signal to the matching action and hands over the card's entry when the signal fires.
 * The sheet functions only construct their dialogs and return them unopened, and sheetMakers wraps
 * those three in callables for a presenter.
 */
#include "window/shell/windowparts.h"

#include "window/cards/entrycard.h"
#include "window/sheets/entryeditor.h"
#include "window/sheets/journeysheet.h"
#include "window/sheets/projecteditor.h"

#include <QDialog>

namespace kesu {

namespace WindowParts {

EntryCard *entryCard(const WindowServices &services, const Entry &entry, bool showDate, const CardActions &actions,
                     QWidget *parent)
{
    auto *card = new EntryCard(services.store, entry, showDate, parent);
    card->setObjectName(QStringLiteral("entryCard"));
    // Each action is copied into its lambda by the init-capture, and the card is the connection's
    // context, so the connection ends with the card; card->entry() is read when the signal fires
    // rather than when the card is made.
    QObject::connect(card, &EntryCard::edit, card, [card, f = actions.edit] { f(card->entry()); });
    QObject::connect(card, &EntryCard::follow, card, [card, f = actions.follow] { f(card->entry()); });
    QObject::connect(card, &EntryCard::thread, card, [card, f = actions.journey] { f(card->entry()); });
    // makeTask passes on the project id the signal carries, together with the card's entry.
    QObject::connect(card, &EntryCard::makeTask, card,
                     [card, f = actions.task](const QUuid &projectID) { f(card->entry(), projectID); });
    return card;
}

QDialog *entrySheet(const WindowServices &services, const EntrySheetRequest &request, QWidget *parent)
{
    return new EntryEditor(services.store, services.voice, services.settings, services.files, request.entry,
                           request.parent, request.initialKind, request.projectID, request.date,
                           request.projectIsPreset, parent);
}

QDialog *projectSheet(const WindowServices &services, const std::optional<Project> &project, QWidget *parent)
{
    return new ProjectEditor(services.store, project, parent);
}

QDialog *journeySheet(const WindowServices &services, const Entry &entry, QWidget *parent)
{
    return new JourneySheet(services.store, entry, parent);
}

SheetMakers sheetMakers(const WindowServices &services)
{
    // The services are the window's, which outlives its presenter.
    return {
        [&services](const EntrySheetRequest &request, QWidget *parent) { return entrySheet(services, request, parent); },
        [&services](const std::optional<Project> &project, QWidget *parent) {
            return projectSheet(services, project, parent);
        },
        [&services](const Entry &entry, QWidget *parent) { return journeySheet(services, entry, parent); },
    };
}

} // namespace WindowParts

} // namespace kesu
