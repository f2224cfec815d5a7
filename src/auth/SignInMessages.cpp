#include "auth/SignInMessages.h"

#include <QStringList>

#include "localisation/Localizer.h"

namespace lumerant {

namespace {

struct CodeGroup
{
    QStringList codes;
    const char *key;
};

QString text(const char *key)
{
    return Localizer::currentText(QString::fromLatin1(key));
}

} // namespace

QString SignInMessages::serviceRejectedMessage(const QString &message)
{
    static const QList<CodeGroup> groups{
        {{"NEED_CONFIRMATION", "ACCOUNT_EXISTS_WITH_DIFFERENT_CREDENTIAL", "FEDERATED_USER_ID_ALREADY_LINKED", "EMAIL_EXISTS"},
         "accountLinkRequired"},
        {{"OPERATION_NOT_ALLOWED", "CONFIGURATION_NOT_FOUND", "PROJECT_NOT_FOUND"}, "authProviderNotConfigured"},
        {{"USER_DISABLED"}, "authAccountDisabled"},
        {{"TOO_MANY_ATTEMPTS", "QUOTA_EXCEEDED"}, "authTooManyAttempts"},
        {{"INVALID_REFRESH_TOKEN", "TOKEN_EXPIRED", "CREDENTIAL_TOO_OLD_LOGIN_AGAIN"}, "authSessionExpired"},
        {{"NETWORK_REQUEST_FAILED"}, "authNetworkUnavailable"},
        {{"INTERNAL_ERROR", "SERVICE_UNAVAILABLE"}, "authServiceUnavailable"},
        {{"INVALID_IDP_RESPONSE", "INVALID_ID_TOKEN", "INVALID_CREDENTIAL", "MISSING_OR_INVALID_NONCE", "INVALID_PROVIDER_ID"},
         "authCallbackInvalid"},
    };
    const QString upper = message.toUpper();
    for (const CodeGroup &group : groups) {
        for (const QString &code : group.codes) {
            if (upper.contains(code))
                return text(group.key);
        }
    }
    return text("authSignInRejected");
}

QString SignInMessages::signInMessage(const AuthenticationFailure &failure)
{
    using Kind = AuthenticationError::Kind;
    switch (failure.kind()) {
    case AuthenticationFailure::Kind::cancelled:
        return {};
    case AuthenticationFailure::Kind::decoding:
        return text("authResponseInvalid");
    case AuthenticationFailure::Kind::network:
        return text("authNetworkUnavailable");
    case AuthenticationFailure::Kind::authentication:
        break;
    }
    const AuthenticationError &error = *failure.error();
    switch (error.kind()) {
    case Kind::httpFailure:
        if (error.status() == 429)
            return text("authTooManyAttempts");
        if (error.status() == 408)
            return text("authNetworkUnavailable");
        if (error.status() >= 500 && error.status() <= 599)
            return text("authServiceUnavailable");
        return text("authSignInRejected");
    case Kind::serviceRejected:
        return serviceRejectedMessage(error.message());
    case Kind::missingConfiguration:
        return text("authConfigurationMissing");
    case Kind::invalidAuthorizationURL:
        return text("authAddressInvalid");
    case Kind::cannotStartBrowser:
        return text("authBrowserUnavailable");
    case Kind::invalidOAuthCallback:
        return text("authCallbackInvalid");
    case Kind::accountLinkMismatch:
        return text("authAccountLinkMismatch");
    case Kind::invalidResponse:
        return text("authResponseInvalid");
    case Kind::noRefreshToken:
        return text("authSessionExpired");
    }
    return text("authUnexpectedFailure");
}

} // namespace lumerant
