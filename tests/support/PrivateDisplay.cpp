#include "support/PrivateDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

namespace lumerant::test {
namespace {

// An authority file with one cookie that holds for any display on any host (family "wild", no
// address, no number): Xvfb admits its holders, and the display's number is known only once it
// runs.
bool writeCookie(const QString &path)
{
    std::array<quint32, 4> cookie{};
    QRandomGenerator::system()->fillRange(cookie.data(), cookie.size());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::BigEndian);
    const auto field = [&out](const QByteArray &bytes) {
        out << quint16(bytes.size());
        out.writeRawData(bytes.constData(), int(bytes.size()));
    };
    constexpr quint16 anyFamily = 0xffff;
    out << anyFamily;
    field({});
    field({});
    field(QByteArrayLiteral("MIT-MAGIC-COOKIE-1"));
    field(QByteArray(reinterpret_cast<const char *>(cookie.data()), sizeof cookie));
    return out.status() == QDataStream::Ok && file.flush();
}

// The display's number as Xvfb writes it to `fd` once it accepts clients; -1 on time-out or end.
int readDisplayNumber(int fd, std::chrono::milliseconds timeout)
{
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (text.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd wait{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&wait, 1, int(left.count())) <= 0)
            return -1;
        char buffer[32];
        const ssize_t read = ::read(fd, buffer, sizeof buffer);
        if (read <= 0)
            return -1;
        text.append(buffer, size_t(read));
    }
    return std::stoi(text);
}

} // namespace

bool PrivateDisplay::requested()
{
    return qEnvironmentVariable("LUMERANT_TEST_DISPLAY") == QLatin1String("xvfb");
}

bool PrivateDisplay::start(const QString &folder)
{
    QDir().mkpath(folder);
    const QString authority = folder + QStringLiteral("/Xauthority");
    if (!writeCookie(authority)) {
        m_error = QStringLiteral("cannot write the display's cookie to ") + authority;
        return false;
    }
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        m_error = QStringLiteral("no pipe for the display's number");
        return false;
    }
    // Everything the child needs is made before it exists: after fork it may only call what is
    // safe in a copy of a process that may run other threads.
    const std::string log = QFile::encodeName(folder + QStringLiteral("/Xvfb.log")).toStdString();
    // -noreset: a reset after the last client leaves closes any client that connected meanwhile.
    std::vector<std::string> arguments{"Xvfb", "-displayfd", std::to_string(ready[1]), "-noreset", "-auth",
                                       QFile::encodeName(authority).toStdString(), "-screen", "0", "1600x1000x24",
                                       "-nolisten", "tcp"};
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    m_pid = fork();
    if (m_pid == 0) {
        // The display ends with the test program, however that ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(1);
        fcntl(ready[1], F_SETFD, 0);
        const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (output >= 0) {
            dup2(output, STDOUT_FILENO);
            dup2(output, STDERR_FILENO);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(ready[1]);
    const int number = m_pid > 0 ? readDisplayNumber(ready[0], std::chrono::seconds(60)) : -1;
    close(ready[0]);
    if (number < 0) {
        m_error = QStringLiteral("Xvfb did not start; its log is in ") + folder;
        return false;
    }
    qputenv("DISPLAY", ":" + QByteArray::number(number));
    qputenv("XAUTHORITY", QFile::encodeName(authority));
    // Qt's defaults for the platform: no software scene graph, no chosen render loop.
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("QT_QUICK_BACKEND");
    qunsetenv("QSG_RENDER_LOOP");
    return true;
}

PrivateDisplay::~PrivateDisplay()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
}

} // namespace lumerant::test
