#pragma once

#include "window/pagekit/windowservices.h"

class QDialog;
class QWidget;

namespace kesu {

class EntryCard;

// Where the window's cards and sheets are made: each function makes one card
// or sheet. Sheets come back unopened; the window makes them window-modal,
// opens them and disposes of them.
namespace WindowParts {

EntryCard *entryCard(const WindowServices &services, const Entry &entry, bool showDate, const CardActions &actions,
                     QWidget *parent);

QDialog *entrySheet(const WindowServices &services, const EntrySheetRequest &request, QWidget *parent);
// No project: a new one.
QDialog *projectSheet(const WindowServices &services, const std::optional<Project> &project, QWidget *parent);
QDialog *journeySheet(const WindowServices &services, const Entry &entry, QWidget *parent);
// The three sheets above, for the pages' sheet presenter.
SheetMakers sheetMakers(const WindowServices &services);

} // namespace WindowParts

} // namespace kesu
