#pragma once

#include <QCoroTask>
#include <QPointer>

#include "engine/AccountStatusRefresher.h"
#include "engine/LocalSignOut.h"

namespace lumerant {

class AuthenticationService;

// What the generation engine asks of sign-in, answered by the sign-in service: the account status
// after a run, and the local sign-out after the backend refused the user. The engine's ID tokens
// come through the backend session's provider, which the service installs when configured. Only
// the engine's interface headers are used, so the engine never depends on sign-in.
class AuthenticationEngineBridge final : public AccountStatusRefresher, public LocalSignOut
{
public:
    explicit AuthenticationEngineBridge(AuthenticationService &service);

    QCoro::Task<> refreshAccountStatus() override;
    void signOutLocally() override;

private:
    QPointer<AuthenticationService> m_service;
};

} // namespace lumerant
