#include "app/singleinstance.h"

#include "platform/fileio.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kesu {

SingleInstance::SingleInstance(const QString &dataFolder, QObject *parent)
    : QObject(parent)
    , m_folder(dataFolder)
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire()
{
    m_refusal.clear();
    m_anotherIsRunning = false;
    // Without a data folder the store reports the problem itself; there is
    // no journal to protect.
    if (m_folder.isEmpty() || !makeFolders(m_folder, nullptr))
        return true;

    // One name per data folder, so separate journals (and tests) never meet,
    // and one for every path that leads to the same folder.
    QString folder = QDir(m_folder).canonicalPath();
    if (folder.isEmpty())
        folder = QDir(m_folder).absolutePath();
    const QByteArray digest = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex();
    m_serverName = QStringLiteral("kesu-") + QString::fromLatin1(digest.left(16));

    // The lock is on the folder itself, not on a file in it: whatever anyone
    // puts in the folder (a link, a folder, a file that cannot be opened)
    // changes nothing. The kernel holds it for exactly as long as the process
    // that took it is alive, so nothing left behind by an ended Kesu counts.
    const QByteArray native = QFile::encodeName(folder);
    const auto cannotLock = [&](int code) {
        // A folder nothing can be saved to needs no guard; the store opens
        // it as it can.
        if (::access(native.constData(), W_OK) != 0)
            return true;
        m_refusal = QStringLiteral("Kesu can’t make sure it is the only program writing to the journal in “%1” (%2).")
                        .arg(folder, systemError(code));
        return false;
    };
    Descriptor lock(::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!lock.valid())
        return cannotLock(errno);
    const auto anotherRuns = [&](bool forward) {
        m_anotherIsRunning = true;
        m_refusal = forward ? QStringLiteral("Kesu is already running; its window has been brought forward.")
                            : QStringLiteral("Kesu is already running on the journal in “%1”, but its window could "
                                             "not be brought forward.")
                                  .arg(folder);
        return false;
    };
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK)
            return cannotLock(errno);
        // The Kesu holding the lock may be starting itself and not listen yet.
        return anotherRuns(askToComeForward(20));
    }
    // A Kesu whose folder was moved away, or replaced by a backup, no longer
    // holds the lock on what is at this path, yet still answers on its
    // socket. Only a socket nobody answers on is a dead one's to take over.
    if (askToComeForward(1))
        return anotherRuns(true);
    m_lock = std::make_unique<Descriptor>(std::move(lock));
    listen();
    return true;
}

bool SingleInstance::askToComeForward(int attempts)
{
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0)
            QThread::msleep(100);
        QLocalSocket socket;
        socket.connectToServer(m_serverName);
        if (socket.waitForConnected(1000)) {
            socket.write("show\n");
            return socket.waitForBytesWritten(1000);
        }
    }
    return false;
}

void SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    // Holding the lock, with nobody answering, a socket left under this
    // name is a dead one's.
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
}

} // namespace kesu
