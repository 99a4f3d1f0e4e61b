#include "app/singleinstance.h"

#include "platform/fileio.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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

    // The kernel holds the lock for exactly as long as the process that
    // took it is alive, so neither a stale file nor a process id reused by
    // some other program (another Kesu on another journal among them) can
    // pass for a running Kesu on this journal.
    const QByteArray lockPath = QFile::encodeName(m_folder + QStringLiteral("/.kesu.lock"));
    Descriptor lock(::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock.valid())
        return true; // cannot lock at all (read-only folder): nothing to guard with
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK)
            return true;
        QLocalSocket socket;
        socket.connectToServer(m_serverName);
        if (socket.waitForConnected(1000)) {
            socket.write("show\n");
            socket.waitForBytesWritten(1000);
        }
        return false;
    }
    // For a person wondering who holds it; the lock itself is what counts.
    const QByteArray holder = QByteArray::number(qint64(::getpid())) + '\n' +
                              QFile::encodeName(QDir(m_folder).absoluteFilePath(QStringLiteral("entries.json"))) + '\n';
    const bool named = ::ftruncate(lock.get(), 0) == 0 &&
                       ::pwrite(lock.get(), holder.constData(), size_t(holder.size()), 0) == ssize_t(holder.size());
    Q_UNUSED(named);
    m_lock = std::make_unique<Descriptor>(std::move(lock));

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
