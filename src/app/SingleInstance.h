#pragma once

#include <chrono>
#include <memory>

#include <QCoroTask>
#include <QLockFile>
#include <QObject>
#include <QString>

#include "app/HandOverMessage.h"
#include "base/Clock.h"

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
//
// The exchange: the later copy sends its message once; the running copy checks it and answers
// with a receipt; the later copy, if it is still waiting, answers "go ahead", and only then does
// the running copy act on the message. A copy that is stopped or deadlocked answers late or never:
// the later copy waits for the receipt up to a time limit and then withdraws by closing its end,
// so a running copy that reads the message once it resumes finds no "go ahead" and drops it. The
// later copy's "go ahead" or withdrawal is the one decision, and no message is acted on after the
// later copy has reported that it was not taken.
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

    // How long a later copy waits for the running copy to take its message. A copy answers once its
    // event loop runs, nearly all of a start after it took the lock: on a busy machine, with the
    // test build, that has taken more than 10 s.
    static constexpr std::chrono::seconds answerTimeLimit{30};

    explicit SingleInstance(QString basePath, Clock &clock = Clock::system(), QObject *parent = nullptr);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // Takes the lock and starts listening, or reports that another copy holds it.
    Role claim();

    // For a secondary: sends the message once and waits for the running copy to take it, also while
    // that copy is still about to listen, for at most the time limit on the clock; becomes the
    // primary instead when the other copy went away meanwhile. Undelivered: the running copy did not
    // take the message in time, refused it or cannot be reached, and never acts on it.
    QCoro::Task<HandOver> handOver(HandOverMessage message);

    bool isListening() const;
    // The name the hand-over socket listens under: the socket path, or the short name.
    QString serverName() const;

Q_SIGNALS:
    // A well-formed message from a copy of the same user, which that copy confirmed.
    void messageReceived(const lumerant::HandOverMessage &message);

private:
    // What one connection to the running copy came to.
    enum class Exchange { taken, notSent, sentNotTaken };
    struct Incoming;

    QString socketPath() const;
    bool takeOver();
    bool listen();
    void accept();
    void read(QLocalSocket &socket, Incoming &incoming);
    void confirm(QLocalSocket &socket, Incoming &incoming);
    QCoro::Task<Exchange> deliver(HandOverMessage message, Clock::TimePoint deadline);
    QCoro::Task<Exchange> deliverTo(QLocalSocket &socket, HandOverMessage message, Clock::TimePoint deadline);

    QString m_basePath;
    Clock &m_clock;
    QLockFile m_lock;
    QLocalServer *m_server = nullptr;
};

} // namespace lumerant
