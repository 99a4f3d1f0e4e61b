#pragma once

#include "journal/records.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace kesu {

class CaptureCoordinator;
class EntryCard;
class FetchService;
class FilePicker;
class Settings;
class Store;
class VoiceCapture;

// The shared services the window hands on to its cards, sheets and pages.
struct WindowServices
{
    Store &store;
    VoiceCapture &voice;
    CaptureCoordinator &capture;
    FetchService &fetch;
    Settings &settings;
    FilePicker &files;
};

// What an entry card's menu asks of the window, about the entry the card
// shows then (a card stays while its entry changes); the card does the rest.
struct CardActions
{
    std::function<void(const Entry &)> edit;
    std::function<void(const Entry &)> follow;
    std::function<void(const Entry &)> journey;
    // The project's board, with a card made from the entry.
    std::function<void(const Entry &, const QUuid &projectID)> task;
};

// How the entry sheet opens: an entry to edit, a parent to continue, or
// neither for a new entry starting from the other fields.
struct EntrySheetRequest
{
    std::optional<Entry> entry;
    std::optional<Entry> parent;
    Kind initialKind = Kind::note;
    std::optional<QUuid> projectID;
    DateStamp date = 0;
    bool projectIsPreset = false;
};

struct GuideActions
{
    std::function<void()> onCapture;
    std::function<void()> onProject;
    std::function<void()> onFetch;
    std::function<void()> onFinish;
    std::function<void()> onTasks;
};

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

QWidget *guidePage(const WindowServices &services, const QString &shortcut, const GuideActions &actions,
                   QWidget *parent);
void setGuideShortcut(QWidget *guide, const QString &shortcut);

QWidget *fetchPage(const WindowServices &services, QWidget *parent);

// The board screen shares the window's project filter: it starts from the
// selection, writes through select, and is told of changes made elsewhere.
QWidget *tasksPage(const WindowServices &services, const QString &selection,
                   const std::function<void(const QString &)> &select, QWidget *parent);
void setTasksSelection(QWidget *page, const QString &selection);

} // namespace WindowParts

} // namespace kesu
