/*
 * Turns a provider's token answers into one result for callers. token() configures the provider,
 * and retries configuration until it succeeds, then hands off to fetchWithRetries. That function
 * asks the provider up to three times, trims each token and stops early on a non-blank token or on
 * cancellation. It pauses between attempts on the injected clock.
 */
#include "service/AppAttestationService.h"

#include <chrono>

#include "service/AppCheckDebugProvider.h"

namespace lumerant {

QString AttestationFailure::description() const
{
    switch (error) {
    case AppAttestationError::configurationMissing:
        return QStringLiteral("App verification is not configured.");
    case AppAttestationError::emptyToken:
        return QStringLiteral("App verification returned an empty token.");
    case AppAttestationError::cancelled:
        return QStringLiteral("The operation was cancelled.");
    case AppAttestationError::providerFailed:
        return message.isEmpty() ? QStringLiteral("App verification failed.") : message;
    }
    // Reached only by a value outside the enumerators, since every case above returns.
    return message;
}

namespace {

QCoro::Task<Result<QString, AttestationFailure>> fetchWithRetries(std::shared_ptr<AttestationProvider> provider, Clock *clock,
                                                                  bool forcingRefresh, CancelToken cancel)
{
    using namespace std::chrono_literals;
    AttestationFailure last{AppAttestationError::emptyToken, {}};
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (cancel.isCancelled())
            co_return AttestationFailure{AppAttestationError::cancelled, {}};
        // The first attempt honours the caller's forcingRefresh; attempts 1 and 2 always bypass
        // the provider's cache, so a cached token that just failed is not handed back again.
        auto token = co_await provider->token(attempt > 0 || forcingRefresh, cancel);
        if (token) {
            const QString trimmed = token.value().trimmed();
            if (!trimmed.isEmpty())
                co_return trimmed;
            last = AttestationFailure{AppAttestationError::emptyToken, {}};
        } else if (token.error().error == AppAttestationError::cancelled) {
            // A cancellation reported by the provider ends the loop at once instead of being
            // retried.
            co_return token.error();
        } else {
            last = token.error();
        }
        // No pause after the third attempt: its failure is the one returned.
        if (attempt == 2)
            break;
        // Pauses are 150 ms after attempt 0 and 300 ms after attempt 1; a false result is treated
        // as cancellation of the sleep.
        const bool paused = co_await clock->sleep(attempt == 0 ? 150ms : 300ms, cancel);
        if (!paused)
            co_return AttestationFailure{AppAttestationError::cancelled, {}};
    }
    co_return last;
}

} // namespace

AppAttestationService::AppAttestationService(std::shared_ptr<AttestationProvider> provider, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_provider(std::move(provider))
    , m_clock(clock)
{
}

bool AppAttestationService::configureIfNeeded()
{
    // A failed configure() is tried again on the next call; once it succeeds it never runs again.
    if (!m_configured && m_provider && m_provider->configure())
        m_configured = true;
    return m_configured;
}

QCoro::Task<Result<QString, AttestationFailure>> AppAttestationService::token(bool forcingRefresh, CancelToken cancel)
{
    if (!configureIfNeeded()) {
        // An already finished task, so the caller awaits the same type whether or not
        // configuration worked.
        return []() -> QCoro::Task<Result<QString, AttestationFailure>> {
            co_return AttestationFailure{AppAttestationError::configurationMissing, {}};
        }();
    }
    return fetchWithRetries(m_provider, &m_clock, forcingRefresh, std::move(cancel));
}

} // namespace lumerant
