#pragma once

#include <optional>

#include <QSslConfiguration>
#include <QUrl>

namespace lumerant {

// The services a test-endpoints build (CMake option LUMERANT_TEST_ENDPOINTS) lets the environment
// replace, so that the built executable can be run against local stand-ins.
enum class TestEndpoint {
    backend,
    identityToolkit,
    secureToken,
    googleAccounts,
    googleToken,
    googleUserInfo,
    attestationExchange,
};

namespace TestEndpoints {

// The endpoint's base from its environment variable when that holds an https URL with a host.
// Only a test-endpoints build reads the environment; any other build answers empty, always.
std::optional<QUrl> url(TestEndpoint endpoint);
// The application's own TLS configuration with the extra authority of LUMERANT_TEST_CA_FILE added
// to the usual roots; empty when the variable is unset, and in any other build. The default
// configuration is left alone.
std::optional<QSslConfiguration> tlsConfiguration();

} // namespace TestEndpoints

} // namespace lumerant
