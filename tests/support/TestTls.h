#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

namespace lumerant::test {

// The test certificate authority is made per build folder and signs only the fake servers'
// certificate (127.0.0.1 and localhost). It is never added to the default or system
// configuration: code under test gets the trust injected through the configuration below.

QString testCaCertificatePath();
QString testServerCertificatePath();
QString testServerKeyPath();

QList<QSslCertificate> testCaCertificates();

// A client configuration that verifies peers and trusts the test authority and nothing else, not
// even the system's roots.
QSslConfiguration testTlsConfiguration();

} // namespace lumerant::test
