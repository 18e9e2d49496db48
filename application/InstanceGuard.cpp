#include "application/InstanceGuard.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/XdgDirs.h"

namespace {

// Commands are one short line; anything longer is not ours.
constexpr qint64 MAX_COMMAND_LENGTH = 64;

// Only processes of this user may steer the instance, whatever the folder's mode.
bool isOwnUser(const QLocalSocket* socket)
{
    ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}

}  // namespace

InstanceGuard::InstanceGuard() = default;

InstanceGuard::~InstanceGuard()
{
    if (m_server)
        m_server->close();
    if (m_lockFD >= 0)
        ::close(m_lockFD);
}

std::optional<std::string> InstanceGuard::socketPath(const std::string& bundleIdentifier)
{
    const auto runtime = platform::xdgRuntimeDir();
    if (!runtime)
        return std::nullopt;
    return *runtime + "/" + bundleIdentifier + ".socket";
}

InstanceGuard::Outcome InstanceGuard::acquire(const std::string& bundleIdentifier)
{
    const auto lockPath = platform::instanceLockPath(bundleIdentifier);
    const auto serverPath = socketPath(bundleIdentifier);
    if (!lockPath || !serverPath)
        return Outcome::unguarded;
    // Close-on-exec: a program we start (the launch helper) must not keep our lock.
    const int fd = ::open(lockPath->c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return Outcome::unguarded;
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? Outcome::otherRunning : Outcome::unguarded;
    }
    m_lockFD = fd;

    // Under the lock a socket file can only be left over from a process that died.
    const auto name = QString::fromStdString(*serverPath);
    QLocalServer::removeServer(name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &InstanceGuard::acceptConnections);
    m_server->listen(name);
    return Outcome::acquired;
}

void InstanceGuard::acceptConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!isOwnUser(socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readCommand(socket); });
        if (socket->canReadLine())
            readCommand(socket);
    }
}

void InstanceGuard::readCommand(QLocalSocket* socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > MAX_COMMAND_LENGTH)
            socket->abort();
        return;
    }
    const QByteArray command = socket->readLine(MAX_COMMAND_LENGTH + 1).trimmed();
    if (command == BUNDLE_PATH) {
        socket->write(QByteArray::fromStdString(m_bundlePath) + "\n");
        socket->flush();
    } else if (command == ACTIVATE) {
        emit activateRequested();
    } else if (command == QUIT) {
        emit quitRequested();
    }
    socket->disconnectFromServer();
}
