// The ID token of every backend request: the held one while it lasts, else one secure-token
// refresh shared by every caller of the moment.

#include "auth/AuthenticationService.h"

#include <QPointer>

#include "auth/AuthenticationHelpers.h"
#include "auth/SignInMessages.h"
#include "localisation/Localizer.h"
#include "service/LumerantServiceSession.h"

namespace lumerant {

namespace {

// Five minutes: a token whose expiration is nearer than this counts as stale, so a request never
// leaves with a token about to lapse.
constexpr std::chrono::seconds refreshMargin{300};

// Awaits the refresh and pairs its result with the lease it was started under, so each resuming
// caller can tell which generation the result belongs to.
template <typename Outcome, typename Call, typename Lease>
QCoro::Task<Outcome> withLease(Call call, Lease lease)
{
    auto result = co_await std::move(call);
    co_return Outcome{lease, std::move(result)};
}

} // namespace

QCoro::Task<Result<std::optional<QString>, AppError>> AuthenticationService::validIDToken(bool forceRefresh,
                                                                                          std::optional<QString> replacingToken)
{
    // The QPointer turns null if the service is destroyed during an await, so after each await it
    // is checked before members are touched.
    const QPointer<AuthenticationService> self(this);
    // With no ID token held there is nothing to refresh: the result is success with no token, not
    // an error.
    if (!m_idToken)
        co_return std::optional<QString>();
    const QString held = *m_idToken;
    // A forced refresh for a token already replaced is satisfied by the newer one: a caller
    // rejected with token A while another refresh installed B gets B without a second refresh.
    const bool replacedMeanwhile = forceRefresh && replacingToken && *replacingToken != held;
    // For example, expiration 600 s away exceeds the 300 s margin and the held token is returned;
    // 240 s away falls to the refresh below.
    const bool stillFresh = !forceRefresh && m_tokenExpiration
        && *m_tokenExpiration - m_environment.clock->monotonicNow() > refreshMargin;
    if (replacedMeanwhile || stillFresh)
        co_return std::optional<QString>(held);

    // The preferences outlive the service, which may be gone when the refresh ends.
    const Preferences &preferences = m_environment.defaults;
    const auto refreshed = co_await refreshIDToken(forceRefresh);
    if (refreshed)
        co_return refreshed.value();
    const AuthenticationFailure failure = refreshed.error();
    // Failures needing reauthentication sign out, only while the service still exists, and report
    // signInRequired; any other failure becomes a network error with the localized message.
    if (failure.requiresReauthentication()) {
        if (self)
            signOut();
        co_return AppError::signInRequired();
    }
    co_return AppError::network(SignInMessages::signInMessage(failure, Localizer::languageFor(preferences)));
}

QCoro::Task<Result<std::optional<QString>, AuthenticationFailure>> AuthenticationService::refreshIDToken(bool force)
{
    const QPointer<AuthenticationService> self(this);
    // Without configuration or refresh token, a forced refresh fails, while an unforced one
    // returns whatever ID token is held, possibly none.
    if (!m_configuration || !m_refreshTokenValue) {
        if (force)
            co_return AuthenticationFailure(AuthenticationError::of(AuthenticationError::Kind::noRefreshToken));
        co_return std::optional<QString>(m_idToken);
    }
    if (!force && m_tokenExpiration && *m_tokenExpiration - m_environment.clock->monotonicNow() > refreshMargin)
        co_return std::optional<QString>(m_idToken);

    // The first caller creates the lease tagged with the current generation; later callers reuse
    // it until it is claimed, so everyone joining one refresh shares one lease.
    if (!m_refreshCoordinator.activeLease)
        m_refreshCoordinator.activeLease = AuthenticationRefreshCoordinator::Lease{QUuid::createUuid(), m_refreshCoordinator.generation};
    const AuthenticationRefreshCoordinator::Lease lease = *m_refreshCoordinator.activeLease;
    // Copies go into the lambda instead of this, so the started refresh does not depend on the
    // service staying alive.
    const QString refreshToken = *m_refreshTokenValue;
    const QString apiKey = m_configuration->firebaseAPIKey;
    const IdentityServiceClient identity = m_identity;
    // Runs only when no refresh is in flight; a joining caller shares the one that is.
    const auto start = [identity, lease, refreshToken, apiKey](CancelToken cancel) {
        return withLease<RefreshOutcome>(identity.refreshFirebaseSession(refreshToken, apiKey, cancel), lease);
    };
    const std::optional<RefreshOutcome> outcome = co_await m_refreshRequest.run(start);
    if (!self)
        co_return std::optional<QString>();
    // Abandoned: the session ended or changed while the refresh ran.
    if (!outcome)
        co_return std::optional<QString>(m_idToken);

    if (!outcome->result) {
        // A failure from an older generation is ignored and the held token returned. For the
        // current generation, claim's result is not checked, so every such caller reports the
        // failure.
        if (outcome->lease.generation != m_refreshCoordinator.generation)
            co_return std::optional<QString>(m_idToken);
        m_refreshCoordinator.claim(outcome->lease);
        co_return outcome->result.error();
    }
    // Only the first caller to resume applies the refresh; the others see its result.
    if (!m_refreshCoordinator.claim(outcome->lease))
        co_return std::optional<QString>(m_idToken);
    const FirebaseRefreshResponse &response = outcome->result.value();
    // A reply naming another user than the signed-in one is rejected before its tokens are
    // installed.
    if (response.userID && m_user && m_user->id != *response.userID)
        co_return AuthenticationFailure(AuthenticationError::of(AuthenticationError::Kind::accountLinkMismatch));

    // Tokens are installed first, so the backend session, stateChanged observers and the persisted
    // session all see the new ones.
    setTokens(response.idToken, response.refreshToken, response.expiresIn);
    const bool staff = AuthenticationHelpers::hasEmployeeClaims(response.idToken);
    // A refresh can switch staff status on, never off.
    m_isEmployeeAccount = m_isEmployeeAccount || staff;
    m_quotaExempt = m_quotaExempt || staff;
    m_isAccountStatusResolved = staff || m_isAccountStatusResolved;
    if (staff) {
        m_accountType = AccountType::employee;
        m_organizationProfile = staffOrganizationProfile();
        m_creditPolicy = AccountCreditPolicy{AccountCreditMode::unlimited, std::nullopt};
        m_purchaseEligible = false;
        m_availableCreditUnits.reset();
    }
    m_environment.backendSession.update(response.idToken);
    Q_EMIT stateChanged();
    persistCurrentSession(false);
    co_return std::optional<QString>(response.idToken);
}

// Forces a refresh and, on success, goes on to the account status. On failure it signs out with
// the expired message when reauthentication is needed, otherwise it sets the localized message,
// then emits stateChanged.
QCoro::Task<> AuthenticationService::refreshToken()
{
    const QPointer<AuthenticationService> self(this);
    const auto refreshed = co_await refreshIDToken(true);
    if (!self)
        co_return;
    if (refreshed) {
        co_await refreshAccountStatus();
        co_return;
    }
    if (refreshed.error().requiresReauthentication()) {
        signOut();
        m_errorMessage = text("authSessionExpired");
    } else {
        m_errorMessage = SignInMessages::signInMessage(refreshed.error(), textLanguage());
    }
    Q_EMIT stateChanged();
}

} // namespace lumerant
