#pragma once

#include "fetch/fetchrecords.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>

#include <optional>

namespace kesu {

// What the Fetch page shows of the inbox, worked out afresh at every render.
namespace FetchLists {

// How many handled excerpts "Earlier fetches" lists at most.
constexpr qsizetype earlierLimit = 50;

// State exactly "pending", newest capture first; equal capture times keep
// their inbox order.
QList<FetchedIdea> pending(const QList<FetchedIdea> &ideas);
// Every other state, the last `limit` of them in inbox order, the one
// received last first.
QList<FetchedIdea> earlier(const QList<FetchedIdea> &ideas, qsizetype limit = earlierLimit);
// How many are pending, without building the list.
qsizetype pendingCount(const QList<FetchedIdea> &ideas);

// The sources the page offers switches for, in the order shown.
const QStringList &sourceOrder();
// Each word split on white space: first letter upper case, the rest lower.
QString capitalized(const QString &text);
// A source's name beside its switch, and on a pending card.
QString toggleLabel(const QString &source);
QString cardLabel(const QString &source);

// "Fetched ideas · N to review".
QString reviewTitle(qsizetype pending);
// "Captured …" and "Last delivery: …": the abbreviated date and the short time.
QString dateText(DateStamp date, const QLocale &locale = QLocale(),
                 const QTimeZone &zone = QTimeZone::systemTimeZone());

// The address "Source" opens, shown only when there is one: an https URL
// with a host or a file URL with a path, parsed strictly. A hand-edited inbox
// can hold any scheme, and the desktop hands other schemes to whatever
// program claims them.
std::optional<QUrl> openableSource(const QString &sourceURL);

// The review sheet's error line: the Fetch error when set, else the store's.
std::optional<QString> reviewError(const std::optional<QString> &fetchError, const std::optional<QString> &storeError);

} // namespace FetchLists

} // namespace kesu
