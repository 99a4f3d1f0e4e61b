#pragma once

#include "journal/referencedate.h"
#include "journal/taskboard.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <array>
#include <optional>

namespace kesu {

// The type of an entry. The raw value is what the journal file stores.
enum class Kind { note, task, idea, experiment, insight, done, resume, reflection };

QString rawValue(Kind kind);
QString displayName(Kind kind);
// A system symbol name; src/ui maps it to an icon.
QString icon(Kind kind);
// The short name quick capture's type menu shows: "Continue", "Done", else the display name.
QString captureLabel(Kind kind);
// Exact, case-sensitive: anything else is no kind.
std::optional<Kind> kindFromRawValue(QStringView text);

// What capture, editors and pickers offer, in this order. Insight and
// reflection only ever come from older files.
inline constexpr std::array<Kind, 6> captureKinds = {Kind::note,       Kind::task, Kind::idea,
                                                     Kind::experiment, Kind::done, Kind::resume};

struct Entry
{
    // Records are made by the store (which draws the id) or by decoding, so
    // there is no default id here: drawing 100,000 random ids only to
    // overwrite them would cost a noticeable part of a load.
    QUuid id;
    QString text;
    Kind kind = Kind::note;
    DateStamp date = 0;
    bool completed = false;
    bool archived = false;
    std::optional<QUuid> projectID;
    std::optional<QUuid> parentID;
    std::optional<QString> link;
    std::optional<QString> imageName;
    std::optional<QString> fetchID;

    friend bool operator==(const Entry &, const Entry &) = default;
};

struct Project
{
    QUuid id;
    QString name;
    qint64 color = 0;
    QString symbol = QStringLiteral("leaf");
    // Typed shortcuts, normalised; absent for a project read without the key.
    std::optional<QStringList> aliases;

    friend bool operator==(const Project &, const Project &) = default;
};

struct Journal
{
    qint64 version = 2;
    QList<Entry> entries;
    QList<Project> projects;
    std::optional<QList<TaskBoard>> boards;
};

struct RgbColor
{
    double red;
    double green;
    double blue;
};

// Entry 0 is also the accent of the whole interface.
inline constexpr std::array<RgbColor, 4> projectColors = {{
    {0.35, 0.47, 0.37},
    {0.65, 0.40, 0.29},
    {0.38, 0.44, 0.62},
    {0.61, 0.44, 0.58},
}};

// A file may hold any integer, negative ones included; a floor modulo keeps
// every value inside the table.
constexpr std::size_t projectColorIndex(qint64 color)
{
    return std::size_t(((color % 4) + 4) % 4);
}

constexpr RgbColor projectColor(qint64 color)
{
    return projectColors[projectColorIndex(color)];
}

} // namespace kesu

// No part of an entry points into the entry itself, so a list that grows may
// move its entries as bytes: a launch appends 100,000 of them.
Q_DECLARE_TYPEINFO(kesu::Entry, Q_RELOCATABLE_TYPE);
