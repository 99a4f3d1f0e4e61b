#pragma once

#include "window/pagekit/windowservices.h"

class QDialog;
class QWidget;

namespace kesu {

class EntryCard;

// The one place where the window meets the views built beside it: each
// function makes one card, sheet or hosted page. Sheets come back unopened;
// the window makes them window-modal, opens them and disposes of them.
namespace WindowParts {

EntryCard *entryCard(const WindowServices &services, const Entry &entry, bool showDate, const CardActions &actions,
                     QWidget *parent);

QDialog *entrySheet(const WindowServices &services, const EntrySheetRequest &request, QWidget *parent);
// No project: a new one.
QDialog *projectSheet(const WindowServices &services, const std::optional<Project> &project, QWidget *parent);
QDialog *journeySheet(const WindowServices &services, const Entry &entry, QWidget *parent);
// The three sheets above, for the pages' sheet presenter.
SheetMakers sheetMakers(const WindowServices &services);

QWidget *guidePage(const WindowServices &services, const QString &shortcut, const GuideActions &actions,
                   QWidget *parent);
void setGuideShortcut(QWidget *guide, const QString &shortcut);

QWidget *fetchPage(const WindowServices &services, QWidget *parent);

// The board screen shares the window's project filter: it starts from the
// selection, writes through select, and is told of changes made elsewhere.
QWidget *tasksPage(const WindowServices &services, const QString &selection,
                   const std::function<void(const QString &)> &select, QWidget *parent);
void setTasksSelection(QWidget *page, const QString &selection);
// Gives the focus to a card of the board, in view; false when it shows none.
bool focusTaskCard(QWidget *page, const QUuid &card);

} // namespace WindowParts

} // namespace kesu
