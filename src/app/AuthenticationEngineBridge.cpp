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
    if (m_service)
        m_service->signOut();
}

} // namespace lumerant
