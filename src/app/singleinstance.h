#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

namespace kesu {

class Descriptor;

// One Kesu per journal: a second process would rewrite the journal from its
// own copy and silently drop what the first one saved. The first process
// holds a lock on a file in the data folder that names the journal, and
// listens on a local socket; a later start asks it to come forward and leaves.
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
    std::unique_ptr<Descriptor> m_lock;
    QLocalServer *m_server = nullptr;
};

} // namespace kesu
