/*
 * Exchanges a debug secret for an attestation token over HTTPS and caches the token on the
 * monotonic clock. configure() must succeed first: it reads the property list and the secret and
 * builds the endpoint. token() then goes through fetch, which answers from the cache or runs
 * exchange under m_flight so concurrent callers share one request. exchange works only on copies
 * of the transport, endpoint and clock. fetch writes the cache after it resumes, on the provider
 * it kept alive.
 */
#include "service/AppCheckDebugProvider.h"

#include <cmath>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "base/PropertyList.h"
#include "service/NetworkHttpTransport.h"
#include "service/TestEndpoints.h"

namespace lumerant {

namespace {

bool isJsonFromHost(const HttpResponse &response, const QUrl &expected)
{
    // Scheme, host and port must match the configured endpoint, so a reply that ended up elsewhere
    // is refused.
    if (!isSameHttpsOrigin(response.url, expected))
        return false;
    const QByteArray type = response.header("Content-Type").value_or(QByteArray()).toLower();
    // Parameters and case are ignored: "Application/JSON; charset=utf-8" compares as
    // "application/json".
    return type.split(';').first().trimmed() == "application/json";
}

// "3600s", "3599.5s": protobuf's JSON form of a duration.
std::optional<double> durationSeconds(const QString &text)
{
    // Up to 10 integer digits and 9 fraction digits, no sign: "3599.5s" gives 3599.5, while "-5s"
    // or "1h" give nullopt.
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,10}(?:\\.[0-9]{1,9})?)s$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toDouble();
}

AttestationFailure providerFailure(QString message)
{
    return AttestationFailure{AppAttestationError::providerFailed, std::move(message)};
}

} // namespace

AppCheckDebugProvider::AppCheckDebugProvider(Settings settings, std::shared_ptr<HttpTransport> transport, Clock &clock)
    : m_settings(std::move(settings))
    , m_transport(std::move(transport))
    , m_clock(clock)
{
}

std::shared_ptr<AppCheckDebugProvider> AppCheckDebugProvider::fromApplicationResources()
{
    Settings settings;
    settings.propertyListPath = QStringLiteral(":/lumerant/GoogleService-Info.plist");
    settings.secret = &AppCheckDebugProvider::secretFromEnvironment;
    settings.exchangeBaseUrl = TestEndpoints::url(TestEndpoint::attestationExchange).value_or(settings.exchangeBaseUrl);
    return std::make_shared<AppCheckDebugProvider>(std::move(settings), std::make_shared<NetworkHttpTransport>());
}

std::optional<QString> AppCheckDebugProvider::secretFromEnvironment()
{
    const QString secret = qEnvironmentVariable(secretVariable).trimmed();
    if (secret.isEmpty())
        return std::nullopt;
    return secret;
}

bool AppCheckDebugProvider::configure()
{
    // The file is read again on every call, so a retried configure() sees any change to it.
    const std::optional<QVariantMap> info = PropertyList::readDictionaryFile(m_settings.propertyListPath);
    if (!info)
        return false;
    const auto text = [&](const char *key) {
        const QVariant value = info->value(QLatin1String(key));
        // A non-string value counts as missing, just like an absent key.
        return value.typeId() == QMetaType::QString ? value.toString().trimmed() : QString();
    };
    const QString apiKey = text("API_KEY");
    const QString projectId = text("PROJECT_ID");
    const QString appId = text("GOOGLE_APP_ID");
    const std::optional<QString> secret = m_settings.secret ? m_settings.secret() : std::nullopt;
    // All three identifiers and a non-blank secret are required; otherwise no endpoint is set.
    if (apiKey.isEmpty() || projectId.isEmpty() || appId.isEmpty() || !secret || secret->trimmed().isEmpty())
        return false;

    QUrl url = m_settings.exchangeBaseUrl;
    QString path = url.path();
    if (!path.endsWith(u'/'))
        path += u'/';
    path += QStringLiteral("v1/projects/%1/apps/%2:exchangeDebugToken")
                .arg(QString::fromLatin1(QUrl::toPercentEncoding(projectId)), QString::fromLatin1(QUrl::toPercentEncoding(appId, ":")));
    url.setPath(path, QUrl::TolerantMode);
    // Also rejects a test endpoint override that is not https.
    if (!url.isValid() || url.scheme() != QLatin1String("https"))
        return false;
    m_endpoint = Endpoint{url, apiKey.toUtf8(), secret->trimmed().toUtf8()};
    return true;
}

QCoro::Task<Result<QString, AttestationFailure>> AppCheckDebugProvider::token(bool forcingRefresh, CancelToken cancel)
{
    // shared_from_this requires the provider to be owned by a shared_ptr; the copy keeps it alive
    // across the suspensions in fetch.
    return fetch(shared_from_this(), forcingRefresh, std::move(cancel));
}

