#include "app/SingleInstance.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcSingleInstance, "lumerant.app.instance")

namespace lumerant {
namespace {

const QByteArray receipt = QByteArrayLiteral("ok\n");
const QByteArray goAhead = QByteArrayLiteral("go\n");

bool peerIsThisUser(const QLocalSocket *socket)
{
    struct ucred credentials = {};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}

bool isConnected(const QLocalSocket &socket)
{
    return socket.state() == QLocalSocket::ConnectedState;
}

bool holdsTheReceipt(const QLocalSocket &socket)
{
    return socket.bytesAvailable() >= receipt.size();
}

// Waits until `done` holds, the socket is no longer connected or connecting, or the deadline
// passes on the clock; whether `done` holds.
QCoro::Task<bool> settled(QLocalSocket &socket, bool (*done)(const QLocalSocket &), Clock &clock, Clock::TimePoint deadline)
{
    const CancelToken changed = CancelToken::create();
    const auto check = [&socket, done, changed] {
        if (done(socket) || socket.state() == QLocalSocket::UnconnectedState)
            changed.cancel();
    };
    // Ends the connections with the wait.
    QObject watch;
    QObject::connect(&socket, &QLocalSocket::connected, &watch, check);
    QObject::connect(&socket, &QLocalSocket::readyRead, &watch, check);
    QObject::connect(&socket, &QLocalSocket::disconnected, &watch, check);
    QObject::connect(&socket, &QLocalSocket::errorOccurred, &watch, check);
    check();
    if (!changed.isCancelled())
        co_await clock.sleepUntil(deadline, changed);
    co_return done(socket);
}

} // namespace

struct SingleInstance::Incoming
{
    QByteArray buffer;
    // Checked and answered with the receipt; acted on once its sender says go ahead.
    std::optional<HandOverMessage> message;
};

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

SingleInstance::SingleInstance(QString basePath, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_basePath(std::move(basePath))
    , m_clock(clock)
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
    return takeOver() ? Role::primary : Role::secondary;
}

bool SingleInstance::takeOver()
{
    if (!m_lock.tryLock(0))
        return false;
    listen();
    return true;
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
        const auto incoming = std::make_shared<Incoming>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, incoming] { read(*socket, *incoming); });
        connect(socket, &QLocalSocket::disconnected, this, [incoming] {
            if (incoming->message)
                qCInfo(lcSingleInstance) << "a later copy withdrew its message before saying go ahead; it is not acted on";
        });
        if (socket->bytesAvailable() > 0)
            read(*socket, *incoming);
    }
}

void SingleInstance::read(QLocalSocket &socket, Incoming &incoming)
{
    if (incoming.message) {
        confirm(socket, incoming);
        return;
    }
    // Never read more than the cap plus the line end, whatever the peer sends.
    incoming.buffer += socket.read(HandOverMessage::maximumBytes + 1 - incoming.buffer.size());
    const qsizetype end = incoming.buffer.indexOf('\n');
    if (end < 0) {
        if (incoming.buffer.size() > HandOverMessage::maximumBytes)
            socket.abort();
        return;
    }
    // The sender says nothing more before it has the receipt.
    incoming.message = end + 1 == incoming.buffer.size() && socket.bytesAvailable() == 0
                           ? HandOverMessage::parse(incoming.buffer.left(end))
                           : std::nullopt;
    incoming.buffer.clear();
    if (!incoming.message) {
        socket.abort();
        return;
    }
    socket.write(receipt);
    socket.flush();
}

void SingleInstance::confirm(QLocalSocket &socket, Incoming &incoming)
{
    incoming.buffer += socket.read(goAhead.size() + 1 - incoming.buffer.size());
    if (incoming.buffer.size() < goAhead.size() && goAhead.startsWith(incoming.buffer))
        return;
    const HandOverMessage message = *std::exchange(incoming.message, std::nullopt);
    if (incoming.buffer != goAhead) {
        socket.abort();
        return;
    }
    socket.disconnectFromServer();
    Q_EMIT messageReceived(message);
}

QCoro::Task<SingleInstance::HandOver> SingleInstance::handOver(HandOverMessage message)
{
    using std::chrono::milliseconds;
    const Clock::TimePoint deadline = m_clock.monotonicNow() + answerTimeLimit;
    Clock::Duration pause = milliseconds(20);
    while (true) {
        const Exchange exchange = co_await deliver(message, deadline);
        if (exchange == Exchange::taken)
            co_return HandOver::delivered;
        // The holder may have ended since we looked; then this copy carries on as the one. A
        // message it was sent and did not confirm it has not acted on.
        if (takeOver())
            co_return HandOver::becamePrimary;
        // Sent once is enough: a copy that had it and did not answer must not be handed it twice.
        if (exchange == Exchange::sentNotTaken || m_clock.monotonicNow() >= deadline)
            co_return HandOver::undelivered;
        // No copy listens yet: the holder may be about to.
        co_await m_clock.sleepUntil(std::min(m_clock.monotonicNow() + pause, deadline));
        pause = std::min<Clock::Duration>(pause * 2, milliseconds(250));
    }
}

QCoro::Task<SingleInstance::Exchange> SingleInstance::deliver(HandOverMessage message, Clock::TimePoint deadline)
{
    // The socket path first; a missing or too long one fails at once, and the short name follows.
    QLocalSocket atPath;
    atPath.connectToServer(socketPath());
    const bool reachedAtPath = co_await settled(atPath, isConnected, m_clock, deadline);
    if (reachedAtPath) {
        const Exchange exchange = co_await deliverTo(atPath, std::move(message), deadline);
        co_return exchange;
    }
    QLocalSocket underShortName;
    underShortName.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    underShortName.connectToServer(shortServerName(m_basePath));
    const bool reachedUnderShortName = co_await settled(underShortName, isConnected, m_clock, deadline);
    // Anyone may listen under a name in the abstract namespace: only a copy of this user is told.
    if (!reachedUnderShortName || !peerIsThisUser(&underShortName))
        co_return Exchange::notSent;
    const Exchange exchange = co_await deliverTo(underShortName, std::move(message), deadline);
    co_return exchange;
}

QCoro::Task<SingleInstance::Exchange> SingleInstance::deliverTo(QLocalSocket &socket, HandOverMessage message,
                                                                Clock::TimePoint deadline)
{
    // The running copy reads the message once its event loop runs, which on a busy machine may be
    // long after it took the lock, and which a stopped or deadlocked copy never reaches. Giving up
    // closes the connection without the go-ahead: a copy that reads the message later drops it.
    socket.write(message.encode());
    // Out at once: a withdrawal that follows must find the message sent, not still in our buffer.
    socket.flush();
    const bool answered = co_await settled(socket, holdsTheReceipt, m_clock, deadline);
    if (!answered || socket.read(receipt.size()) != receipt) {
        socket.abort();
        co_return Exchange::sentNotTaken;
    }
    // The decision is made here: the copy acts once it reads this, however late.
    socket.write(goAhead);
    socket.flush();
    socket.disconnectFromServer();
    co_return Exchange::taken;
}

} // namespace lumerant
