#include "app/singleinstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace kesu {

SingleInstance::SingleInstance(const QString &dataFolder, QObject *parent)
    : QObject(parent)
    , m_folder(dataFolder)
{
    // One name per data folder, so separate journals (and tests) never meet.
    const QByteArray digest =
        QCryptographicHash::hash(QDir(dataFolder).absolutePath().toUtf8(), QCryptographicHash::Sha256).toHex();
    m_serverName = QStringLiteral("kesu-") + QString::fromLatin1(digest.left(16));
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire()
{
    // Without a data folder the store reports the problem itself; there is
    // no journal to protect.
    if (m_folder.isEmpty() || !QDir().mkpath(m_folder))
        return true;

    m_lock = std::make_unique<QLockFile>(m_folder + QStringLiteral("/.kesu.lock"));
    // A lock left by a process that has ended is taken over at once.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock()) {
        if (m_lock->error() != QLockFile::LockFailedError)
            return true; // cannot lock at all (read-only folder): nothing to guard with
        QLocalSocket socket;
        socket.connectToServer(m_serverName);
        if (socket.waitForConnected(1000)) {
            socket.write("show\n");
            socket.waitForBytesWritten(1000);
        }
        return false;
    }

    m_server = new QLocalServer(this);
    // Holding the lock, any socket left under this name is a dead one's.
    QLocalServer::removeServer(m_serverName);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->listen(m_serverName);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *peer = m_server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (peer->readAll().startsWith("show"))
                    Q_EMIT activationRequested();
                peer->disconnectFromServer();
            });
        }
    });
    return true;
}

} // namespace kesu
