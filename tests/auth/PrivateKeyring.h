#pragma once

#include <QProcess>
#include <QString>

namespace lumerant::test {

// A gnome-keyring of its own on a private session bus (dbus-run-session), unlocked with a test
// password, with a private HOME and runtime folder; this process talks to it through
// DBUS_SESSION_BUS_ADDRESS. The bus, and the keyring with it, end when the object goes (the
// session's last command waits for its standard input to close), even when the test crashes.
class PrivateKeyring
{
public:
    PrivateKeyring();
    ~PrivateKeyring();
    PrivateKeyring(const PrivateKeyring &) = delete;
    PrivateKeyring &operator=(const PrivateKeyring &) = delete;

    bool isRunning() const { return !m_busAddress.isEmpty(); }
    QString busAddress() const { return m_busAddress; }
    QString startupLog() const { return m_log; }

    // Locks the login collection as the desktop would; nothing can open it again without the user.
    bool lockLoginCollection();

private:
    QProcess m_session;
    QString m_busAddress;
    QString m_log;
};

} // namespace lumerant::test
