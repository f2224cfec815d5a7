/*
 * Routes SIGTERM and SIGINT to terminationRequested. The handler writes the signal number as one
 * byte into the global socket pair's write end, and the notifier on the read end drains it on the
 * event loop. The pair is process-wide, so a second watcher finds it taken and stays inactive.
 */
#include "platform/UnixSignalWatcher.h"

#include <array>
#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace lumerant {
namespace {

constexpr std::array watchedSignals{SIGTERM, SIGINT};
// Index 0 is written by the handler and index 1 is read by the notifier; -1 means no watcher holds
// them.
int g_sockets[2] = {-1, -1};

void handleSignal(int number)
{
    // write may change errno, which the interrupted code may still be reading.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(g_sockets[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

UnixSignalWatcher::UnixSignalWatcher(QObject *parent)
    : QObject(parent)
{
    // Non-blocking: a full socket drops the byte instead of stalling the handler, and the read
    // loop stops once the socket is empty.
    if (g_sockets[0] != -1 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_sockets) != 0)
        return;
    m_notifier = new QSocketNotifier(g_sockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UnixSignalWatcher::readPending);
    struct sigaction action = {};
    action.sa_handler = handleSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : watchedSignals)
        ::sigaction(number, &action, nullptr);
}

UnixSignalWatcher::~UnixSignalWatcher()
{
    if (!m_notifier)
        return;
    // The handlers are reset before the sockets close, so no signal writes to a closed descriptor.
    for (const int number : watchedSignals)
        std::signal(number, SIG_DFL);
    delete m_notifier;
    ::close(g_sockets[0]);
    ::close(g_sockets[1]);
    g_sockets[0] = g_sockets[1] = -1;
}

void UnixSignalWatcher::readPending()
{
    unsigned char byte = 0;
    // Drains every queued byte, since several signals may arrive before one notification.
    while (::read(g_sockets[1], &byte, 1) == 1)
        Q_EMIT terminationRequested(byte);
}

} // namespace lumerant