QCoro::Task<Result<QString, AttestationFailure>> AppCheckDebugProvider::fetch(std::shared_ptr<AppCheckDebugProvider> self,
                                                                             bool forcingRefresh, CancelToken cancel)
{
    if (!self->m_endpoint)
        co_return AttestationFailure{AppAttestationError::configurationMissing, {}};
    // A token with lifetime zero has usableUntil equal to its start time, so it never passes this
    // check.
    if (!forcingRefresh && self->m_cachedToken && self->m_clock.monotonicNow() < self->m_cachedUntil)
        co_return QString(*self->m_cachedToken); // a copy: GCC 12 moves from the member otherwise

    std::shared_ptr<HttpTransport> transport = self->m_transport;
    const Endpoint endpoint = *self->m_endpoint;
    Clock *clock = &self->m_clock;
    // The operation captures copies only, so it does not touch the provider's members while it is
    // suspended.
    const auto operation = [transport, endpoint, clock](CancelToken flightToken) { return exchange(transport, endpoint, clock, flightToken); };
    // nullopt means this caller's own cancel token fired; the shared exchange may still finish for
    // others.
    const std::optional<ExchangeResult> result = co_await self->m_flight.run(operation, cancel);
    if (!result)
        co_return AttestationFailure{AppAttestationError::cancelled, {}};
    if (!*result)
        co_return result->error();

    const Exchanged &exchanged = result->value();
    // Only successful exchanges replace the cache; a failure leaves the previous entry untouched.
    self->m_cachedToken = exchanged.token;
    self->m_cachedUntil = exchanged.usableUntil;
    co_return exchanged.token;
}

QCoro::Task<AppCheckDebugProvider::ExchangeResult> AppCheckDebugProvider::exchange(std::shared_ptr<HttpTransport> transport,
                                                                                  Endpoint endpoint, Clock *clock, CancelToken cancel)
{
    // Taken before sending, so the lifetime counts from the request and network delay only
    // shortens it.
    const Clock::TimePoint started = clock->monotonicNow();
    HttpRequest request;
    request.method = "POST";
    request.url = endpoint.url;
    request.maximumBodyBytes = maximumReplyBytes;
    // An idle stall ends the request after 30 s, and any request ends after 60 s.
    request.idleTimeout = std::chrono::seconds(30);
    request.totalTimeout = std::chrono::seconds(60);
    request.setHeader("Content-Type", "application/json");
    request.setHeader("Accept", "application/json");
    request.setHeader("X-Goog-Api-Key", endpoint.apiKey);
    request.body = QJsonDocument(QJsonObject{{QStringLiteral("debug_token"), QString::fromUtf8(endpoint.secret)}})
                       .toJson(QJsonDocument::Compact);

    const HttpResult sent = co_await transport->send(std::move(request), cancel);
    if (!sent) {
        // Mapped to cancelled so the retry loop in fetchWithRetries stops instead of trying again.
        if (sent.error().kind == HttpError::Kind::cancelled)
            co_return AttestationFailure{AppAttestationError::cancelled, {}};
        co_return providerFailure(sent.error().description());
    }
    const HttpResponse &response = sent.value();
    // Checked before the status, so even an error status from a foreign origin or of another type
    // is reported as an unexpected answer.
    if (!isJsonFromHost(response, endpoint.url))
        co_return providerFailure(QStringLiteral("The verification service sent an unexpected answer."));
    if (response.status < 200 || response.status > 299)
        co_return providerFailure(QStringLiteral("The verification service refused the request (HTTP %1).").arg(response.status));

    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    const QJsonObject object = document.object();
    const QJsonValue token = object.value(QStringLiteral("token"));
    const QJsonValue ttl = object.value(QStringLiteral("ttl"));
    // document.object() yields an empty object for a non-object document, so reading first and
    // checking here is harmless.
    if (!document.isObject() || !token.isString())
        co_return providerFailure(QStringLiteral("The verification service sent an unexpected answer."));
    // A token without a readable lifetime is used once and not kept.
    const std::optional<double> seconds = ttl.isString() ? durationSeconds(ttl.toString()) : std::nullopt;
    // Example: "3600s" is below the one-week cap, so the lifetime is 3600 s and the usable time is
    // 3540 s after the margin. A missing ttl gives 0.
    const Clock::Duration lifetime = std::min(secondsToDuration(seconds.value_or(0)), Clock::Duration(maximumLifetime));
    // Clamped at zero: a "30s" lifetime minus the 60 s margin would be negative and becomes 0, so
    // the token is used once.
    const Clock::Duration usable = std::max(lifetime - Clock::Duration(expiryMargin), Clock::Duration::zero());
    co_return Exchanged{token.toString(), started + usable};
}

} // namespace lumerant
