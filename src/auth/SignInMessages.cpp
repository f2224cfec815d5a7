/*
 * Turns a sign-in failure into localized text for the user by looking up a table key with
 * Localizer::tableText in the requested language. signInMessage first sorts on the failure's kind:
 * cancellation gives an empty string, decoding and network failures get fixed keys, and only
 * authentication failures go on to the error's own kind. Service rejections are passed to
 * serviceRejectedMessage, which reads the service's error code out of the message text. Anything
 * unmatched falls back to a generic rejection or unexpected-failure key.
 */
#include "auth/SignInMessages.h"

#include <QStringList>

#include "localisation/Localizer.h"

namespace lumerant {

namespace {

// Pairs the service error codes with the table key they all share.
struct CodeGroup
{
    QStringList codes;
    const char *key;
};

} // namespace

QString SignInMessages::serviceRejectedMessage(const QString &message, AppLanguage language)
{
    // Groups are checked in order and the first code found wins, so a message containing both
    // "EMAIL_EXISTS" and "TOO_MANY_ATTEMPTS" gets accountLinkRequired.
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
    // Uppercasing makes the match case-blind, and contains() accepts the code anywhere in the
    // text: "invalid_idp_response : detail" matches INVALID_IDP_RESPONSE and gives
    // authCallbackInvalid, and "ID_TOKEN_EXPIRED" matches TOKEN_EXPIRED.
    const QString upper = message.toUpper();
    for (const CodeGroup &group : groups) {
        for (const QString &code : group.codes) {
            if (upper.contains(code))
                return Localizer::tableText(QString::fromLatin1(group.key), language);
        }
    }
    // An empty message or one with no known code gets the generic rejection.
    return Localizer::tableText(QString::fromLatin1("authSignInRejected"), language);
}

QString SignInMessages::signInMessage(const AuthenticationFailure &failure, AppLanguage language)
{
    using Kind = AuthenticationError::Kind;
    switch (failure.kind()) {
    case AuthenticationFailure::Kind::cancelled:
        // An empty string means the caller shows nothing.
        return {};
    case AuthenticationFailure::Kind::decoding:
        return Localizer::tableText(QString::fromLatin1("authResponseInvalid"), language);
    case AuthenticationFailure::Kind::network:
        return Localizer::tableText(QString::fromLatin1("authNetworkUnavailable"), language);
    case AuthenticationFailure::Kind::authentication:
        break;
    }
    // Reached only for authentication failures, which must carry an error, because it is
    // dereferenced without a check.
    const AuthenticationError &error = *failure.error();
    switch (error.kind()) {
    case Kind::httpFailure:
        // Status codes map in this order: 429 to too many attempts, 408 to network, 500–599 to
        // service unavailable, and anything else, such as 404, to a plain rejection.
        if (error.status() == 429)
            return Localizer::tableText(QString::fromLatin1("authTooManyAttempts"), language);
        if (error.status() == 408)
            return Localizer::tableText(QString::fromLatin1("authNetworkUnavailable"), language);
        if (error.status() >= 500 && error.status() <= 599)
            return Localizer::tableText(QString::fromLatin1("authServiceUnavailable"), language);
        return Localizer::tableText(QString::fromLatin1("authSignInRejected"), language);
    case Kind::serviceRejected:
        return serviceRejectedMessage(error.message(), language);
    case Kind::missingConfiguration:
        return Localizer::tableText(QString::fromLatin1("authConfigurationMissing"), language);
    case Kind::invalidAuthorizationURL:
        return Localizer::tableText(QString::fromLatin1("authAddressInvalid"), language);
    case Kind::cannotStartBrowser:
        return Localizer::tableText(QString::fromLatin1("authBrowserUnavailable"), language);
    case Kind::invalidOAuthCallback:
        return Localizer::tableText(QString::fromLatin1("authCallbackInvalid"), language);
    case Kind::accountLinkMismatch:
        return Localizer::tableText(QString::fromLatin1("authAccountLinkMismatch"), language);
    case Kind::invalidResponse:
        return Localizer::tableText(QString::fromLatin1("authResponseInvalid"), language);
    case Kind::noRefreshToken:
        return Localizer::tableText(QString::fromLatin1("authSessionExpired"), language);
    }
    // Reached when the error's kind is none of the cases listed above.
    return Localizer::tableText(QString::fromLatin1("authUnexpectedFailure"), language);
}

} // namespace lumerant
