/*
 * Builds and sends the identity service requests: URL assembly, timeouts and one shared send path.
 * Every call goes through send, which caps the body, maps transport errors and rejects a reply
 * whose final URL left the origin that was asked. successBody adds the 2xx check and the decoding
 * of the error body; perform decodes what remains. The token refresh posts a form to the
 * secure-token base, while lookup and update post JSON to identityToolkitURL with a short limit.
 */
#include "auth/IdentityServiceClient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include "auth/AuthenticationHelpers.h"
#include "auth/AuthenticationProfileMerger.h"
#include "service/TestEndpoints.h"

namespace lumerant {

namespace {

// Refresh waits up to 60 s and the account calls up to 4 s; each value serves as both idle and
// total timeout.
constexpr std::chrono::seconds refreshTimeout{60};
constexpr std::chrono::seconds accountTimeout{4};

// The identity service's error body; only its message is kept.
struct FirebaseErrorEnvelope
{
    // Decoded strictly through required, so an error body without error.message fails and
    // successBody falls back to the bare status.
    struct Body
    {
        QString message;
        static Body readJson(JsonReader &reader) { return {reader.required<QString>("message")}; }
        void writeJson(JsonWriter &writer) const { writer.required("message", message); }
    };
    Body error;

    static FirebaseErrorEnvelope readJson(JsonReader &reader) { return {reader.required<Body>("error")}; }
    void writeJson(JsonWriter &writer) const { writer.required("error", error); }
};

// Drops every trailing slash of the base path before appending: base path "/emu/" plus "/v1/token"
// becomes "/emu/v1/token", not "/emu//v1/token".
QUrl withPath(QUrl base, const QString &path)
{
    QString prefix = base.path();
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    base.setPath(prefix + path);
    return base;
}

// Cancellation stays a cancellation; an oversized body or a refused redirect counts as an invalid
// response rather than network trouble; every other kind becomes a network failure carrying its
// kind.
AuthenticationFailure transportFailure(const HttpError &error)
{
    switch (error.kind) {
    case HttpError::Kind::cancelled:
        return AuthenticationFailure::cancelled();
    case HttpError::Kind::bodyTooLarge:
    case HttpError::Kind::redirectRefused:
        return AuthenticationError::of(AuthenticationError::Kind::invalidResponse);
    default:
        return AuthenticationFailure::network(error.kind);
    }
}

} // namespace

IdentityServiceEndpoints IdentityServiceEndpoints::fromAppInfo(const AppInfo &info)
{
    // A test endpoint override wins, then the AppInfo setting, then the public default host.
    const auto base = [&info](TestEndpoint test, const QString &key, const char *fallback) {
        return TestEndpoints::url(test).value_or(QUrl(info.string(key).value_or(QString::fromLatin1(fallback))));
    };
    return {base(TestEndpoint::identityToolkit, AppInfo::identityToolkitBaseUrlKey, "https://identitytoolkit.googleapis.com"),
            base(TestEndpoint::secureToken, AppInfo::secureTokenBaseUrlKey, "https://securetoken.googleapis.com")};
}

HttpRequest jsonPostRequest(const QUrl &url, const QByteArray &body, std::chrono::milliseconds timeout)
{
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.body = body;
    request.setHeader("Content-Type", "application/json");
    // Idle and total limits are equal, so a request ends at the limit even while data keeps
    // trickling in.
    request.idleTimeout = timeout;
    request.totalTimeout = timeout;
    return request;
}

IdentityServiceClient::IdentityServiceClient(std::shared_ptr<HttpTransport> transport, IdentityServiceEndpoints endpoints)
    : m_transport(std::move(transport))
    , m_endpoints(std::move(endpoints))
{
}

// Unlike perform, this applies no status check: a 4xx or 5xx reply comes back as success.
QCoro::Task<Result<HttpResponse, AuthenticationFailure>> IdentityServiceClient::boundedData(HttpRequest request, qint64 maximumBytes,
                                                                                            CancelToken cancel) const
{
    return send(m_transport, std::move(request), maximumBytes, std::move(cancel));
}

QCoro::Task<Result<HttpResponse, AuthenticationFailure>> IdentityServiceClient::send(std::shared_ptr<HttpTransport> transport,
                                                                                     HttpRequest request, qint64 maximumBytes,
                                                                                     CancelToken cancel)
{
    // The asked URL is saved before the request is moved into the transport, because the origin
    // check after the reply needs it.
    const QUrl asked = request.url;
    request.maximumBodyBytes = maximumBytes;
    HttpResult result = co_await transport->send(std::move(request), std::move(cancel));
    if (!result)
        co_return transportFailure(result.error());
    const HttpResponse &response = result.value();
    // The transport follows only redirects to the same https host and port; this holds for any transport.
    if (!isSameHttpsOrigin(response.url, asked))
        co_return AuthenticationFailure(AuthenticationError::of(AuthenticationError::Kind::invalidResponse));
    co_return std::move(result).value();
}

QCoro::Task<Result<QByteArray, AuthenticationFailure>> IdentityServiceClient::successBody(std::shared_ptr<HttpTransport> transport,
                                                                                          HttpRequest request, CancelToken cancel)
{
    const Result<HttpResponse, AuthenticationFailure> reply = co_await send(std::move(transport), std::move(request),
                                                                            maximumReplyBytes, std::move(cancel));
    if (!reply)
        co_return reply.error();
    const HttpResponse &response = reply.value();
    // Any status outside 200–299 fails: a 400 whose body is {"error":{"message":"X"}} gives
    // serviceRejected("X"), while a 503 with an HTML body gives httpFailure(503).
    if (response.status < 200 || response.status > 299) {
        const auto envelope = decodeJson<FirebaseErrorEnvelope>(response.body);
        if (envelope)
            co_return AuthenticationFailure(AuthenticationError::serviceRejected(envelope.value().error.message));
        co_return AuthenticationFailure(AuthenticationError::httpFailure(response.status));
    }
    co_return response.body;
}

Result<QUrl, AuthenticationError> IdentityServiceClient::identityToolkitURL(const QString &method, const QString &apiKey) const
{
    QUrl url = withPath(m_endpoints.identityToolkitBase, QStringLiteral("/v1/") + method);
    QUrlQuery query;
    // The API key is percent-encoded before it becomes the key query item.
    query.addQueryItem(QStringLiteral("key"), QString::fromLatin1(QUrl::toPercentEncoding(apiKey)));
    url.setQuery(query);
    // A base without a host, such as an empty or relative configured value, gives
    // invalidAuthorizationURL and no request is sent.
    if (!url.isValid() || url.host().isEmpty())
        return AuthenticationError::of(AuthenticationError::Kind::invalidAuthorizationURL);
    return url;
}

QCoro::Task<Result<FirebaseRefreshResponse, AuthenticationFailure>> IdentityServiceClient::refreshFirebaseSession(
    QString refreshToken, QString apiKey, CancelToken cancel) const
{
    QUrl url = withPath(m_endpoints.secureTokenBase, QStringLiteral("/v1/token"));
    url.setQuery(QStringLiteral("key=") + apiKey);
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.setHeader("Content-Type", "application/x-www-form-urlencoded");
    // The refresh exchange is form-encoded, not JSON, with grant_type refresh_token and the token
    // itself.
    request.body = AuthenticationHelpers::formString({{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                                                      {QStringLiteral("refresh_token"), refreshToken}})
                       .toUtf8();
    request.idleTimeout = refreshTimeout;
    request.totalTimeout = refreshTimeout;
    // The request and token are moved into perform's task, so the returned coroutine holds
    // everything it needs.
    return perform<FirebaseRefreshResponse>(std::move(request), std::move(cancel));
}

QCoro::Task<Result<FirebaseAccountLookupResponse, AuthenticationFailure>> IdentityServiceClient::lookupFirebaseAccount(
    QString idToken, QString apiKey, CancelToken cancel) const
{
    // An unusable URL fails before any request is made.
    const auto url = identityToolkitURL(QStringLiteral("accounts:lookup"), apiKey);
    if (!url)
        co_return AuthenticationFailure(url.error());
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("idToken"), idToken}}).toJson(QJsonDocument::Compact);
    HttpRequest request = jsonPostRequest(url.value(), body, accountTimeout);
    auto result = co_await perform<FirebaseAccountLookupResponse>(std::move(request), std::move(cancel));
    co_return result;
}

