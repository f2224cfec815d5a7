#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>
#include <QUrl>

#include "base/Clock.h"
#include "base/SingleFlight.h"
#include "service/AppAttestationService.h"
#include "service/HttpTransport.h"

namespace lumerant {

// The attestation provider of this platform: exchanges a debug secret for a token at the
// identity service's App Check REST endpoint
//     POST <exchange host>/v1/projects/<PROJECT_ID>/apps/<GOOGLE_APP_ID>:exchangeDebugToken
//     X-Goog-Api-Key: <API_KEY>        {"debug_token": <secret>}  →  {"token": …, "ttl": "3600s"}
// The project, app and key come from "GoogleService-Info.plist" among the resources; the secret
// from the environment variable LUMERANT_APP_CHECK_DEBUG_TOKEN. Without either, configure() fails.
// The secret is never compiled in, logged or put into an error text.
//
// Tokens are kept until shortly before they expire; concurrent callers share one exchange, and a
// forced refresh skips the cache. GUI thread only.
class AppCheckDebugProvider final : public AttestationProvider, public std::enable_shared_from_this<AppCheckDebugProvider>
{
public:
    static constexpr qint64 maximumReplyBytes = 1'000'000;
    static inline const char *secretVariable = "LUMERANT_APP_CHECK_DEBUG_TOKEN";

    struct Settings
    {
        // The configuration file; read when configure() runs.
        QString propertyListPath;
        // Reads the debug secret; none when it is not set.
        std::function<std::optional<QString>()> secret;
        QUrl exchangeBaseUrl = QUrl(QStringLiteral("https://firebaseappcheck.googleapis.com"));
    };

    AppCheckDebugProvider(Settings settings, std::shared_ptr<HttpTransport> transport, Clock &clock = Clock::system());

    // ":/lumerant/GoogleService-Info.plist", the environment's secret and a private transport.
    static std::shared_ptr<AppCheckDebugProvider> fromApplicationResources();
    static std::optional<QString> secretFromEnvironment();

    bool configure() override;
    QCoro::Task<Result<QString, AttestationFailure>> token(bool forcingRefresh, CancelToken cancel) override;

    // How long before its expiry a cached token is no longer handed out.
    static constexpr std::chrono::seconds expiryMargin{60};
    // The longest lifetime believed: identity-service tokens live a week at most, and a larger
    // figure must not overflow the clock.
    static constexpr std::chrono::hours maximumLifetime{24 * 7};

private:
    struct Exchanged
    {
        QString token;
        // When the token stops being handed out, on the monotonic clock.
        Clock::TimePoint usableUntil{};
    };
    using ExchangeResult = Result<Exchanged, AttestationFailure>;

    struct Endpoint
    {
        QUrl url;
        QByteArray apiKey;
        QByteArray secret;
    };

    static QCoro::Task<Result<QString, AttestationFailure>> fetch(std::shared_ptr<AppCheckDebugProvider> self,
                                                                 bool forcingRefresh, CancelToken cancel);
    static QCoro::Task<ExchangeResult> exchange(std::shared_ptr<HttpTransport> transport, Endpoint endpoint, Clock *clock,
                                                CancelToken cancel);

    Settings m_settings;
    std::shared_ptr<HttpTransport> m_transport;
    Clock &m_clock;
    std::optional<Endpoint> m_endpoint;
    std::optional<QString> m_cachedToken;
    Clock::TimePoint m_cachedUntil{};
    SingleFlight<ExchangeResult> m_flight;
};

} // namespace lumerant
