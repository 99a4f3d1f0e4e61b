#pragma once

#include "journal/records.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace kesu {

// The journal's JSON form. Writing leaves absent optionals out and refuses a
// number JSON cannot hold; reading is strict: a missing key, a wrong type, a
// fractional integer, a malformed UUID or an unknown kind fails the whole
// document, and unknown keys are ignored. Every failure fills *error with a
// description a user can act on.

std::optional<QJsonDocument> parseJsonDocument(const QByteArray &bytes, QString *error);

std::optional<Journal> decodeJournal(const QJsonDocument &document, QString *error);
// The version-1 journal: a bare list of entries.
std::optional<QList<Entry>> decodeEntryList(const QJsonDocument &document, QString *error);

std::optional<Entry> decodeEntry(const QJsonValue &value, QString *error);
std::optional<Project> decodeProject(const QJsonValue &value, QString *error);
std::optional<TaskBoard> decodeTaskBoard(const QJsonValue &value, QString *error);

// Compact JSON of the journal, or none when a date is not a finite number
// (JSON would turn it into null and the file could not be read back).
std::optional<QByteArray> encodeJournal(const Journal &journal, QString *error);
// The same into `buffer`, whose memory is reused: a journal of many
// megabytes costs far more to place in fresh memory than to encode. A
// buffer that is not empty is taken to hold about the size of the last
// journal. False, with *error set, where the other answers none.
bool encodeJournal(const Journal &journal, QByteArray &buffer, QString *error);

} // namespace kesu
