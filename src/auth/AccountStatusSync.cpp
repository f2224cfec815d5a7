// The account's status from the backend: one GET v1/account per session and user at a time,
// applied when consistent, cached per user, retried on a growing schedule.

#include "auth/AuthenticationService.h"

#include <array>

#include <QPointer>

#include "auth/SignInMessages.h"
#include "base/Preferences.h"
#include "localisation/Localizer.h"
#include "service/LumerantServiceSession.h"

namespace lumerant {

namespace {

// This is the one pause in fetchAccountProfile before it repeats a transient failure; whole
// refreshes use the schedule below.
constexpr std::chrono::milliseconds fetchRetryDelay{300};
constexpr std::chrono::seconds accountRequestTimeout{5};
// Delay before each automatic refresh, chosen by attempt and clamped at the last entry: attempts 0
// to 5 wait 3, 10, 30, 60, 120 and 300 seconds, and every later attempt waits 300.
constexpr std::array<int, 6> retryDelaySeconds{3, 10, 30, 60, 120, 300};

using AccountStatusFailure = std::variant<ServiceError, AuthenticationFailure>;

const AuthenticationError *authenticationErrorOf(const AccountStatusFailure &failure)
{
    const auto *authentication = std::get_if<AuthenticationFailure>(&failure);
    return authentication && authentication->error() ? &*authentication->error() : nullptr;
}

// True only for an HTTP failure with exactly this status, so a ServiceError never matches.
bool hasStatus(const AccountStatusFailure &failure, int status)
{
    const AuthenticationError *error = authenticationErrorOf(failure);
    return error && error->kind() == AuthenticationError::Kind::httpFailure && error->status() == status;
}

bool isTransient(const AccountStatusFailure &failure)
{
    const auto *authentication = std::get_if<AuthenticationFailure>(&failure);
    return authentication && AuthenticationFailureClassifier::isTransient(*authentication);
}

// Appends v1/account after making sure the path ends in a slash, so a base path "/api" gives
// "/api/v1/account" and an empty one gives "/v1/account". Only the three named headers are copied,
// each only if the context has it.
HttpRequest accountProfileRequest(QUrl baseURL, const LumerantAuthorizationContext &context)
{
    QString path = baseURL.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    baseURL.setPath(path + QStringLiteral("v1/account"));
    HttpRequest request;
    request.url = baseURL;
    for (const char *name : {"Authorization", "X-Firebase-AppCheck", "X-KOVRA-Client-Version"}) {
        const auto value = context.headers.constFind(QString::fromLatin1(name));
        if (value != context.headers.constEnd())
            request.setHeader(name, value->toUtf8());
    }
    request.setHeader("Accept", "application/json");
    request.idleTimeout = accountRequestTimeout;
    request.totalTimeout = accountRequestTimeout;
    return request;
}

struct FetchAttempt
{
    Result<AccountProfileResponse, AccountStatusFailure> result;
    // The ID token the request carried, to replace when the backend refuses it.
    std::optional<QString> idToken;
};

// Makes exactly one request. When refreshingToken is set it is passed to authorizationContext as
// the token to replace, and a session that has gone reads as cancelled.
QCoro::Task<FetchAttempt> fetchAccountProfileOnce(QPointer<LumerantServiceSession> session, IdentityServiceClient client,
                                                  QUrl baseURL, std::optional<QString> refreshingToken, CancelToken cancel)
{
    if (!session)
        co_return FetchAttempt{AccountStatusFailure(ServiceError::cancelled()), std::nullopt};
    auto context = co_await session->authorizationContext(refreshingToken, cancel);
    if (!context)
        co_return FetchAttempt{AccountStatusFailure(context.error()), std::nullopt};
    const QString idToken = context.value().idToken;
    HttpRequest request = accountProfileRequest(baseURL, context.value());
    const auto reply = co_await client.boundedData(std::move(request), AuthenticationService::maximumAccountStatusBytes, cancel);
    if (!reply)
        co_return FetchAttempt{AccountStatusFailure(reply.error()), idToken};
    const HttpResponse &response = reply.value();
    // The content type is checked before the status, so a non-JSON reply is invalidResponse
    // whatever its status, and a 401 with a non-JSON body is not retried with a fresh token. The
    // lowercase prefix test lets "application/json; charset=utf-8" through.
    const QByteArray contentType = response.header("Content-Type").value_or(QByteArray()).toLower();
    const AuthenticationFailure invalid = AuthenticationError::of(AuthenticationError::Kind::invalidResponse);
    // The client has checked that the reply came over https from the base URL's host.
    if (!contentType.startsWith("application/json"))
        co_return FetchAttempt{AccountStatusFailure(invalid), idToken};
    // Any status outside 200–299 becomes an httpFailure with that status, which hasStatus reads
    // for 401 and 426.
    if (response.status < 200 || response.status > 299)
        co_return FetchAttempt{AccountStatusFailure(AuthenticationFailure(AuthenticationError::httpFailure(response.status))), idToken};
    auto decoded = decodeJson<AccountProfileResponse>(response.body);
    if (!decoded)
        co_return FetchAttempt{AccountStatusFailure(AuthenticationFailure::decoding()), idToken};
    co_return FetchAttempt{std::move(decoded).value(), idToken};
}

} // namespace

// A snapshot that isValid rejects changes nothing. Missing fields are derived from the others: no
// accountType gives employee or standard by the employee flag, no creditPolicy gives unlimited if
// quota-exempt and storekit otherwise, and no purchaseEligible gives true only for a standard
// account.
void AuthenticationService::applyCachedAccountStatus(const CachedAccountStatusSnapshot &snapshot)
{
    if (!snapshot.isValid(m_environment.clock->wallNow()))
        return;
    m_isEmployeeAccount = snapshot.employee;
    m_availableCreditUnits = snapshot.availableCreditUnits;
    m_quotaExempt = snapshot.quotaExempt;
    m_accountType = snapshot.accountType.value_or(snapshot.employee ? AccountType::employee : AccountType::standard);
    m_organizationProfile = snapshot.organization;
    m_creditPolicy = snapshot.creditPolicy.value_or(
        AccountCreditPolicy{snapshot.quotaExempt ? AccountCreditMode::unlimited : AccountCreditMode::storekit, std::nullopt});
    m_purchaseEligible = snapshot.purchaseEligible.value_or(m_accountType == AccountType::standard);
    m_isAccountStatusResolved = true;
    Q_EMIT stateChanged();
}

AuthenticationSessionBinding AuthenticationService::currentBinding() const
{
    return {m_refreshCoordinator.generation, m_user ? m_user->id : QString()};
}

bool AuthenticationService::sessionMatches(const AuthenticationSessionBinding &binding) const
{
    return m_user && currentBinding() == binding;
}

// Makes at most two requests. A 401 on a request that carried a token is retried once, asking for
// that token to be replaced, and the second result stands even if it is another 401. A transient
// failure is retried once after 300 ms. Other failures return at once.
QCoro::Task<AuthenticationService::AccountFetchResult> AuthenticationService::fetchAccountProfile(CancelToken cancel)
{
    const QPointer<LumerantServiceSession> session(&m_environment.backendSession);
    const IdentityServiceClient client = m_identity;
    const QUrl baseURL = m_environment.backendBaseURL;
    Clock *clock = m_environment.clock;

    FetchAttempt attempt = co_await fetchAccountProfileOnce(session, client, baseURL, std::nullopt, cancel);
    if (attempt.result)
        co_return attempt.result;
    // A refused ID token gets one fresh token before the refusal counts.
    if (hasStatus(attempt.result.error(), 401) && attempt.idToken) {
        FetchAttempt renewed = co_await fetchAccountProfileOnce(session, client, baseURL, attempt.idToken, cancel);
        co_return renewed.result;
    }
    if (!isTransient(attempt.result.error()))
        co_return attempt.result;
    const bool waited = co_await clock->sleep(fetchRetryDelay, cancel);
    // A cancelled sleep ends the fetch as cancelled, with no second request.
    if (!waited)
        co_return AccountStatusFailure(ServiceError::cancelled());
    FetchAttempt second = co_await fetchAccountProfileOnce(session, client, baseURL, std::nullopt, cancel);
    co_return second.result;
}

// Returns true only when a consistent status was applied and saved. Callers for one session and
// user share the running request. The caller that finds the lease unchanged claims it and alone
// handles a failure, while any caller whose session still matches applies a success. A retryID
// marks a call from the retry loop.
QCoro::Task<bool> AuthenticationService::refreshAccountStatus(std::optional<QUuid> retryID)
{
    const QPointer<AuthenticationService> self(this);
    // With no token or user there is nothing to fetch, so the status is reset and the views are
    // told.
    if (!m_idToken || !m_user) {
        resetAccountStatus();
        Q_EMIT stateChanged();
        co_return false;
    }
    const AuthenticationSessionBinding binding = currentBinding();
    // A lease for the same generation and user lets this call join a request that may already be
    // running.
    const bool sameSession = m_accountRefreshLease && m_accountRefreshLease->sessionGeneration == binding.generation
        && m_accountRefreshLease->userID == binding.userID;
    if (!sameSession) {
        // A fetch of another session or user gives way.
        m_accountRefreshRequest.abandon();
        // A fresh lease ID lets the later comparison tell whether the lease was replaced during
        // the wait.
        m_accountRefreshLease = AccountRefreshLease{QUuid::createUuid(), binding.generation, binding.userID};
    }
    if (!m_accountRefreshRequest.isRunning()) {
        m_isAccountStatusRefreshing = true;
        Q_EMIT stateChanged();
    }
    const AccountRefreshLease lease = *m_accountRefreshLease;
    const auto start = [self](CancelToken cancel) { return self->fetchAccountProfile(cancel); };
    const std::optional<AccountFetchResult> outcome = co_await m_accountRefreshRequest.run(start);
    if (!self || !outcome)
        co_return false;
    // A joiner that finishes after the claimer finds the lease already reset, and a fetch replaced
    // by another session's finds a different ID.
    const bool claimed = m_accountRefreshLease == lease;
    if (claimed)
        m_accountRefreshLease.reset();

    if (!*outcome) {
        // One caller handles a shared failure; a fetch whose lease went is dropped.
        if (!claimed || !sessionMatches(binding))
            co_return false;
        const AccountStatusFailure failure = outcome->error();
        m_isAccountStatusRefreshing = false;
        m_accountStatusErrorMessage = std::visit([this](const auto &error) { return accountStatusFailureMessage(error); }, failure);
        // 426 means the app must be updated, so no retry is scheduled, and a retry loop that
        // receives it ends.
        if (hasStatus(failure, 426)) {
            m_accountStatusUpdateRequired = true;
            m_isAccountStatusRetrying = false;
            Q_EMIT stateChanged();
            co_return false;
        }
        Q_EMIT stateChanged();
        // A failure inside the retry loop schedules nothing new; the loop moves on to its next
        // delay.
        if (!retryID)
            scheduleAccountStatusRetry(binding);
        co_return false;
    }

    // Each sharing caller whose session is still current applies a success, whether or not it
    // claimed the lease.
    if (!sessionMatches(binding))
        co_return false;
    const AccountProfileResponse &response = outcome->value();
    CachedAccountStatusSnapshot snapshot;
    snapshot.employee = response.employee;
    snapshot.availableCreditUnits = response.availableCreditUnits;
    // A missing quotaExempt is taken from the employee flag.
    snapshot.quotaExempt = response.quotaExempt.value_or(response.employee);
    snapshot.accountType = response.accountType;
    snapshot.purchaseEligible = response.purchaseEligible;
    snapshot.organization = response.organization;
    snapshot.creditPolicy = response.creditPolicy;
    snapshot.verifiedAt = m_environment.clock->wallNow();
    // The snapshot is checked against its own verifiedAt, so age cannot reject it and only the
    // fields' consistency decides.
    if (snapshot.isValid(snapshot.verifiedAt)) {
        applyCachedAccountStatus(snapshot);
        m_isAccountStatusRefreshing = false;
        m_isAccountStatusRetrying = false;
        m_accountStatusErrorMessage.reset();
        m_accountStatusUpdateRequired = false;
        // The new revision makes any retry loop started earlier stop at its next check.
        ++m_accountStatusRefreshRevision;
        m_accountStatusSnapshotStore.save(snapshot, binding.userID);
        Q_EMIT stateChanged();
        co_return true;
    }
    // An inconsistent answer also deletes this user's cached snapshot, so a restart will not show
    // the older status.
    if (const auto key = AccountStatusSnapshotStore::storageKey(binding.userID))
        m_environment.defaults.remove(*key);
    clearAccountFields();
    m_isAccountStatusResolved = false;
    m_isAccountStatusRefreshing = false;
    m_isAccountStatusRetrying = false;
    m_accountStatusErrorMessage = text("accountStatusServiceError");
    m_accountStatusUpdateRequired = false;
    Q_EMIT stateChanged();
    // This schedules a retry even when called from inside the loop. In that case
    // scheduleAccountStatusRetry returns at once because the loop's task exists, and the loop
    // carries on.
    scheduleAccountStatusRetry(binding);
    co_return false;
}

// Only one retry loop runs at a time. Its task ID and its cancel token, a child of the service
// lifetime, identify it and stop it.
void AuthenticationService::scheduleAccountStatusRetry(AuthenticationSessionBinding binding)
{
    if (m_accountStatusRetryTask)
        return;
    const RunningTask task{QUuid::createUuid(), m_lifetime.child()};
    m_accountStatusRetryTask = task;
    m_isAccountStatusRetrying = true;
    Q_EMIT stateChanged();
    runAccountStatusRetry(task.id, m_accountStatusRefreshRevision, std::move(binding), task.cancel);
}

// After each delay the loop checks that its task is still current, that no refresh has succeeded
// since it began and that the session is unchanged. A cancelled sleep, any of those changes, a
// success or a required update ends it.
QCoro::Task<> AuthenticationService::runAccountStatusRetry(QUuid retryID, quint64 startRevision,
                                                           AuthenticationSessionBinding binding, CancelToken cancel)
{
    const QPointer<AuthenticationService> self(this);
    Clock *clock = m_environment.clock;
    for (std::size_t attempt = 0; !cancel.isCancelled(); ++attempt) {
        const auto delay = std::chrono::seconds(retryDelaySeconds[std::min(attempt, retryDelaySeconds.size() - 1)]);
        const bool slept = co_await clock->sleep(delay, cancel);
        if (!slept || !self)
            break;
        const bool stillOurs = m_accountStatusRetryTask && m_accountStatusRetryTask->id == retryID
            && m_accountStatusRefreshRevision == startRevision && sessionMatches(binding);
        if (!stillOurs)
            break;
        const bool applied = co_await refreshAccountStatus(retryID);
        if (!self || applied || m_accountStatusUpdateRequired)
            break;
    }
    if (self)
        endAccountStatusRetry(retryID);
}

void AuthenticationService::endAccountStatusRetry(const QUuid &retryID)
{
    if (!m_accountStatusRetryTask || m_accountStatusRetryTask->id != retryID)
        return;
    m_accountStatusRetryTask.reset();
    m_isAccountStatusRetrying = false;
    Q_EMIT stateChanged();
}

// Cancels and drops the running loop first, so that loop's later endAccountStatusRetry does
// nothing. The refresh has no retryID, so a failure starts a new schedule from 3 seconds.
QCoro::Task<> AuthenticationService::retryAccountStatusSync()
{
    if (m_accountStatusRetryTask) {
        m_accountStatusRetryTask->cancel.cancel();
        m_accountStatusRetryTask.reset();
    }
    m_isAccountStatusRetrying = false;
    m_accountStatusErrorMessage.reset();
    Q_EMIT stateChanged();
    co_await refreshAccountStatus();
}

// Sign-in and app-verification problems get their own text; any other ServiceError gets the
// generic service message.
QString AuthenticationService::accountStatusFailureMessage(const ServiceError &error) const
{
    if (const auto &appError = error.appError()) {
        if (appError->kind() == AppError::Kind::signInRequired)
            return text("accountStatusAuthenticationError");
        if (appError->kind() == AppError::Kind::appVerificationFailed)
            return text("accountStatusAppVerificationError");
    }
    return text("accountStatusServiceError");
}

QString AuthenticationService::accountStatusFailureMessage(const AuthenticationFailure &failure) const
{
    if (failure.kind() == AuthenticationFailure::Kind::network) {
        const bool unreachable = failure.transportKind() == HttpError::Kind::timedOut
            || failure.transportKind() == HttpError::Kind::transport;
        return text(unreachable ? "accountStatusNetworkError" : "accountStatusServiceError");
    }
    if (!failure.error())
        return text("accountStatusServiceError");
    const AuthenticationError &error = *failure.error();
    switch (error.kind()) {
    case AuthenticationError::Kind::httpFailure: {
        const int status = error.status();
        // Statuses worth waiting out read as network trouble: 408, 429 and 500–599. So 503 gives
        // the network message and 404 the service one.
        const bool passing = status == 408 || status == 429 || (status >= 500 && status <= 599);
        return text(passing ? "accountStatusNetworkError" : "accountStatusServiceError");
    }
    case AuthenticationError::Kind::serviceRejected:
        // The backend's rejection message is passed to SignInMessages together with the current
        // text language.
        return SignInMessages::serviceRejectedMessage(error.message(), textLanguage());
    case AuthenticationError::Kind::accountLinkMismatch:
    case AuthenticationError::Kind::noRefreshToken:
        return text("accountStatusAuthenticationError");
    default:
        return text("accountStatusServiceError");
    }
}

} // namespace lumerant
