#pragma once

#include "journal/records.h"
#include "platform/fileio.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kesu {

// A journal file read and decoded on a worker thread while the program starts
// its toolkit, for the store to take instead of reading the file again. It
// only reads (nothing is created, removed or written), so it may start before
// the program knows it is the only Kesu on the journal.
struct PrefetchedJournal
{
    // The file's bytes, kept only when they could not be decoded.
    QByteArray bytes;
    // None when decodeJournal refused the bytes, with its description.
    std::optional<Journal> journal;
    QString description;
    // The file the bytes were read from, still open, as it stood then.
    ReadFile file;
};

// Starts reading the file; a read started earlier and not taken is dropped.
void prefetchJournal(const QString &path);

// The read started for the path, waited for; none when none was started for
// it, when it could not read a regular file there, or when the path names
// another file or the file changed since it was read. With a folder (a
// descriptor), the file compared is the one of the path's name in that
// folder, wherever the path leads by now.
std::optional<PrefetchedJournal> takePrefetchedJournal(const QString &path, int folder = -1);

} // namespace kesu
