#pragma once

#include <memory>

#include <gtest/gtest.h>

#include <QUuid>

#include "auth/AuthenticationService.h"
#include "auth/InMemorySecretItemBackend.h"
#include "auth/KeychainAuthenticationSessionStore.h"
#include "base/Preferences.h"
#include "base/VirtualClock.h"
#include "service/LumerantServiceSession.h"
#include "support/TestEnvironment.h"
#include "AuthTestSupport.h"

namespace lumerant {

class AuthenticationServiceTestAccess
{
public:
    explicit AuthenticationServiceTestAccess(AuthenticationService &service) : m_service(service) {}

    void signIn(AuthenticatedUser user, std::optional<QString> idToken, std::optional<QString> refreshToken = std::nullopt)
    {
        m_service.m_user = std::move(user);
        m_service.m_idToken = std::move(idToken);
        m_service.m_refreshTokenValue = std::move(refreshToken);
    }
    void setAccountStatus(bool resolved, std::optional<AccountType> type, bool employee = false)
    {
        m_service.m_isAccountStatusResolved = resolved;
        m_service.m_accountType = type;
        m_service.m_isEmployeeAccount = employee;
    }
    void setOrganization(std::optional<AccountOrganizationProfile> profile) { m_service.m_organizationProfile = std::move(profile); }

private:
    AuthenticationService &m_service;
};

namespace test {

// A service over an in-memory keyring, temporary preferences, a scripted transport and a backend
// session whose attestation always succeeds, on a virtual clock.
class AuthenticationServiceFixture : public ::testing::Test
{
protected:
    static inline const QString keyringService = QStringLiteral("test.authentication-session.developer-id");

    AuthenticationServiceEnvironment environment()
    {
        AuthenticationServiceEnvironment environment;
        environment.sessionStore = store;
        environment.defaults = &defaults;
        environment.codeSignatureStatus = AuthenticationSessionStorage::CodeSignatureStatus::validWithCertificates;
        environment.info = AppInfo({{AppInfo::distributionChannelKey, QStringLiteral("developer-id")}}, false);
        environment.backendSession = &backendSession;
        environment.transport = transport;
        environment.clock = &clock;
        return environment;
    }

    VirtualClock clock;
    std::shared_ptr<InMemorySecretItemBackend> keyring = std::make_shared<InMemorySecretItemBackend>();
    std::shared_ptr<KeychainAuthenticationSessionStore> store =
        std::make_shared<KeychainAuthenticationSessionStore>(true, keyringService, QStringList(), keyring);
    Preferences defaults{QStringLiteral("auth-test"), isolatedRoot() + QStringLiteral("/prefs-") + QUuid::createUuid().toString(QUuid::Id128)};
    LumerantServiceSession backendSession{[](bool) -> QCoro::Task<Result<std::optional<QString>, ServiceError>> {
        co_return std::optional<QString>(QStringLiteral("attestation"));
    }};
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
};

} // namespace test

} // namespace lumerant
