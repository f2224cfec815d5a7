#pragma once

#include <memory>

#include <QString>
#include <QUrl>

namespace lumerant::test {

// The identity service's Auth emulator (npm package firebase-tools, installed by
// scripts/install-identity-emulator.sh) on 127.0.0.1, behind a TLS front that forwards every
// request to it: code under test reaches it over https with the test certificate authority
// (testTlsConfiguration()), exactly as it reaches the real service, under bases with a path
// prefix. The emulator runs a demo project, so it never reaches out; everything the CLI would
// fetch (its message of the day, cloud metadata) is switched off or pointed at a closed local port.
//
//     IdentityEmulator emulator;
//     ASSERT_TRUE(emulator.start()) << emulator.log().toStdString();
//     IdentityServiceEndpoints endpoints{emulator.identityToolkitBase(), emulator.secureTokenBase()};
class IdentityEmulator
{
public:
    static inline const QString projectID = QStringLiteral("demo-lumerant");

    IdentityEmulator();
    ~IdentityEmulator();
    IdentityEmulator(const IdentityEmulator &) = delete;
    IdentityEmulator &operator=(const IdentityEmulator &) = delete;

    // Starts the emulator and its front; waits (in real time, it is another process) until the
    // emulator reports ready. False when it is not installed or does not come up.
    bool start();
    void stop();

    // "https://127.0.0.1:<front>/identitytoolkit.googleapis.com" and ".../securetoken.googleapis.com"
    QUrl identityToolkitBase() const;
    QUrl secureTokenBase() const;
    // The front's root, for the emulator's own REST API ("emulator/v1/projects/<id>/...").
    QUrl frontBase() const;

    // What the emulator printed, for a failure message.
    QString log() const;
    // Where the test build expects the CLI.
    static QString executablePath();

private:
    class Private;
    std::unique_ptr<Private> m_d;
};

} // namespace lumerant::test
