#pragma once

#include "journal/records.h"

#include <QHash>
#include <QList>
#include <QString>

#include <array>

namespace kesu {

// The Projects page as data: the cards' counts and one project's story.
namespace ProjectStory {

struct KindOption
{
    QString label;
    // "all" or a kind's raw value.
    QString value;
};

// The "Show" picker's options, in order.
const std::array<KindOption, 5> &kindOptions();

// "all" takes every kind; anything else only the kind whose raw value is
// exactly that text.
bool matchesKind(const Entry &entry, const QString &projectKind);

// The non-archived filtered entries of the chosen kind, journal order.
QList<Entry> story(const QList<Entry> &filtered, const QString &projectKind);

// Each project's non-archived entries over the whole journal, by id.
QHash<QUuid, int> entryCounts(const QList<Entry> &entries);

// A card's count line.
QString countText(int count);

} // namespace ProjectStory

} // namespace kesu
