#pragma once

#include <QString>

#include "base/Json.h"
#include "service/HttpTransport.h"

namespace lumerant {

// The error of sign-in and identity-service work.
class AuthenticationError
{
public:
    enum class Kind {
        httpFailure, // a status outside 2xx without a readable error message
        serviceRejected, // the identity service's error message
        missingConfiguration,
        invalidAuthorizationURL,
        cannotStartBrowser,
        invalidOAuthCallback,
        accountLinkMismatch,
        invalidResponse,
        noRefreshToken,
    };

    static AuthenticationError httpFailure(int status) { return AuthenticationError(Kind::httpFailure, status, {}); }
    static AuthenticationError serviceRejected(QString message) { return AuthenticationError(Kind::serviceRejected, 0, std::move(message)); }
    static AuthenticationError of(Kind kind) { return AuthenticationError(kind, 0, {}); }

    Kind kind() const { return m_kind; }
    int status() const { return m_status; }
    // The service's message exactly as sent (an error code such as "INVALID_REFRESH_TOKEN").
    const QString &message() const { return m_message; }

    // The failure ends the session: the user must sign in again.
    bool requiresReauthentication() const;
    bool operator==(const AuthenticationError &) const = default;

private:
    AuthenticationError(Kind kind, int status, QString message) : m_kind(kind), m_status(status), m_message(std::move(message)) {}

    Kind m_kind;
    int m_status = 0;
    QString m_message;
};

// Anything sign-in work can fail with: its own error, a transport failure, a reply that did not
// decode, or cancellation. It carries no text from outside besides the service's error code, so
// no token or address can reach a log or a message through it.
class AuthenticationFailure
{
public:
    enum class Kind { authentication, network, decoding, cancelled };

    AuthenticationFailure(AuthenticationError error) : m_kind(Kind::authentication), m_error(std::move(error)) {}
    static AuthenticationFailure network(HttpError::Kind kind) { return AuthenticationFailure(Kind::network, kind); }
    static AuthenticationFailure decoding() { return AuthenticationFailure(Kind::decoding, HttpError::Kind::transport); }
    static AuthenticationFailure cancelled() { return AuthenticationFailure(Kind::cancelled, HttpError::Kind::cancelled); }

    Kind kind() const { return m_kind; }
    // Set for Kind::authentication.
    const std::optional<AuthenticationError> &error() const { return m_error; }
    bool is(AuthenticationError::Kind kind) const { return m_error && m_error->kind() == kind; }
    // Kind::network: what the transport reported.
    HttpError::Kind transportKind() const { return m_transport; }
    bool requiresReauthentication() const { return m_error && m_error->requiresReauthentication(); }

    // A fixed description for logs and tests: never a token, address or name.
    QString description() const;

private:
    AuthenticationFailure(Kind kind, HttpError::Kind transport) : m_kind(kind), m_transport(transport) {}

    Kind m_kind;
    std::optional<AuthenticationError> m_error;
    HttpError::Kind m_transport = HttpError::Kind::transport;
};

// The one rule for whether a failure is worth another attempt.
namespace AuthenticationFailureClassifier {
bool isTransient(const AuthenticationFailure &failure);
}

} // namespace lumerant
