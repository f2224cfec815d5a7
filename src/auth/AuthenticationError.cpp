/*
 * Classifies authentication failures three ways: whether one ends the session, a fixed description
 * for logs, and whether another attempt may help. Service rejections are judged by searching the
 * upper-cased service message for known error codes, so a code anywhere in the text counts, in any
 * case.
 */
#include "auth/AuthenticationError.h"

namespace lumerant {

namespace {

// Uses a substring match after upper-casing: "token_expired: detail" matches TOKEN_EXPIRED.
bool containsAny(const QString &message, std::initializer_list<const char *> codes)
{
    const QString upper = message.toUpper();
    return std::any_of(codes.begin(), codes.end(), [&upper](const char *code) { return upper.contains(QLatin1String(code)); });
}

} // namespace

// Only the listed service codes, a link mismatch or a missing refresh token end the session; HTTP
// failures and invalid replies do not.
bool AuthenticationError::requiresReauthentication() const
{
    switch (m_kind) {
    case Kind::serviceRejected:
        return containsAny(m_message, {"INVALID_REFRESH_TOKEN", "TOKEN_EXPIRED", "USER_DISABLED", "USER_NOT_FOUND"});
    case Kind::accountLinkMismatch:
    case Kind::noRefreshToken:
        return true;
    default:
        return false;
    }
}

// The non-authentication kinds return before the second switch, which dereferences m_error; the
// public constructor always sets it for Kind::authentication.
QString AuthenticationFailure::description() const
{
    switch (m_kind) {
    case Kind::network:
        return QStringLiteral("network failure");
    case Kind::decoding:
        return QStringLiteral("reply did not decode");
    case Kind::cancelled:
        return QStringLiteral("cancelled");
    case Kind::authentication:
        break;
    }
    switch (m_error->kind()) {
    case AuthenticationError::Kind::httpFailure:
        return QStringLiteral("HTTP status %1").arg(m_error->status());
    case AuthenticationError::Kind::serviceRejected:
        return QStringLiteral("rejected by the identity service");
    case AuthenticationError::Kind::missingConfiguration:
        return QStringLiteral("sign-in configuration missing");
    case AuthenticationError::Kind::invalidAuthorizationURL:
        return QStringLiteral("authorisation address invalid");
    case AuthenticationError::Kind::cannotStartBrowser:
        return QStringLiteral("browser could not start");
    case AuthenticationError::Kind::invalidOAuthCallback:
        return QStringLiteral("callback invalid");
    case AuthenticationError::Kind::accountLinkMismatch:
        return QStringLiteral("another account");
    case AuthenticationError::Kind::invalidResponse:
        return QStringLiteral("reply invalid");
    case AuthenticationError::Kind::noRefreshToken:
        return QStringLiteral("no refresh session");
    }
    return {};
}

// Worth retrying are time-outs, transport failures, undecodable or invalid replies, HTTP 408, 429
// and 500–599, and service codes for network or internal trouble. For example, 503 retries and 404
// does not, and a cancellation never retries.
bool AuthenticationFailureClassifier::isTransient(const AuthenticationFailure &failure)
{
    switch (failure.kind()) {
    case AuthenticationFailure::Kind::cancelled:
        return false;
    case AuthenticationFailure::Kind::network:
        // Connection and time-outs may pass; a request refused before sending never will.
        return failure.transportKind() == HttpError::Kind::timedOut || failure.transportKind() == HttpError::Kind::transport;
    case AuthenticationFailure::Kind::decoding:
        return true;
    case AuthenticationFailure::Kind::authentication:
        break;
    }
    const AuthenticationError &error = *failure.error();
    switch (error.kind()) {
    case AuthenticationError::Kind::httpFailure:
        return error.status() == 408 || error.status() == 429 || (error.status() >= 500 && error.status() <= 599);
    case AuthenticationError::Kind::serviceRejected:
        return containsAny(error.message(), {"NETWORK_REQUEST_FAILED", "INTERNAL_ERROR", "SERVICE_UNAVAILABLE"});
    case AuthenticationError::Kind::invalidResponse:
        return true;
    default:
        return false;
    }
}

} // namespace lumerant
