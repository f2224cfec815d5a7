#include "app/SingleInstance.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QThread>

Q_LOGGING_CATEGORY(lcSingleInstance, "lumerant.app.instance")

namespace lumerant {
namespace {

const QByteArray receipt = QByteArrayLiteral("ok\n");
// A local socket connects or fails at once unless the listener's queue is full.
constexpr int connectMilliseconds = 2000;
const char *const bufferProperty = "lumerantHandOverBuffer";

bool peerIsThisUser(const QLocalSocket *socket)
{
    struct ucred credentials = {};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}

} // namespace

QString SingleInstance::standardBasePath(const QString &bundleIdentifier, const QString &channel)
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QString name = QStringLiteral("lumerant-") + bundleIdentifier;
    if (!channel.isEmpty())
        name += QLatin1Char('-') + channel;
    // The name ends up in a path: keep it to plain characters.
    for (QChar &c : name) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('.') && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    }
    return folder + QLatin1Char('/') + name;
}

QString SingleInstance::shortServerName(const QString &basePath)
{
    const QByteArray owner = QByteArray::number(::getuid()) + ':' + QFile::encodeName(basePath);
    return QStringLiteral("lumerant-")
        + QString::fromLatin1(QCryptographicHash::hash(owner, QCryptographicHash::Sha256).toHex().left(32));
}

SingleInstance::SingleInstance(QString basePath, QObject *parent)
    : QObject(parent)
    , m_basePath(std::move(basePath))
    , m_lock(m_basePath + QStringLiteral(".lock"))
{
    // Only a lock whose process is gone is stale; a long-running copy keeps its lock.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

QString SingleInstance::socketPath() const
{
    return m_basePath + QStringLiteral(".socket");
}

QString SingleInstance::serverName() const
{
    if (isListening() && m_server->socketOptions().testFlag(QLocalServer::AbstractNamespaceOption))
        return shortServerName(m_basePath);
    return socketPath();
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

SingleInstance::Role SingleInstance::claim()
{
    if (!m_lock.tryLock(0))
        return Role::secondary;
    listen();
    return Role::primary;
}

bool SingleInstance::listen()
{
    // We hold the lock, so a socket file left behind belongs to a copy that is gone.
    QLocalServer::removeServer(socketPath());
    m_server = new QLocalServer(this);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server->listen(socketPath()))
        return true;
    const QString pathError = m_server->errorString();
    m_server->setSocketOptions(QLocalServer::AbstractNamespaceOption);
    if (m_server->listen(shortServerName(m_basePath)))
        return true;
    qCWarning(lcSingleInstance).nospace() << "hand-over unavailable: no local socket at " << socketPath() << " (" << pathError
                                          << ") nor under " << shortServerName(m_basePath) << " (" << m_server->errorString()
                                          << "); later starts cannot reach this copy";
    return false;
}

void SingleInstance::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        if (socket->bytesAvailable() > 0)
            read(socket);
    }
}

void SingleInstance::read(QLocalSocket *socket)
{
    QByteArray buffer = socket->property(bufferProperty).toByteArray();
    // Never read more than the cap plus the line end, whatever the peer sends.
    buffer += socket->read(HandOverMessage::maximumBytes + 1 - buffer.size());
    const qsizetype end = buffer.indexOf('\n');
    if (end < 0) {
        if (buffer.size() > HandOverMessage::maximumBytes)
            socket->abort();
        else
            socket->setProperty(bufferProperty, buffer);
        return;
    }
    const auto message = end + 1 == buffer.size() && socket->bytesAvailable() == 0
                             ? HandOverMessage::parse(buffer.left(end))
                             : std::nullopt;
    socket->setProperty(bufferProperty, QVariant());
    if (!message) {
        socket->abort();
        return;
    }
    socket->write(receipt);
    socket->flush();
    socket->disconnectFromServer();
    Q_EMIT messageReceived(*message);
}

SingleInstance::HandOver SingleInstance::handOver(const HandOverMessage &message, int budgetMilliseconds)
{
    int waited = 0;
    int pause = 20;
    while (true) {
        if (deliver(message))
            return HandOver::delivered;
        // The holder may have ended since we looked; then this copy carries on as the one.
        if (m_lock.tryLock(0)) {
            listen();
            return HandOver::becamePrimary;
        }
        if (waited >= budgetMilliseconds)
            return HandOver::undelivered;
        QThread::msleep(pause);
        waited += pause;
        pause = qMin(pause * 2, 250);
    }
}

bool SingleInstance::deliver(const HandOverMessage &message)
{
    // The socket path first; a missing or too long one fails at once, and the short name follows.
    QLocalSocket atPath;
    atPath.connectToServer(socketPath());
    if (atPath.waitForConnected(connectMilliseconds))
        return deliverTo(atPath, message);
    QLocalSocket underShortName;
    underShortName.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    underShortName.connectToServer(shortServerName(m_basePath));
    // Anyone may listen under a name in the abstract namespace: only a copy of this user is told.
    if (!underShortName.waitForConnected(connectMilliseconds) || !peerIsThisUser(&underShortName))
        return false;
    return deliverTo(underShortName, message);
}

bool SingleInstance::deliverTo(QLocalSocket &socket, const HandOverMessage &message)
{
    // The running copy reads the message once its event loop runs, which on a busy machine may be
    // long after it took the lock. Until then the connection waits in its queue, and it breaks
    // when that copy ends or refuses the message: so wait on the connection, not on a clock.
    // Giving up on a connection while that copy is still starting and sending again would hand it
    // the message twice.
    socket.write(message.encode());
    if (!socket.waitForBytesWritten(-1))
        return false;
    QByteArray answer;
    while (answer.size() < receipt.size() && socket.waitForReadyRead(-1))
        answer += socket.read(receipt.size() - answer.size());
    return answer == receipt;
}

} // namespace lumerant
