#pragma once

#include <QString>

namespace kesu {

// The names of what Kesu keeps in its data folder (Store::defaultFolder()).
// They are the stored format: a backup holds the journal and the pictures
// under the same names, and older runs look for them there.
namespace DataFolder {

// The journal.
inline const QString journal = QStringLiteral("entries.json");
// The journal as it was before its first upgrade to version 2.
inline const QString versionOneCopy = QStringLiteral("entries-before-v2.json");
// The entries' pictures.
inline const QString images = QStringLiteral("Images");
// Fetch's inbox of received ideas.
inline const QString fetchInbox = QStringLiteral("fetched-ideas.json");

// Whether an entry's picture name is one plain file name inside Images:
// nothing that could name Images itself or step out of it.
inline bool isPictureName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && !name.contains(QLatin1String("..")) &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0'));
}

} // namespace DataFolder

} // namespace kesu
