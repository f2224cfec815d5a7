/*
 * Supplies a friend-style accessor that writes a signed-in user, tokens and account status
 * straight into AuthenticationService's private fields, so tests can skip the network sign-in. The
 * fixture builds the service's environment: a NetworkHttpTransport on a virtual clock with test
 * TLS, aimed at a FakeHttpsServer; an in-memory keyring behind the keychain session store;
 * preferences under a fresh path; and a backend session whose attestation returns fixed text.
 * Helpers read the saved session back from the keyring, build JSON replies for the server to send,
 * and advance the virtual clock only once the code is sleeping on it.
 */
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUuid>

#include "auth/AccountAvatarImageStore.h"
#include "auth/AuthenticationService.h"
#include "auth/InMemorySecretItemBackend.h"
#include "auth/KeychainAuthenticationSessionStore.h"
#include "base/Preferences.h"
#include "support/VirtualClock.h"
#include "service/LumerantServiceSession.h"
#include "service/NetworkHttpTransport.h"
#include "support/FakeHttpsServer.h"
#include "support/TestEnvironment.h"
#include "support/TestTls.h"
#include "AuthTestSupport.h"

namespace lumerant {

class AuthenticationServiceTestAccess
{
public:
    explicit AuthenticationServiceTestAccess(AuthenticationService &service) : m_service(service) {}

