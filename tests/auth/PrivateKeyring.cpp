/*
 * Runs a private gnome-keyring inside `dbus-run-session` through a short shell script and reads
 * the bus address the script prints once the keyring is unlocked. The constructor builds an
 * owner-only HOME, XDG and runtime tree under a unique folder and waits for that line.
 * `lockLoginCollection` opens a named connection to that bus. The destructor closes that
 * connection and then ends the session by closing the script's standard input, killing it if it
 * does not finish.
 */
#include "PrivateKeyring.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QUuid>

#include "support/TestEnvironment.h"

namespace lumerant::test {

namespace {

// The password comes from the environment into the daemon's unlock, and the script exits 1 if that
// fails. It then prints one "BUS=" line and blocks in `cat` until standard input closes. `exec`
// makes `cat` the session's last command, so closing the pipe ends the bus.
const char *const startScript = R"(
printf '%s' "$LUMERANT_TEST_KEYRING_PASSWORD" | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 1
echo "BUS=$DBUS_SESSION_BUS_ADDRESS"
exec cat >/dev/null
)";

// Creates the folder with its parents and limits it to the owner. It returns the path so it can be
// used inline where the environment is built.
QString privateFolder(const QString &path)
{
    QDir().mkpath(path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

} // namespace

PrivateKeyring::PrivateKeyring()
{
    // A fresh UUID per instance keeps two keyrings in one run from sharing a folder.
    const QString root = isolatedRoot() + QStringLiteral("/keyring-") + QUuid::createUuid().toString(QUuid::Id128);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), privateFolder(root + QStringLiteral("/home")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), privateFolder(root + QStringLiteral("/home/.local/share")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), privateFolder(root + QStringLiteral("/home/.config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), privateFolder(root + QStringLiteral("/runtime")));
    environment.insert(QStringLiteral("LUMERANT_TEST_KEYRING_PASSWORD"), QStringLiteral("test-keyring-password"));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.remove(QStringLiteral("DISPLAY"));
    m_session.setProcessEnvironment(environment);
    m_session.setProcessChannelMode(QProcess::SeparateChannels);
    m_session.start(QStringLiteral("dbus-run-session"),
                    {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), QString::fromLatin1(startScript)});
    // If the process does not start within 10 s, the bus address stays empty and `isRunning()`
    // reports false.
    if (!m_session.waitForStarted(10'000))
        return;
    // Real time, not a guess: the session prints its address once the keyring is unlocked.
    while (m_session.state() == QProcess::Running && !m_session.canReadLine())
        m_session.waitForReadyRead(30'000);
    // If the script failed before its echo, the line lacks "BUS=" and the address stays empty.
    // Standard error is kept as the startup log so the failing assertion can show it.
    const QString line = QString::fromUtf8(m_session.readLine()).trimmed();
    m_log = QString::fromUtf8(m_session.readAllStandardError());
    // `mid(4)` skips the four characters of "BUS=".
    if (line.startsWith(QLatin1String("BUS=")))
        m_busAddress = line.mid(4);
}

PrivateKeyring::~PrivateKeyring()
{
    // Drops the connection `lockLoginCollection` opened under this name before its bus goes away.
    QDBusConnection::disconnectFromBus(QStringLiteral("lumerant-test-keyring"));
    m_session.closeWriteChannel();
    if (!m_session.waitForFinished(10'000)) {
        // Reached only when closing standard input did not end the session within 10 s.
        m_session.kill();
        m_session.waitForFinished(5'000);
    }
}

bool PrivateKeyring::lockLoginCollection()
{
    // A named connection, so the destructor can close it by the same name.
    QDBusConnection bus = QDBusConnection::connectToBus(m_busAddress, QStringLiteral("lumerant-test-keyring"));
    QDBusMessage lock = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
    // `Lock` takes an array of object paths, here only the login collection.
    lock << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/collection/login"))});
    const QDBusMessage reply = bus.call(lock);
    // True only for a method reply; an error reply or no reply gives false.
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace lumerant::test
