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

// The window's sheets, made by the shell, which knows the editors; they come
// back unopened.
struct SheetMakers
{
    std::function<QDialog *(const EntrySheetRequest &, QWidget *parent)> entry;
    // No project: a new one.
    std::function<QDialog *(const std::optional<Project> &, QWidget *parent)> project;
    std::function<QDialog *(const Entry &, QWidget *parent)> journey;
};

} // namespace kesu
