#include "app/AuthenticationEngineBridge.h"

#include "auth/AuthenticationService.h"

namespace lumerant {

AuthenticationEngineBridge::AuthenticationEngineBridge(AuthenticationService &service)
    : m_service(&service)
{
}

QCoro::Task<> AuthenticationEngineBridge::refreshAccountStatus()
{
    const QPointer<AuthenticationService> service = m_service;
    if (!service)
        co_return;
    co_await service->refreshAccountStatus();
}

void AuthenticationEngineBridge::signOutLocally()
{
    if (!m_service)
        return;
    // The backend refused the session: it goes from this machine too, without a message of its
    // own (the engine asks the user to sign in again).
    m_service->cancelSignIn();
    m_service->suppressAndDeletePersistedSession(false);
    m_service->clearLocalSession();
}

} // namespace lumerant
