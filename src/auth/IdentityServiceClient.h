#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include "auth/AuthenticationError.h"
#include "auth/IdentityServiceWire.h"
#include "base/AppInfo.h"
#include "base/CancelToken.h"
#include "service/HttpTransport.h"

namespace lumerant {

// Where the identity service's REST API lives: the accounts methods under <toolkit>/v1/ and the
// secure-token exchange at <secure token>/v1/token. A base may carry a path prefix, as a local
// emulator's does.
struct IdentityServiceEndpoints
{
    QUrl identityToolkitBase;
    QUrl secureTokenBase;

    static IdentityServiceEndpoints fromAppInfo(const AppInfo &info = AppInfo::current());
};

// Every exchange of the sign-in code with the identity service and Google's OAuth endpoints. A
// reply counts only when it came over https from the host that was asked and stayed within its
// cap; failure statuses become AuthenticationError (the service's message when its error body
// reads, else the status). Nothing here retries, logs or keeps state between calls; coroutines
// hold copies of what they need, so the client may go while a call runs.
class IdentityServiceClient
{
public:
    static constexpr qint64 maximumReplyBytes = 1'000'000;

    IdentityServiceClient(std::shared_ptr<HttpTransport> transport, IdentityServiceEndpoints endpoints);

    // The reply of any status, with the body cut one byte past `maximumBytes` whatever its
    // Content-Length says, and the https and same-host checks applied.
    QCoro::Task<Result<HttpResponse, AuthenticationFailure>> boundedData(HttpRequest request, qint64 maximumBytes,
                                                                         CancelToken cancel = {}) const;

    // A 2xx reply decoded as T.
    template <typename T>
    QCoro::Task<Result<T, AuthenticationFailure>> perform(HttpRequest request, CancelToken cancel = {}) const
    {
        const Result<QByteArray, AuthenticationFailure> body = co_await successBody(transport(), std::move(request), cancel);
        if (!body)
            co_return body.error();
        auto decoded = decodeJson<T>(body.value());
        if (!decoded)
            co_return AuthenticationFailure::decoding();
        co_return std::move(decoded).value();
    }

    // <toolkit>/v1/<method>?key=<API key>
    Result<QUrl, AuthenticationError> identityToolkitURL(const QString &method, const QString &apiKey) const;

    QCoro::Task<Result<FirebaseRefreshResponse, AuthenticationFailure>> refreshFirebaseSession(
        QString refreshToken, QString apiKey, CancelToken cancel = {}) const;
    QCoro::Task<Result<FirebaseAccountLookupResponse, AuthenticationFailure>> lookupFirebaseAccount(
        QString idToken, QString apiKey, CancelToken cancel = {}) const;
    // None, without a request, when neither a usable name nor an acceptable photo is left.
    QCoro::Task<Result<std::optional<FirebaseAccountUpdateResponse>, AuthenticationFailure>> updateFirebaseAccountProfile(
        QString idToken, std::optional<QString> displayName, std::optional<QUrl> photoURL, bool returnSecureToken,
        QString apiKey, CancelToken cancel = {}) const;

    const IdentityServiceEndpoints &endpoints() const { return m_endpoints; }
    std::shared_ptr<HttpTransport> transport() const { return m_transport; }

private:
    static QCoro::Task<Result<HttpResponse, AuthenticationFailure>> send(std::shared_ptr<HttpTransport> transport,
                                                                         HttpRequest request, qint64 maximumBytes,
                                                                         CancelToken cancel);
    static QCoro::Task<Result<QByteArray, AuthenticationFailure>> successBody(std::shared_ptr<HttpTransport> transport,
                                                                              HttpRequest request, CancelToken cancel);

    std::shared_ptr<HttpTransport> m_transport;
    IdentityServiceEndpoints m_endpoints;
};

// A JSON request to the identity service, with its time limit.
HttpRequest jsonPostRequest(const QUrl &url, const QByteArray &body, std::chrono::milliseconds timeout);

} // namespace lumerant
