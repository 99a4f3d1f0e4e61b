#pragma once

#include "journal/records.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QUrl>

#include <optional>

namespace kesu {

// What a card shows of an entry's link: the URL it opens and its title.
struct LinkRow
{
    QUrl url;
    QString title;
};

// The one link rule of card and sheet: the text, as stored, must parse as a
// URL whose scheme is written exactly "http", "https" or "file".
bool isAcceptedLink(const QString &text);
// No row for a missing or refused link. A file link is titled by its last
// path component, any other by its whole text.
std::optional<LinkRow> linkRow(const std::optional<QString> &link);

// A typed link on its way to the journal: trimmed, none when blank, and
// refused when the rule turns it down.
struct LinkInput
{
    bool accepted = true;
    std::optional<QString> link;
};
LinkInput checkLinkInput(const QString &typed);

// The entry sheet never offers insight or reflection: they show as note.
Kind editorKind(Kind kind);

enum class EditorMode { refine, nextStep, create };
QString editorTitle(EditorMode mode, Kind kind);

// The text and type an entry is saved with: a single type flag in the text
// wins over the picked type and drops the project's leading shortcut;
// without one the text goes as typed with the picked type.
struct EditorBody
{
    QString text;
    Kind kind;
};
EditorBody editorBody(const QString &text, Kind picked, const std::optional<Project> &project);

// "Move to tomorrow": one calendar day on, at the same clock time, across a
// change of daylight saving too.
QDateTime tomorrowFrom(const QDateTime &now);

// A card's date line: the abbreviated date and the short time of the locale.
QString cardDateText(const QDateTime &moment, const QLocale &locale = QLocale());

} // namespace kesu
