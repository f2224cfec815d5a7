/*
 * Adapts AuthenticationService to the RootAccount interface the window reads. Every getter and
 * call forwards to the service, and the service's stateChanged signal is relayed as changed, so
 * the window rereads all the account inputs at once.
 */
#include "views/root/RootAccount.h"

#include <QCoroTask>

#include "auth/AuthenticationService.h"

namespace lumerant {

AuthenticationRootAccount::AuthenticationRootAccount(AuthenticationService &service, QObject *parent)
    : RootAccount(parent)
    , m_service(service)
{
    connect(&m_service, &AuthenticationService::stateChanged, this, &RootAccount::changed);
}

AccountLineState AuthenticationRootAccount::lineState() const
{
    return {m_service.isRestoringSession(),         m_service.isSignedIn(),
            m_service.accountStatusUpdateRequired(), m_service.isAccountStatusResolved(),
            m_service.quotaExempt(),                 m_service.availableCreditUnits(),
            m_service.isAccountStatusRefreshing(),   m_service.isAccountStatusRetrying()};
}

QString AuthenticationRootAccount::displayName() const { return m_service.displayName(); }

QString AuthenticationRootAccount::verificationStatus() const
{
    // Read through the Qt property system by name rather than a typed getter; an empty string
    // comes back while signed out, whatever the property holds.
    return m_service.isSignedIn() ? m_service.property("accountVerificationStatus").toString() : QString();
}

std::optional<QString> AuthenticationRootAccount::errorMessage() const { return m_service.errorMessage(); }
void AuthenticationRootAccount::clearErrorMessage() { m_service.clearErrorMessage(); }
void AuthenticationRootAccount::configureIfNeeded() { m_service.configureIfNeeded(); }
// Passes false to the service's restore call, so this adapter never asks for the other behaviour.
void AuthenticationRootAccount::restorePersistedSessionIfNeeded() { m_service.restorePersistedSessionIfNeeded(false); }

void AuthenticationRootAccount::refreshAccountStatus()
{
    // The bool the refresh task yields is dropped; connecting it with this object as context keeps
    // the coroutine going without the caller waiting on it.
    QCoro::connect(m_service.refreshAccountStatus(), this, [](bool) {});
}

} // namespace lumerant
