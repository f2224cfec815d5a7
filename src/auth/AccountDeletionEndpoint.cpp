/*
 * Builds the DELETE request for the account and turns its reply into success or one error kind.
 * deleteAccount sends request() through the given transport and passes the status and body to
 * classify(); a transport failure is mapped to an error directly. request() and classify() keep no
 * state and can be called on their own.
 */
#include "auth/AccountDeletionEndpoint.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "auth/SignInBrowser.h"
#include "service/LumerantServiceSession.h"

namespace lumerant {

namespace {

std::optional<QString> errorCode(const QByteArray &data)
{
    // A parse failure, a missing object or a non-string code all yield an empty optional, because
    // each step of the QJsonValue chain returns an undefined value on a mismatch.
    const QJsonValue code = QJsonDocument::fromJson(data).object().value(QStringLiteral("error")).toObject().value(QStringLiteral("code"));
    return code.isString() ? std::optional(code.toString()) : std::nullopt;
}

} // namespace

HttpRequest AccountDeletionEndpoint::request(const QUrl &baseURL, const QMap<QString, QString> &authorizationHeaders,
                                             const std::optional<AppleDeletionAuthorization> &appleAuthorization)
{
    HttpRequest request;
    request.method = "DELETE";
    request.url = SignInEndpoints::resolved(baseURL, QStringLiteral("/v1/account"));
    request.idleTimeout = std::chrono::seconds(30);
    request.headersTimeout = request.idleTimeout; // the backend deletes before it answers
    request.totalTimeout = std::chrono::seconds(30);
    request.maximumBodyBytes = maximumReplyBytes;
    // Only these three headers are copied from the authorization map. Any other entry is dropped,
    // and a missing one is simply not sent.
    for (const char *name : {"Authorization", "X-Firebase-AppCheck", "X-KOVRA-Client-Version"}) {
        const auto found = authorizationHeaders.constFind(QString::fromLatin1(name));
        if (found != authorizationHeaders.constEnd())
            request.setHeader(name, found->toUtf8());
    }
    request.setHeader("Accept", "application/json");
    request.setHeader("Cache-Control", "no-cache");
    // Without an Apple authorization the request carries no body and no Content-Type.
    if (appleAuthorization) {
        request.setHeader("Content-Type", "application/json");
        request.body = QJsonDocument(QJsonObject{{QStringLiteral("apple_authorization_code"), appleAuthorization->authorizationCode},
                                                 {QStringLiteral("apple_nonce"), appleAuthorization->nonce}})
                           .toJson(QJsonDocument::Compact);
    }
    return request;
}

Result<void, AccountDeletionAPIError> AccountDeletionEndpoint::classify(int statusCode, const QByteArray &data)
{
    using enum AccountDeletionAPIError;
    // These statuses count as deleted whatever the body says.
    if (statusCode == 200 || statusCode == 202 || statusCode == 204)
        return {};
    // The transport follows no redirect of a DELETE; whatever a redirect's body says, it is no answer.
    if (statusCode >= 300 && statusCode <= 399)
        return serviceUnavailable;
    const std::optional<QString> code = errorCode(data);
    const auto is = [&code](std::initializer_list<const char *> names) {
        return code && std::any_of(names.begin(), names.end(), [&](const char *name) { return *code == QLatin1String(name); });
    };
    // This code means success at any status, so a 404 carrying it is treated as deleted.
    if (is({"account_deleted"}))
        return {};
    if (is({"authentication_expired", "authentication_revoked", "authentication_required"}))
        return sessionExpired;
    // Order matters: the session codes are tested first, so a 409 with authentication_expired is a
    // session error. Any other 409 counts as rejected.
    if (statusCode == 409)
        return is({"apple_reauthorization_required", "apple_identity_mismatch"}) ? appleReauthorizationRequired : rejected;
    if (is({"account_identity_unavailable"}))
        return rejected;
    // A 401 with no readable code is a session error; a 401 with an unknown code falls through to
    // a service error.
    if (statusCode == 401 && !code)
        return sessionExpired;
    return serviceUnavailable;
}

QCoro::Task<Result<void, AccountDeletionAPIError>> AccountDeletionEndpoint::deleteAccount(
    std::shared_ptr<HttpTransport> transport, QUrl baseURL, LumerantAuthorizationContext authorizationContext,
    std::optional<AppleDeletionAuthorization> appleAuthorization, CancelToken cancel)
{
    const HttpResult reply = co_await transport->send(request(baseURL, authorizationContext.headers, appleAuthorization), cancel);
    if (reply)
        co_return classify(reply.value().status, reply.value().body);
    // Size and redirect failures mean a reply came but could not be used. Every other transport
    // failure reads as no network.
    switch (reply.error().kind) {
    // The backend answered, but not in a way that can confirm anything.
    case HttpError::Kind::bodyTooLarge:
    case HttpError::Kind::redirectRefused:
        co_return AccountDeletionAPIError::serviceUnavailable;
    default:
        co_return AccountDeletionAPIError::networkUnavailable;
    }
}

} // namespace lumerant
