#pragma once

#include "journal/records.h"

#include <QByteArray>

#include <optional>

namespace kesu {

// The journal's JSON form. Writing leaves absent optionals out and refuses a
// number JSON cannot hold; reading is strict: a missing key, a wrong type, a
// fractional integer, a malformed UUID or an unknown kind fails the whole
// document, and unknown keys are ignored. Every failure fills *error with a
// description a user can act on.

// A journal file's bytes: the journal object. Invalid JSON fails with what
// is wrong and the byte where it is; a file that is not JSON at all says so
// before any complaint about its records.
// A journal of more than twice pieceBytes has its entry list read in pieces
// of about that many bytes on threads of their own; the answer is the same.
std::optional<Journal> decodeJournal(QByteArrayView bytes, QString *error, qsizetype pieceBytes = 256 << 10);
// The version-1 journal: a bare list of entries.
std::optional<QList<Entry>> decodeEntryList(QByteArrayView bytes, QString *error);
// Whether the bytes hold a JSON object (which a version-1 file never is).
bool holdsObject(QByteArrayView bytes);
// Whether an object anywhere in the JSON document names a key twice, keys
// compared as the texts they spell. A general JSON reader keeps one of the
// values and drops the other unseen, so a file that does this is damaged.
// False for what is not JSON: the caller's own reader says what is wrong.
bool repeatsAKey(QByteArrayView json);

// Compact JSON of the journal, or none when a date is not a finite number
// (JSON would turn it into null and the file could not be read back).
std::optional<QByteArray> encodeJournal(const Journal &journal, QString *error);
// The same into `buffer`, whose memory is reused: a journal of many
// megabytes costs far more to place in fresh memory than to encode. A
// buffer that is not empty is taken to hold about the size of the last
// journal. False, with *error set, where the other answers none.
bool encodeJournal(const Journal &journal, QByteArray &buffer, QString *error);

// Where each entry's object lies in an encoded journal, so that one changed
// or added entry can be written into the bytes without encoding the rest:
// entry i starts at starts[i] and ends before the comma of the next one, the
// last before the bracket at `end`.
struct EntrySpans
{
    QList<qsizetype> starts;
    qsizetype end = -1;
};
// encodeJournal, noting where the entries went.
bool encodeJournal(const Journal &journal, QByteArray &buffer, EntrySpans &spans, QString *error);
// Puts the entry's encoding in place of entry `at` of the encoded journal,
// or after the last one when `at` is the number of entries. The bytes come
// out as encodeJournal would write the journal so changed. On failure (the
// answer and *error as encodeJournal's) the bytes and spans are unchanged.
bool encodeEntryInPlace(QByteArray &buffer, EntrySpans &spans, qsizetype at, const Entry &entry, QString *error);

} // namespace kesu