QCoro::Task<Result<std::optional<FirebaseAccountUpdateResponse>, AuthenticationFailure>> IdentityServiceClient::updateFirebaseAccountProfile(
    QString idToken, std::optional<QString> displayName, std::optional<QUrl> photoURL, bool returnSecureToken, QString apiKey,
    CancelToken cancel) const
{
    // Name and photo are filtered first; when neither survives, the call returns none without
    // contacting the service.
    const std::optional<QString> name = AuthenticationHelpers::safeProfileDisplayName(displayName);
    // The photo goes through safeGooglePhotoURL as text, and only a URL it accepts comes back.
    const std::optional<QUrl> photo = safeGooglePhotoURL(photoURL ? std::optional(photoURL->toString()) : std::nullopt);
    if (!name && !photo)
        co_return std::optional<FirebaseAccountUpdateResponse>();

    // Only surviving fields are added, so a rejected name leaves displayName out of the body
    // rather than sending it empty.
    QJsonObject object{{QStringLiteral("idToken"), idToken}, {QStringLiteral("returnSecureToken"), returnSecureToken}};
    if (name)
        object.insert(QStringLiteral("displayName"), *name);
    if (photo)
        object.insert(QStringLiteral("photoUrl"), photo->toString());
    const auto url = identityToolkitURL(QStringLiteral("accounts:update"), apiKey);
    if (!url)
        co_return AuthenticationFailure(url.error());
    const QByteArray body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    HttpRequest request = jsonPostRequest(url.value(), body, accountTimeout);
    auto result = co_await perform<FirebaseAccountUpdateResponse>(std::move(request), std::move(cancel));
    if (!result)
        co_return result.error();
    // A reply is wrapped in an optional so callers can tell it from the none returned when no
    // request was sent.
    co_return std::optional(std::move(result).value());
}

} // namespace lumerant
