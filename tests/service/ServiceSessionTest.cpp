/*
 * Checks how the service configuration reads the base URL and client version from AppInfo, and how
 * LumerantServiceSession stores ID tokens, builds its request headers and handles failing token
 * sources. The session tests use makeScriptedSession, whose sources record each call in a shared
 * TokenScript and hand out numbered tokens, so the tests can check both the headers produced and
 * how each source was called (forced or not, with which rejected token). Two tests build the
 * session by hand to supply providers the script cannot express.
 */
#include <gtest/gtest.h>

#include <QCoroTask>
#include <QSignalSpy>

#include "base/AppInfo.h"
#include "service/LumerantServiceConfiguration.h"
#include "service/LumerantServiceSession.h"
#include "ServiceTestSupport.h"

using namespace lumerant;
using namespace lumerant::test;

namespace {

// An invalid QVariant leaves the key out entirely, so a row can model a missing entry as well as a
// wrongly typed one.
AppInfo infoWith(const QString &key, const QVariant &value)
{
    QVariantMap map;
    if (value.isValid())
        map.insert(key, value);
    return AppInfo(map, false);
}

} // namespace

// Only https on the default host is accepted, with any letter case, no port, no user info, no
// query and no fragment; the path is kept; any other value, including a non-string, falls back to
// the default.
TEST(ServiceConfiguration, AcceptsOnlyTheProductionHostOverHttps)
{
    // The fallback's own host is the only one a configured URL may name.
    const QUrl fallback = LumerantServiceConfiguration::defaultBaseURL();
    const QString host = fallback.host();
    struct Row
    {
        QVariant configured;
        QUrl expected;
    };
    // The upper-case row expects the host back in lower case with the path unchanged.
    const QList<Row> rows{
        {QVariant(), fallback},
        {QVariant(42), fallback},
        {QStringLiteral("https://%1/staging").arg(host), QUrl(QStringLiteral("https://%1/staging").arg(host))},
        {QStringLiteral("https://%1/staging").arg(host.toUpper()), QUrl(QStringLiteral("https://%1/staging").arg(host))},
        {QStringLiteral("http://%1/staging").arg(host), fallback},
        {QStringLiteral("https://127.0.0.1/"), fallback},
        {QStringLiteral("https://%1.evil.example/").arg(host), fallback},
        {QStringLiteral("https://%1:8443/").arg(host), fallback},
        {QStringLiteral("https://user@%1/").arg(host), fallback},
        {QStringLiteral("https://user:pw@%1/").arg(host), fallback},
        {QStringLiteral("https://%1/?q=1").arg(host), fallback},
        {QStringLiteral("https://%1/#part").arg(host), fallback},
        {QStringLiteral("not a url at all ::"), fallback},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.configured.toString().toStdString());
        EXPECT_EQ(LumerantServiceConfiguration::baseURL(infoWith(AppInfo::serviceBaseUrlKey, row.configured)), row.expected);
    }
    // The default itself is https with an empty or root path.
    EXPECT_EQ(fallback.scheme(), QStringLiteral("https"));
    EXPECT_TRUE(fallback.path().isEmpty() || fallback.path() == QStringLiteral("/"));
}

// Surrounding whitespace is trimmed; a blank, missing or non-string value gives "0.0", even the
// number 3, which could be converted to text.
TEST(ServiceConfiguration, ClientVersionIsTrimmedWithAFallback)
{
    EXPECT_EQ(LumerantClientVersion::marketingVersion(infoWith(AppInfo::marketingVersionKey, QStringLiteral(" 2.4.1\n"))),
              QStringLiteral("2.4.1"));
    EXPECT_EQ(LumerantClientVersion::marketingVersion(infoWith(AppInfo::marketingVersionKey, QStringLiteral(" \n"))), QStringLiteral("0.0"));
    EXPECT_EQ(LumerantClientVersion::marketingVersion(infoWith(AppInfo::marketingVersionKey, QVariant())), QStringLiteral("0.0"));
    EXPECT_EQ(LumerantClientVersion::marketingVersion(infoWith(AppInfo::marketingVersionKey, QVariant(3))), QStringLiteral("0.0"));
}

// Tokens are trimmed and a blank one clears the stored token; the signal fires on every update,
// even when the value is unchanged.
TEST(ServiceSession, StoresTrimmedTokensAndAnnouncesEveryAssignment)
{
    auto session = makeScriptedSession(std::make_shared<TokenScript>(), false);
    QSignalSpy spy(session.get(), &LumerantServiceSession::isSignedInChanged);
    session->update(QStringLiteral("  token \n"));
    EXPECT_EQ(session->idToken(), QStringLiteral("token"));
    EXPECT_TRUE(session->isSignedIn());
    // The same token again still emits: three updates give three signals.
    session->update(QStringLiteral("  token \n"));
    session->update(QStringLiteral(" \n"));
    EXPECT_FALSE(session->idToken().has_value());
    EXPECT_FALSE(session->isSignedIn());
    EXPECT_EQ(spy.count(), 3);
    session->update(QStringLiteral("again"));
    // clearIdToken empties the token and the signed-in state after a non-blank update.
    session->clearIdToken();
    EXPECT_FALSE(session->isSignedIn());
    EXPECT_FALSE(session->idToken().has_value());
}

