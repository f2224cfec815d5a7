/*
 * Returns the paths of the test authority's certificate, the server certificate and the key, fixed
 * at build time as compile definitions. From that authority it builds a client configuration that
 * checks every peer.
 */
#include "support/TestTls.h"

#include <QSsl>
#include <QSslSocket>

namespace lumerant::test {

QString testCaCertificatePath()
{
    return QStringLiteral(LUMERANT_TEST_CA_CERTIFICATE);
}

QString testServerCertificatePath()
{
    return QStringLiteral(LUMERANT_TEST_SERVER_CERTIFICATE);
}

QString testServerKeyPath()
{
    return QStringLiteral(LUMERANT_TEST_SERVER_KEY);
}

QList<QSslCertificate> testCaCertificates()
{
    // Reads PEM certificates from the path; a path with none gives an empty list, and then no peer
    // can verify.
    return QSslCertificate::fromPath(testCaCertificatePath(), QSsl::Pem);
}

QSslConfiguration testTlsConfiguration()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Replacing the list also stops Qt from loading system roots on demand.
    configuration.setCaCertificates(testCaCertificates());
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return configuration;
}

} // namespace lumerant::test
