#include "app/singleinstance.h"

#include "platform/fileio.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kesu {

namespace {

// Whether the folder at path is the user's alone: a folder (not a link),
// owned by the user, that nobody else may enter or change.
bool usersAlone(const QByteArray &path)
{
    struct stat s{};
    return ::lstat(path.constData(), &s) == 0 && S_ISDIR(s.st_mode) && s.st_uid == ::getuid() &&
           (s.st_mode & 077) == 0;
}

// Where the socket lives: the user's runtime folder, else a folder of the
// user's own made for it in the temporary folder. Empty, with a note on
// standard error, when neither is the user's alone: whoever made the folder
// could answer in Kesu's place.
QString socketFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && usersAlone(runtime))
        return QFile::decodeName(runtime);
    const QString own = QDir::tempPath() + QStringLiteral("/kesu-%1").arg(::getuid());
    const QByteArray native = QFile::encodeName(own);
    if (::mkdir(native.constData(), 0700) == 0)
        ::chmod(native.constData(), 0700);
    if (usersAlone(native))
        return own;
    std::fprintf(stderr, "%s\n",
                 qPrintable(QStringLiteral("Kesu does not use “%1”: it is not a folder only you can use. Another start "
                                           "of Kesu can’t bring this one forward.")
                                .arg(own)));
    return {};
}

// The user a connected local socket's other end runs as, if known.
bool peerIsUser(qintptr descriptor)
{
    ucred peer{};
    socklen_t size = sizeof(peer);
    return descriptor >= 0 && ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == ::getuid();
}

// The folder's resolved path, also for a folder not made yet: its parent resolved.
QString resolved(const QString &path)
{
    const QFileInfo info(path);
    if (const QString canonical = info.canonicalFilePath(); !canonical.isEmpty())
        return canonical;
    if (const QString parent = info.absoluteDir().canonicalPath(); !parent.isEmpty())
        return parent + QLatin1Char('/') + info.fileName();
    return info.absoluteFilePath();
}

} // namespace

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
    if (m_folder.isEmpty())
        return true;

    // One name per data folder, so separate journals (and tests) never meet,
    // and one for every path that leads to the same folder.
    QString folder = resolved(m_folder);
    const QByteArray digest = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex();
    if (const QString place = socketFolder(); !place.isEmpty())
        m_serverName = place + QStringLiteral("/kesu-") + QString::fromLatin1(digest.left(16));

    const auto anotherRuns = [&](bool forward) {
        m_anotherIsRunning = true;
        m_refusal = forward ? QStringLiteral("Kesu is already running; its window has been brought forward.")
                            : QStringLiteral("Kesu is already running on the journal in “%1”, but its window could "
                                             "not be brought forward.")
                                  .arg(folder);
        return false;
    };
    // A Kesu whose folder was moved away still answers for this path; a
    // start that hands over to it leaves nothing behind, not even a folder.
    struct stat there{};
    if (::lstat(QFile::encodeName(folder).constData(), &there) != 0 && errno == ENOENT && askToComeForward(1))
        return anotherRuns(true);
    if (!makeFolders(m_folder, nullptr))
        return true;
    folder = resolved(m_folder);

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
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK)
            return cannotLock(errno);
        // The Kesu holding the lock may be starting itself and not listen yet.
        return anotherRuns(askToComeForward(20));
    }
    // The lock is free, so no Kesu works on this folder: whatever answers
    // on the socket is stale or foreign, and gets no say.
    m_lock = std::make_unique<Descriptor>(std::move(lock));
    listen();
    return true;
}

bool SingleInstance::askToComeForward(int attempts)
{
    if (m_serverName.isEmpty())
        return false;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0)
            QThread::msleep(100);
        QLocalSocket socket;
        socket.connectToServer(m_serverName);
        if (socket.waitForConnected(1000) && peerIsUser(socket.socketDescriptor())) {
            socket.write("show\n");
            return socket.waitForBytesWritten(1000);
        }
    }
    return false;
}

void SingleInstance::listen()
{
    if (m_serverName.isEmpty())
        return;
    m_server = new QLocalServer(this);
    // Holding the lock, a socket left under this name is a dead one's.
    QLocalServer::removeServer(m_serverName);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->listen(m_serverName);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *peer = m_server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            if (!peerIsUser(peer->socketDescriptor())) {
                peer->abort();
                peer->deleteLater();
                continue;
            }
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (peer->readAll().startsWith("show"))
                    Q_EMIT activationRequested();
                peer->disconnectFromServer();
            });
        }
    });
}

} // namespace kesu
