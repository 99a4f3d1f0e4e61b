#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QStringList>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

// Folders swapped under a running writer, and what the tests compare
// afterwards: every file of a folder byte for byte, and the temporary files
// an atomic write leaves when it goes wrong.
namespace testsupport {

// Every file and folder under `folder` by its path inside it (folders end
// in "/"), with the bytes of each file and the target of each link.
inline QMap<QString, QByteArray> folderContents(const QString &folder)
{
    QMap<QString, QByteArray> contents;
    QDirIterator it(folder, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString name = QDir(folder).relativeFilePath(info.filePath());
        if (info.isSymLink()) {
            contents.insert(name, "-> " + QFile::encodeName(info.symLinkTarget()));
        } else if (info.isDir()) {
            contents.insert(name + u'/', {});
        } else {
            QFile file(info.filePath());
            contents.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)"));
        }
    }
    return contents;
}

// The temporary files of Kesu's atomic writes (".<name>.kesu-XXXXXX")
// anywhere under `folder`.
inline QStringList temporariesIn(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, {QStringLiteral(".*.kesu-??????")}, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(it.next());
    return found;
}

// Exchanges two folders in one step, as renameat2(RENAME_EXCHANGE) does:
// at no moment is either path empty.
inline bool exchangeFolders(const QString &a, const QString &b)
{
    return ::renameat2(AT_FDCWD, QFile::encodeName(a).constData(), AT_FDCWD, QFile::encodeName(b).constData(),
                       RENAME_EXCHANGE) == 0;
}

} // namespace testsupport
