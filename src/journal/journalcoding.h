#pragma once

#include "journal/records.h"

#include <QByteArray>

#include <functional>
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
// `passed`, when given, hears (on the calling thread, as the reading goes)
// of stretches of the bytes it has left behind for good, whose memory the
// caller may give back; a failure's description may then have been made
// from what is left, so a caller that did reads the bytes again and decodes
// them without it to have the right one.
std::optional<Journal> decodeJournal(QByteArrayView bytes, QString *error, qsizetype pieceBytes = 256 << 10,
                                     const std::function<void(QByteArrayView)> &passed = {});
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
// The same handed to `out` piece by piece as it is written, so that no
// buffer ever holds the whole journal. False when `out` answered false (the
// rest is not handed out), or, with *error set, where the others answer none.
bool encodeJournal(const Journal &journal, const std::function<bool(QByteArrayView)> &out, EntrySpans &spans,
                   QString *error);

// One entry's encoding for an encoded journal: the bytes from `from` up to
// `to` give way to `bytes`, which puts the entry in place of entry `at`, or
// after the last one when `at` is the number of entries. The journal so
// changed reads as encodeJournal would write it. None on failure (the
// answer and *error as encodeJournal's).
struct EntryPatch
{
    qsizetype from = 0;
    qsizetype to = 0;
    QByteArray bytes;
};
std::optional<EntryPatch> encodeEntryPatch(const EntrySpans &spans, qsizetype at, const Entry &entry, QString *error);
// The spans of the journal once the patch for entry `at` is in place.
void applyEntryPatch(EntrySpans &spans, qsizetype at, const EntryPatch &patch);

} // namespace kesu
