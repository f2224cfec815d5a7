/*
 * Maps each test endpoint to its environment variable, reads an https base URL from it, and builds
 * a TLS configuration with an extra CA file once per process. When LUMERANT_TEST_ENDPOINTS is not
 * defined, both functions return empty and read no environment.
 */
#include "service/TestEndpoints.h"

#include <QSslCertificate>

namespace lumerant::TestEndpoints {

#ifdef LUMERANT_TEST_ENDPOINTS

namespace {

const char *variable(TestEndpoint endpoint)
{
    // Each enumerator has its own case; the return after the switch covers only a value outside
    // the enumeration.
    switch (endpoint) {
    case TestEndpoint::backend:
        return "LUMERANT_TEST_BACKEND_URL";
    case TestEndpoint::identityToolkit:
        return "LUMERANT_TEST_IDENTITY_TOOLKIT_URL";
    case TestEndpoint::secureToken:
        return "LUMERANT_TEST_SECURE_TOKEN_URL";
    case TestEndpoint::googleAccounts:
        return "LUMERANT_TEST_GOOGLE_ACCOUNTS_URL";
    case TestEndpoint::googleToken:
        return "LUMERANT_TEST_GOOGLE_TOKEN_URL";
    case TestEndpoint::googleUserInfo:
        return "LUMERANT_TEST_GOOGLE_USERINFO_URL";
    case TestEndpoint::attestationExchange:
        return "LUMERANT_TEST_ATTESTATION_URL";
    }
    return "";
}

} // namespace

std::optional<QUrl> url(TestEndpoint endpoint)
{
    // An unset variable gives an empty URL, which has no https scheme and is refused below; strict
    // parsing also refuses malformed text.
    const QUrl url(qEnvironmentVariable(variable(endpoint)), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

std::optional<QSslConfiguration> tlsConfiguration()
{
    // The static is computed on the first call only, so later changes to LUMERANT_TEST_CA_FILE go
    // unseen.
    static const std::optional<QSslConfiguration> configuration = []() -> std::optional<QSslConfiguration> {
        const QString path = qEnvironmentVariable("LUMERANT_TEST_CA_FILE");
        if (path.isEmpty())
            return std::nullopt;
        // Certificates go into a copy, so the default configuration keeps its roots unchanged.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // A path with no readable PEM certificates adds nothing, but a configuration is still
        // returned.
        tls.addCaCertificates(QSslCertificate::fromPath(path, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString));
        return tls;
    }();
    return configuration;
}

#else

std::optional<QUrl> url(TestEndpoint)
{
    return std::nullopt;
}

std::optional<QSslConfiguration> tlsConfiguration()
{
    return std::nullopt;
}

#endif

} // namespace lumerant::TestEndpoints