// The version override lasts for this test's scope; the attestation answer is trimmed just like
// the version.
TEST(ServiceSession, BuildsTheThreeHeaders)
{
    const AppInfoOverride version(infoWith(AppInfo::marketingVersionKey, QStringLiteral(" 1.7 ")));
    auto script = std::make_shared<TokenScript>();
    script->attestationAnswer.emplace(QStringLiteral("  attested \n"));
    auto session = makeScriptedSession(script);
    const auto context = awaitResult(session->authorizationContext());
    ASSERT_TRUE(context.ok());
    EXPECT_EQ(context.value().idToken, QStringLiteral("id-1"));
    const QMap<QString, QString> expected{{QStringLiteral("Authorization"), QStringLiteral("Bearer id-1")},
                                          {QStringLiteral("X-Firebase-AppCheck"), QStringLiteral("attested")},
                                          {QStringLiteral("X-KOVRA-Client-Version"), QStringLiteral("1.7")}};
    EXPECT_EQ(context.value().headers, expected);
    // A plain request makes one unforced ID call and one unforced attestation call.
    ASSERT_EQ(script->idCalls.size(), 1);
    EXPECT_FALSE(script->idCalls.first().forceRefresh);
    EXPECT_EQ(script->attestationCalls, QList<bool>{false});
}

// Passing the rejected token makes both sources refresh, and the ID provider is told which token
// failed.
TEST(ServiceSession, ARejectedTokenForcesBothRefreshes)
{
    auto script = std::make_shared<TokenScript>();
    auto session = makeScriptedSession(script);
    const auto context = awaitResult(session->authorizationContext(QStringLiteral("old-token")));
    ASSERT_TRUE(context.ok());
    ASSERT_EQ(script->idCalls.size(), 1);
    EXPECT_TRUE(script->idCalls.first().forceRefresh);
    EXPECT_EQ(script->idCalls.first().rejected, QStringLiteral("old-token"));
    EXPECT_EQ(script->attestationCalls, QList<bool>{true});
}

// Without a provider and a stored token, authorization fails with signInRequired before
// attestation is asked; a provider that answers no token falls back to the stored one.
TEST(ServiceSession, FallsBackToTheStoredTokenAndRefusesWithoutOne)
{
    auto script = std::make_shared<TokenScript>();
    // No provider and no stored token: sign-in is required and attestation is not asked.
    auto bare = makeScriptedSession(script, false);
    auto refused = awaitResult(bare->authorizationContext());
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().appError()->kind(), AppError::Kind::signInRequired);
    EXPECT_TRUE(script->attestationCalls.isEmpty());

    // A provider that holds no token: the stored one is used as it is.
    auto session = std::make_unique<LumerantServiceSession>([](bool, CancelToken) -> QCoro::Task<Result<std::optional<QString>, ServiceError>> {
        co_return std::optional<QString>(QStringLiteral("a"));
    });
    session->setIdTokenProvider([](bool, std::optional<QString>) -> QCoro::Task<Result<std::optional<QString>, AppError>> {
        co_return std::optional<QString>();
    });
    session->update(QStringLiteral("stored"));
    auto context = awaitResult(session->authorizationContext());
    ASSERT_TRUE(context.ok());
    EXPECT_EQ(context.value().headers.value(QStringLiteral("Authorization")), QStringLiteral("Bearer stored"));
}

// An error from the ID provider keeps its kind; an attestation source that fails or answers only
// whitespace gives appVerificationFailed.
TEST(ServiceSession, ProviderAndAttestationFailures)
{
    struct Row
    {
        const char *name;
        std::optional<AppError> idError;
        // An outer none keeps the script's numbered attestation tokens; only rows that set it
        // replace them.
        std::optional<std::optional<QString>> attestation;
        AppError::Kind expected;
    };
    const QList<Row> rows{
        {"id provider error passes", AppError::network(QStringLiteral("offline")), std::nullopt, AppError::Kind::network},
        {"attestation fails", std::nullopt, std::optional<QString>(), AppError::Kind::appVerificationFailed},
        {"attestation blank", std::nullopt, std::optional<QString>(QStringLiteral(" \n ")), AppError::Kind::appVerificationFailed},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto script = std::make_shared<TokenScript>();
        script->idError = row.idError;
        if (row.attestation)
            script->attestationAnswer.emplace(*row.attestation); // an inner none makes the source fail
        auto session = makeScriptedSession(script);
        const auto context = awaitResult(session->authorizationContext());
        ASSERT_FALSE(context.ok());
        ASSERT_TRUE(context.error().appError().has_value());
        EXPECT_EQ(context.error().appError()->kind(), row.expected);
    }
}

// An AppError raised by the attestation source comes back as network rather than
// appVerificationFailed; the stored token lets the call reach attestation without any ID provider.
TEST(ServiceSession, AnAppErrorFromAttestationPassesUnchanged)
{
    LumerantServiceSession session([](bool, CancelToken) -> QCoro::Task<Result<std::optional<QString>, ServiceError>> {
        co_return ServiceError(AppError::network(QStringLiteral("offline")));
    });
    session.update(QStringLiteral("stored"));
    const auto context = awaitResult(session.authorizationContext());
    ASSERT_FALSE(context.ok());
    EXPECT_EQ(context.error().appError()->kind(), AppError::Kind::network);
}
