#pragma once

#include "journal/journalcoding.h"
#include "journal/store.h"
#include "testsupport/tempfolder.h"
#include "testsupport/warningsheard.h"

#include <QDir>
#include <QFile>

// A store whose one change path the tests can use to lay out states that
// only a hand-edited file could hold, and small helpers around it.
class OpenStore : public kesu::Store
{
public:
    using Store::Store;

    QUuid addProject(const QString &name = QStringLiteral("Garden"))
    {
        const QUuid id = QUuid::createUuid();
        change([&](Lists &lists) {
            kesu::Project p;
            p.id = id;
            p.name = name;
            lists.projects.append(p);
            return true;
        });
        return id;
    }

    QUuid addEntry(const QString &text, std::optional<QString> imageName = std::nullopt)
    {
        const QUuid id = QUuid::createUuid();
        change([&](Lists &lists) {
            kesu::Entry e;
            e.id = id;
            e.text = text;
            e.date = 10;
            e.imageName = std::move(imageName);
            lists.entries.append(e);
            return true;
        });
        return id;
    }

    // Edits the project's board in place (for hand-made states).
    bool editBoard(const QUuid &projectID, const std::function<void(kesu::TaskBoard &)> &edit)
    {
        return change([&](Lists &lists) {
            for (kesu::TaskBoard &board : lists.boards) {
                if (board.projectID == projectID) {
                    edit(board);
                    return true;
                }
            }
            return false;
        });
    }
};

// Makes every write of the journal fail, even as root, by putting a folder
// where the file goes; the file comes back when the blocker goes.
class WriteBlocker
{
public:
    explicit WriteBlocker(const QString &journal)
        : m_journal(journal)
        , m_aside(journal + QStringLiteral(".aside"))
    {
        m_hadFile = QFile::exists(m_journal);
        if (m_hadFile)
            QFile::rename(m_journal, m_aside);
        QDir().mkpath(m_journal);
    }
    ~WriteBlocker()
    {
        QDir(m_journal).removeRecursively();
        if (m_hadFile)
            QFile::rename(m_aside, m_journal);
    }
    QByteArray fileAside() const
    {
        QFile file(m_aside);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QString m_journal;
    QString m_aside;
    bool m_hadFile = false;
    // The store says so of every save it could not make.
    testsupport::ExpectedWarnings m_saveFailures{QRegularExpression(QStringLiteral("^Could not save: "))};
};

inline const QString savePrefix = QStringLiteral("Could not save: ");
