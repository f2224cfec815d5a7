/*
 * Implements AuthenticationAccess by forwarding each read and command to AuthenticationService,
 * with two adaptations. startAppleSignIn fixes the Apple flow's purpose to sign-in, and
 * refreshAccountStatus drops whatever the service's refresh yields. The only state is the service
 * reference, so the service must outlive this object.
 */
#include "views/account/AuthenticationServiceAccess.h"

#include "auth/AuthenticationService.h"

namespace lumerant {

AuthenticationServiceAccess::AuthenticationServiceAccess(AuthenticationService &service, QObject *parent)
    : AuthenticationAccess(parent)
    , m_service(service)
{
    // A direct signal-to-signal connection, so each service change reaches the sheet and the
    // credits page as AuthenticationAccess::stateChanged.
    connect(&m_service, &AuthenticationService::stateChanged, this, &AuthenticationAccess::stateChanged);
}

bool AuthenticationServiceAccess::isSignedIn() const { return m_service.isSignedIn(); }
std::optional<AuthenticatedUser> AuthenticationServiceAccess::user() const { return m_service.user(); }
bool AuthenticationServiceAccess::isWorking() const { return m_service.isWorking(); }
bool AuthenticationServiceAccess::isDeletingAccount() const { return m_service.isDeletingAccount(); }
std::optional<QString> AuthenticationServiceAccess::errorMessage() const { return m_service.errorMessage(); }
void AuthenticationServiceAccess::clearErrorMessage() { m_service.clearErrorMessage(); }

QString AuthenticationServiceAccess::displayName() const { return m_service.displayName(); }
QString AuthenticationServiceAccess::providerNames() const { return m_service.providerNames(); }
bool AuthenticationServiceAccess::hasGoogleProvider() const { return m_service.hasGoogleProvider(); }
bool AuthenticationServiceAccess::hasAppleProvider() const { return m_service.hasAppleProvider(); }
std::optional<QString> AuthenticationServiceAccess::organizationDisplayName() const { return m_service.organizationDisplayName(); }
AccountVerificationStatus AuthenticationServiceAccess::accountVerificationStatus() const
{
    return m_service.accountVerificationStatus();
}

bool AuthenticationServiceAccess::isAccountStatusResolved() const { return m_service.isAccountStatusResolved(); }
bool AuthenticationServiceAccess::isAccountStatusRefreshing() const { return m_service.isAccountStatusRefreshing(); }
bool AuthenticationServiceAccess::isAccountStatusRetrying() const { return m_service.isAccountStatusRetrying(); }
std::optional<QString> AuthenticationServiceAccess::accountStatusErrorMessage() const
{
    return m_service.accountStatusErrorMessage();
}
bool AuthenticationServiceAccess::accountStatusUpdateRequired() const { return m_service.accountStatusUpdateRequired(); }
std::optional<qint64> AuthenticationServiceAccess::availableCreditUnits() const { return m_service.availableCreditUnits(); }
bool AuthenticationServiceAccess::purchaseEligible() const { return m_service.purchaseEligible(); }

void AuthenticationServiceAccess::startGoogleAuthorization(const std::optional<QString> &requiredLinkUserID)
{
    m_service.startGoogleAuthorization(requiredLinkUserID);
}

void AuthenticationServiceAccess::startAppleSignIn()
{
    // Linking goes through linkWithApple instead; this entry point always asks for the sign-in
    // purpose.
    m_service.startAppleAuthorization(AppleAuthorizationPurpose::signIn());
}

void AuthenticationServiceAccess::linkWithGoogle() { m_service.linkWithGoogle(); }
void AuthenticationServiceAccess::linkWithApple() { m_service.linkWithApple(); }
void AuthenticationServiceAccess::cancelSignIn() { m_service.cancelSignIn(); }
void AuthenticationServiceAccess::signOut() { m_service.signOut(); }

QCoro::Task<> AuthenticationServiceAccess::refreshToken()
{
    // The service's task is handed back directly, so awaiting it awaits the service's refresh
    // without an extra coroutine frame.
    return m_service.refreshToken();
}

// Being a coroutine, this awaits the service's refresh and ends with no value, which fits it to
// QCoro::Task<>.
QCoro::Task<> AuthenticationServiceAccess::refreshAccountStatus()
{
    // Whether an answer was applied shows in the published state; the caller needs no more.
    co_await m_service.refreshAccountStatus();
}

QCoro::Task<> AuthenticationServiceAccess::retryAccountStatusSync()
{
    // As with refreshToken, the service's task is returned unchanged.
    return m_service.retryAccountStatusSync();
}

} // namespace lumerant
