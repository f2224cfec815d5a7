#pragma once

#include <memory>

#include <QLockFile>
#include <QObject>
#include <QString>

#include "app/HandOverMessage.h"

class QLocalServer;
class QLocalSocket;

namespace lumerant {

// One running copy per user and build. The first copy takes an exclusive lock file and then
// listens on a user-only local socket next to it; a later copy finds the lock taken, hands its
// message to the socket and ends. Both live in $XDG_RUNTIME_DIR, which only the user can enter.
// A socket address holds at most 107 bytes of path: in a longer runtime folder the socket takes a
// short hashed name in the abstract namespace instead, where both ends check that the other is
// the same user. When neither can be had, the copy runs without a hand-over and says so in the log.
//
// Taking the lock is atomic, so two copies started at the same moment leave exactly one. A lock
// left by a copy that was killed names a process that no longer runs; QLockFile then treats it
// as stale and the next copy takes it over.
class SingleInstance final : public QObject
{
    Q_OBJECT

public:
    enum class Role { primary, secondary };
    enum class HandOver { delivered, becamePrimary, undelivered };

    // "<runtime folder>/lumerant-<bundle identifier>[-<channel>]" plus ".lock" and ".socket".
    static QString standardBasePath(const QString &bundleIdentifier, const QString &channel);
    // The socket's second name, short enough for any runtime folder: "lumerant-" and a hash of the
    // user and the base path, in the abstract namespace of local sockets.
    static QString shortServerName(const QString &basePath);

    explicit SingleInstance(QString basePath, QObject *parent = nullptr);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // Takes the lock and starts listening, or reports that another copy holds it.
    Role claim();

    // For a secondary: delivers the message and waits for the running copy's receipt, however long
    // that copy takes to get to it; becomes the primary instead when the other copy went away
    // meanwhile. `budgetMilliseconds` bounds only the time spent finding no copy that listens
    // (one still about to listen, or one running without a hand-over socket).
    HandOver handOver(const HandOverMessage &message, int budgetMilliseconds = 10000);

    bool isListening() const;
    // The name the hand-over socket listens under: the socket path, or the short name.
    QString serverName() const;

Q_SIGNALS:
    // A well-formed message from a copy of the same user.
    void messageReceived(const lumerant::HandOverMessage &message);

private:
    QString socketPath() const;
    bool listen();
    void accept();
    void read(QLocalSocket *socket);
    bool deliver(const HandOverMessage &message);
    bool deliverTo(QLocalSocket &socket, const HandOverMessage &message);

    QString m_basePath;
    QLockFile m_lock;
    QLocalServer *m_server = nullptr;
};

} // namespace lumerant
