#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

namespace kesu {

class Descriptor;

// One Kesu per journal: a second process would rewrite the journal from its
// own copy and silently drop what the first one saved. The first process
// locks the data folder itself and listens on a local socket named after
// it; a later start asks it to come forward and leaves. Both are found from
// the folder's resolved path, so every way of reaching one folder meets the
// same lock and the same socket.
//
// The lock decides; the socket only carries the request to come forward. It
// lives in a folder only the user can enter ($XDG_RUNTIME_DIR, else one of
// the user's own in the temporary folder), and a peer is believed only when
// it runs as the user. A lock that is free means no Kesu works on the
// folder, so whatever answers on the socket then is stale or foreign and is
// not asked. With no folder at the path (moved away under a running Kesu),
// a Kesu of the user's answering is asked before anything is created.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QString &dataFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process may own the journal. False when another Kesu
    // already does, or when this process cannot make sure it would be the
    // only one; refusal() then says which for the person who started it.
    bool acquire();
    QString refusal() const { return m_refusal; }
    // Whether the refusal is another Kesu at work on this journal, which is
    // no failure.
    bool anotherIsRunning() const { return m_anotherIsRunning; }

Q_SIGNALS:
    // Another start asked this process to come forward.
    void activationRequested();

private:
    // Whether a Kesu of this user answered on the socket within that many tries.
    bool askToComeForward(int attempts);
    void listen();

    QString m_folder;
    // Empty when there is no private folder for it.
    QString m_serverName;
    QString m_refusal;
    bool m_anotherIsRunning = false;
    std::unique_ptr<Descriptor> m_lock;
    QLocalServer *m_server = nullptr;
};

} // namespace kesu
