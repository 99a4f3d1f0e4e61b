#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

namespace kesu {

// One Kesu per journal: a second process would rewrite the journal from its
// own copy and silently drop what the first one saved. The first process
// holds a lock file in the data folder and listens on a local socket; a
// later start asks it to come forward and leaves.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QString &dataFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process may own the journal. False when another Kesu
    // already does; that one has been asked to show its window.
    bool acquire();

Q_SIGNALS:
    // Another start asked this process to come forward.
    void activationRequested();

private:
    QString m_folder;
    QString m_serverName;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};

} // namespace kesu