    // Only assigns the fields, raising no signals and persisting nothing. When an ID token is
    // given it is also passed to the backend session, so both hold the same token.
    void signIn(AuthenticatedUser user, std::optional<QString> idToken, std::optional<QString> refreshToken = std::nullopt,
                std::optional<Clock::TimePoint> expiry = std::nullopt)
    {
        m_service.m_user = std::move(user);
        m_service.m_idToken = std::move(idToken);
        m_service.m_refreshTokenValue = std::move(refreshToken);
        m_service.m_tokenExpiration = expiry;
        if (m_service.m_idToken)
            m_service.m_environment.backendSession.update(*m_service.m_idToken);
    }
    void setAccountStatus(bool resolved, std::optional<AccountType> type, bool employee = false)
    {
        m_service.m_isAccountStatusResolved = resolved;
        m_service.m_accountType = type;
        m_service.m_isEmployeeAccount = employee;
    }
    void setOrganization(std::optional<AccountOrganizationProfile> profile) { m_service.m_organizationProfile = std::move(profile); }
    const std::optional<QString> &refreshTokenValue() const { return m_service.m_refreshTokenValue; }
    const std::optional<QString> &idToken() const { return m_service.m_idToken; }
    // True while the service holds a pending account reconciliation task.
    bool reconciliationScheduled() const { return m_service.m_accountReconciliationTask.has_value(); }

private:
    AuthenticationService &m_service;
};

namespace test {

inline QString fakeIDToken(const QJsonObject &claims)
{
    const auto part = [](const QByteArray &bytes) {
        return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    // Produces an unsigned token: a header segment, the claims as compact JSON, and ".sig", with
    // both segments in unpadded base64url.
    return part(R"({"alg":"none"})") + QLatin1Char('.') + part(QJsonDocument(claims).toJson(QJsonDocument::Compact))
        + QStringLiteral(".sig");
}

// A service over an in-memory keyring, temporary preferences, a backend session whose
// attestation always succeeds, and the fake server standing in for the identity service (under
// "/toolkit" and "/securetoken") and the backend (at the root); waits run on a virtual clock.
class AuthenticationServiceFixture : public ::testing::Test
{
protected:
    // The keyring item name ends in the same distribution channel that environment sets in
    // AppInfo, as does the suppressRestore key.
    static inline const QString keyringService = QStringLiteral("test.authentication-session.developer-id");
    static inline const QString tokenPath = QStringLiteral("/securetoken/v1/token");
    static inline const QString lookupPath = QStringLiteral("/toolkit/v1/accounts:lookup");
    static inline const QString updatePath = QStringLiteral("/toolkit/v1/accounts:update");
    static inline const QString signInPath = QStringLiteral("/toolkit/v1/accounts:signInWithIdp");
    static inline const QString accountPath = QStringLiteral("/v1/account");

    void TearDown() override
    {
        // Drops the transport's cached connections to the server before the server stops.
        transport->clearConnectionCache();
        server.stop();
    }

    AuthenticationServiceEnvironment environment()
    {
        AuthenticationServiceEnvironment environment{
            .sessionStore = store, .defaults = defaults, .backendSession = backendSession, .avatarStore = avatars};
        // Code signing is reported valid and the channel is developer-id, which gives the
        // ".developer-id" suffix on the per-channel preference keys the tests read.
        environment.codeSignatureStatus = AuthenticationSessionStorage::CodeSignatureStatus::validWithCertificates;
        environment.info = AppInfo({{AppInfo::distributionChannelKey, QStringLiteral("developer-id")}}, false);
        environment.transport = transport;
        environment.backendBaseURL = server.baseUrl();
        // Identity calls go to the server's toolkit and securetoken prefixes; backend calls go to
        // its root.
        environment.identityEndpoints = {server.url(QStringLiteral("toolkit")), server.url(QStringLiteral("securetoken"))};
        environment.clock = &clock;
        return environment;
    }

    // Real time for the fake server's answers; the service's own waits run on `clock`.
    static bool waitUntil(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, 10'000); }
    // Once the code sleeps for exactly `wait` on the virtual clock (the transport's own time
    // limits lie further ahead), lets that much time pass.
    bool advanceWhenSleeping(Clock::Duration wait)
    {
        // Polls in real time for up to 10 s until the clock's next wake is exactly `wait` ahead.
        // For example, a 2 s sleep begun at 5 s wakes at 7 s, and 7 − 5 = 2 matches. If nothing
        // matches the clock is left alone and the result is false.
        const bool sleeping = waitUntil([this, wait] {
            const auto next = clock.nextWake();
            return next && *next - clock.monotonicNow() == wait;
        });
        if (sleeping)
            clock.advance(wait);
        return sleeping;
    }

    QString suppressRestoreKey() const { return QStringLiteral("authenticationSuppressRestore.developer-id"); }
    std::optional<bool> suppressRestore() const { return defaults.boolean(suppressRestoreKey()); }
    std::optional<PersistedAuthenticationSession> savedSession() const
    {
        // Returns nullopt when the keyring has no item or the item does not decode as a persisted
        // session.
        const auto bytes = keyring->item(keyringService);
        if (!bytes)
            return std::nullopt;
        auto decoded = decodeJson<PersistedAuthenticationSession>(*bytes);
        return decoded ? std::optional(decoded.value()) : std::nullopt;
    }

    static QByteArray refreshReply(const QString &idToken, const QString &refreshToken, const QString &userID,
                                   const QString &expiresIn = QStringLiteral("3600"))
    {
        // expires_in is sent as a JSON string, "3600" unless given.
        return QJsonDocument(QJsonObject{{QStringLiteral("id_token"), idToken},
                                         {QStringLiteral("refresh_token"), refreshToken},
                                         {QStringLiteral("expires_in"), expiresIn},
                                         {QStringLiteral("user_id"), userID}})
            .toJson(QJsonDocument::Compact);
    }
    static QByteArray lookupReply(const QString &userID, const QString &email, const QString &provider = QStringLiteral("google.com"))
    {
        // One user whose single provider entry repeats the account's e-mail address and the name
        // "Ada".
        return QStringLiteral(R"({"users":[{"localId":"%1","email":"%2","displayName":"Ada",
            "providerUserInfo":[{"providerId":"%3","email":"%2","displayName":"Ada"}]}]})")
            .arg(userID, email, provider)
            .toUtf8();
    }
    static QByteArray standardAccount(int units = 12)
    {
        return QStringLiteral(R"({"account_type":"standard","available_credit_units":%1})").arg(units).toUtf8();
    }

    FakeHttpsServer server;
    VirtualClock clock;
    // The transport's time limits run on the virtual clock, and its TLS setup accepts the fake
    // server.
    std::shared_ptr<NetworkHttpTransport> transport = std::make_shared<NetworkHttpTransport>(clock, testTlsConfiguration());
    std::shared_ptr<InMemorySecretItemBackend> keyring = std::make_shared<InMemorySecretItemBackend>();
    std::shared_ptr<KeychainAuthenticationSessionStore> store =
        std::make_shared<KeychainAuthenticationSessionStore>(true, keyringService, QStringList(), keyring);
    // A new UUID in the path gives each fixture its own preferences, so no stored values carry
    // over between tests.
    Preferences defaults{QStringLiteral("auth-test"), isolatedRoot() + QStringLiteral("/prefs-") + QUuid::createUuid().toString(QUuid::Id128)};
    // The attestation callback ignores its arguments and always succeeds with the same text.
    LumerantServiceSession backendSession{[](bool, CancelToken) -> QCoro::Task<Result<std::optional<QString>, ServiceError>> {
        co_return std::optional<QString>(QStringLiteral("attestation"));
    }};
    AccountAvatarImageStore avatars{transport};
};

} // namespace test

} // namespace lumerant
