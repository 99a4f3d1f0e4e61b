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
// same lock and the same socket. A start that gets the lock still leaves
// when a Kesu answers on the socket: that one's folder was moved or replaced
// under it, and the journal at the path is no second Kesu's to take.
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
    // Whether a Kesu answered on the socket within that many tries.
    bool askToComeForward(int attempts);
    void listen();

    QString m_folder;
    QString m_serverName;
    QString m_refusal;
    bool m_anotherIsRunning = false;
    std::unique_ptr<Descriptor> m_lock;
    QLocalServer *m_server = nullptr;
};

} // namespace kesu
