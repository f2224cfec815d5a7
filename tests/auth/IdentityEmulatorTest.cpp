/*
 * Runs the identity-service client and the full authentication service against a locally started
 * Auth emulator, reached through the test TLS configuration. One emulator is started per suite and
 * shared by every test, and signUp creates accounts through the emulator's own REST signUp call.
 * The first test drives refresh, profile update and lookup on the client directly. The derived
 * fixture wires an AuthenticationService to the emulator, with a fake HTTPS backend for the
 * provider token endpoints and account status, an in-memory keyring and a scripted browser. The
 * emulator must exist before any fixture is built, because the client's member initializer reads
 * its bases.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "auth/AccountAvatarImageStore.h"
#include "auth/AuthenticationHelpers.h"
#include "auth/AuthenticationService.h"
#include "auth/IdentityServiceClient.h"
#include "auth/InMemorySecretItemBackend.h"
#include "auth/KeychainAuthenticationSessionStore.h"
#include "base/Preferences.h"
#include "service/LumerantServiceSession.h"
#include "support/FakeHttpsServer.h"
#include "support/TestEnvironment.h"
#include "support/VirtualClock.h"
#include "service/NetworkHttpTransport.h"
#include "support/IdentityEmulator.h"
#include "support/TestTls.h"
#include "AuthTestSupport.h"
#include "BrowserSignInFixture.h"

using namespace lumerant;
using namespace lumerant::test;

namespace {

// Sent as the API key on every emulator call, both by signUp and by the client under test.
const QString apiKey = QStringLiteral("emulator-api-key");

// The identity-service calls against a real implementation of its REST API (the Auth emulator
// behind the test TLS front); accounts are made through the same API.
class IdentityEmulatorTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Started once for the whole suite, so every test shares its accounts. A failed start is
        // only recorded here, so that each test can report it together with the emulator's log.
        emulator = new IdentityEmulator;
        emulatorStarted = emulator->start();
    }
    static void TearDownTestSuite()
    {
        delete emulator;
        emulator = nullptr;
    }

    // Member initializers have already read the emulator's bases by the time this runs; that works
    // because SetUpTestSuite always creates the emulator, even when start fails.
    void SetUp() override { ASSERT_TRUE(emulatorStarted) << emulator->log().toStdString(); }
    // Drops pooled connections so that a later test does not reuse one opened by this test.
    void TearDown() override { transport->clearConnectionCache(); }

    struct Account
    {
        QString localID;
        QString idToken;
        QString refreshToken;
    };

    // Creates an account with a fixed password over the REST API and returns its ID and tokens.
    // Callers detect failure by checking whether localID is empty.
    Account signUp(const QString &email)
    {
        const auto url = client.identityToolkitURL(QStringLiteral("accounts:signUp"), apiKey);
        const QJsonObject body{{QStringLiteral("email"), email},
                               {QStringLiteral("password"), QStringLiteral("emulator-password")},
                               {QStringLiteral("returnSecureToken"), true}};
        const HttpResult reply = awaitResult(transport->send(
            jsonPostRequest(url.value(), QJsonDocument(body).toJson(QJsonDocument::Compact), std::chrono::seconds(30))));
        // A transport error or any non-200 status gives an all-empty Account instead of failing
        // here.
        if (!reply || reply.value().status != 200)
            return {};
        // The reply's localId, idToken and refreshToken keys fill the Account fields; a missing
        // key becomes an empty string.
        const QJsonObject object = QJsonDocument::fromJson(reply.value().body).object();
        return {object.value(QStringLiteral("localId")).toString(), object.value(QStringLiteral("idToken")).toString(),
                object.value(QStringLiteral("refreshToken")).toString()};
    }

    // Static and inline, so every fixture instance sees the suite's one emulator.
    static inline IdentityEmulator *emulator = nullptr;
    static inline bool emulatorStarted = false;
    VirtualClock clock;
    std::shared_ptr<NetworkHttpTransport> transport = std::make_shared<NetworkHttpTransport>(clock, testTlsConfiguration());
    // Built from the emulator's toolkit and secure-token bases, so it depends on SetUpTestSuite
    // having already run.
    IdentityServiceClient client{transport, {emulator->identityToolkitBase(), emulator->secureTokenBase()}};
};

} // namespace

TEST_F(IdentityEmulatorTest, RefreshLookupAndUpdate)
{
    const Account account = signUp(QStringLiteral("ada@example.com"));
    ASSERT_FALSE(account.localID.isEmpty());

    // Refreshing with the sign-up refresh token must name the same user and give a positive
    // expiry.
    const auto refreshed = awaitResult(client.refreshFirebaseSession(account.refreshToken, apiKey));
    ASSERT_TRUE(refreshed.ok()) << refreshed.error().description().toStdString();
    EXPECT_EQ(refreshed.value().userID, account.localID);
    EXPECT_FALSE(refreshed.value().idToken.isEmpty());
    EXPECT_GT(refreshed.value().expiresIn.toInt(), 0);

    // The name has leading, trailing and repeated inner spaces. The lookup below reads it back as
    // "Ada Lovelace", so the whitespace is normalized on the way to the service.
    const auto updated = awaitResult(client.updateFirebaseAccountProfile(
        refreshed.value().idToken, QStringLiteral("  Ada   Lovelace "),
        QUrl(QStringLiteral("https://lh3.googleusercontent.com/a/ada")), true, apiKey));
    ASSERT_TRUE(updated.ok()) << updated.error().description().toStdString();
    // The result holds an optional account; here it must be present, because there was something
    // to update.
    ASSERT_TRUE(updated.value());
    EXPECT_EQ(updated.value()->localID, account.localID);

    const auto looked = awaitResult(client.lookupFirebaseAccount(refreshed.value().idToken, apiKey));
    ASSERT_TRUE(looked.ok()) << looked.error().description().toStdString();
    ASSERT_EQ(looked.value().users.size(), 1);
    const FirebaseAccountLookupUser &user = looked.value().users.first();
    EXPECT_EQ(user.localID, account.localID);
    EXPECT_EQ(user.email, QStringLiteral("ada@example.com"));
    EXPECT_EQ(user.displayName, QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(user.photoURL, QStringLiteral("https://lh3.googleusercontent.com/a/ada"));

    // A refresh token the service rejects must be classified as serviceRejected and must require
    // signing in again, not a retry.
    const auto rejected = awaitResult(client.refreshFirebaseSession(QStringLiteral("not-a-refresh-token"), apiKey));
    ASSERT_FALSE(rejected.ok());
    ASSERT_TRUE(rejected.error().error());
    EXPECT_EQ(rejected.error().error()->kind(), AuthenticationError::Kind::serviceRejected);
    EXPECT_TRUE(rejected.error().requiresReauthentication()) << rejected.error().error()->message().toStdString();

    // A rejected ID token must not count as transient, so callers do not retry it.
    const auto badToken = awaitResult(client.lookupFirebaseAccount(QStringLiteral("not-an-id-token"), apiKey));
    ASSERT_FALSE(badToken.ok());
    EXPECT_FALSE(AuthenticationFailureClassifier::isTransient(badToken.error()));
}

namespace {

// The service's own roads (exchange, link, restore, forced refresh) against the emulator; the
// backend's account status comes from the fake backend.
class AuthenticationServiceOnEmulatorTest : public IdentityEmulatorTest
{
protected:
    // Stops the fake backend before the base fixture clears the shared transport's connections.
    void TearDown() override
    {
        backend.stop();
        IdentityEmulatorTest::TearDown();
    }

    // Each call builds a fresh environment over the same store, preferences, backend session,
    // avatar store and clock. A second service built from it therefore sees what the first one
    // saved, which the restart step relies on. The four sign-in endpoints all point at the fake
    // backend: three under "google" and one under "apple".
    AuthenticationServiceEnvironment environment()
    {
        AuthenticationServiceEnvironment environment{
            .sessionStore = store, .defaults = defaults, .backendSession = backendSession, .avatarStore = avatars};
        environment.codeSignatureStatus = AuthenticationSessionStorage::CodeSignatureStatus::validWithCertificates;
        environment.info = AppInfo({{AppInfo::distributionChannelKey, QStringLiteral("developer-id")}}, false);
        environment.transport = transport;
        environment.backendBaseURL = backend.baseUrl();
        environment.identityEndpoints = {emulator->identityToolkitBase(), emulator->secureTokenBase()};
        environment.clock = &clock;
        environment.browser = browser;
        environment.signInEndpoints = {backend.url(QStringLiteral("google")), backend.url(QStringLiteral("google")),
                                       backend.url(QStringLiteral("google")), backend.url(QStringLiteral("apple"))};
        return environment;
    }

    // Wraps a fake provider ID token made from the given claims. The sign-in is pinned to the
    // service's current refresh generation and to a newly begun authorization flow. The caller
    // finishes that flow with expectedFlowID after the exchange.
    static AuthenticationService::ProviderSignIn providerSignIn(AuthenticationService &service, const QString &providerID,
                                                                const QJsonObject &claims)
    {
        AuthenticationService::ProviderSignIn signIn;
        signIn.providerID = providerID;
        signIn.providerIDToken = fakeIDToken(claims);
        signIn.expectedGeneration = service.refreshCoordinator().generation;
        signIn.expectedFlowID = service.beginAuthorizationFlow();
        return signIn;
    }

    // Runs the event loop until the condition holds or 20 seconds pass, and returns whether the
    // condition held.
    static bool waitUntil(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, 20'000); }

    // Google's and Apple's OAuth endpoints and the backend.
    FakeHttpsServer backend;
    // Records every page the service opens, so the tests can read the state, nonce and redirect
    // from the last one.
    std::shared_ptr<ScriptedBrowser> browser = std::make_shared<ScriptedBrowser>();
    std::shared_ptr<InMemorySecretItemBackend> keyring = std::make_shared<InMemorySecretItemBackend>();
    // The item name here is the one the tests look up in the keyring to prove the session was
    // saved.
    std::shared_ptr<KeychainAuthenticationSessionStore> store = std::make_shared<KeychainAuthenticationSessionStore>(
        true, QStringLiteral("test.authentication-session.developer-id"), QStringList(), keyring);
    Preferences defaults{QStringLiteral("emulator"), isolatedRoot() + QStringLiteral("/emulator-prefs")};
    // The attestation provider ignores its arguments and always succeeds with a fixed string.
    LumerantServiceSession backendSession{[](bool, CancelToken) -> QCoro::Task<Result<std::optional<QString>, ServiceError>> {
        co_return std::optional<QString>(QStringLiteral("attestation"));
    }};
    AccountAvatarImageStore avatars{transport};
};

} // namespace

TEST_F(AuthenticationServiceOnEmulatorTest, SignInLinkRestoreAndRefresh)
{
    // The backend's account status reports 4 credit units, which the test checks after sign-in.
    backend.on("GET", QStringLiteral("/v1/account"), FakeResponse::json(R"({"account_type":"standard","available_credit_units":4})"));
    AuthenticationService service(environment());
    service.configureIfNeeded();
    ASSERT_TRUE(service.isReady());

    AuthenticationService::ProviderSignIn google = providerSignIn(service, googleProviderID,
        {{QStringLiteral("sub"), QStringLiteral("g-ada")}, {QStringLiteral("email"), QStringLiteral("ada@gmail.com")},
         {QStringLiteral("email_verified"), true}, {QStringLiteral("name"), QStringLiteral("Ada G")}});
    // The preferred name overrides the token's "name" claim ("Ada G"); the check after sign-in
    // expects "Ada Lovelace".
    google.preferredDisplayName = QStringLiteral("Ada Lovelace");
    google.preferredPhotoURL = QUrl(QStringLiteral("https://lh3.googleusercontent.com/a/ada"));
    // The holder stays empty until the exchange task completes, then carries its result, hence the
    // wait on has_value.
    const auto signedIn = started(service.exchangeWithFirebase(google));
    ASSERT_TRUE(waitUntil([&] { return signedIn->has_value(); }));
    ASSERT_TRUE(**signedIn) << (*signedIn)->error().description().toStdString();
    service.finishAuthorizationFlow(google.expectedFlowID);
    ASSERT_TRUE(service.isSignedIn());
    const QString userID = service.user()->id;
    EXPECT_EQ(service.user()->email, QStringLiteral("ada@gmail.com"));
    EXPECT_EQ(service.user()->displayName, QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(service.errorMessage(), std::nullopt) << "lookup and update went through";
    EXPECT_EQ(service.availableCreditUnits(), 4);
    ASSERT_TRUE(keyring->item(QStringLiteral("test.authentication-session.developer-id")));

    const QString nonce = QStringLiteral("raw-nonce");
    // The Apple token's nonce claim is the SHA-256 hex of the raw nonce, and the raw nonce travels
    // alongside it, matching how the exchange receives Apple's nonce.
    AuthenticationService::ProviderSignIn apple = providerSignIn(service, appleProviderID,
        {{QStringLiteral("sub"), QStringLiteral("apple-ada")}, {QStringLiteral("nonce"), AuthenticationHelpers::sha256Hex(nonce)}});
    apple.rawNonce = nonce;
    // Requires the Apple credential to be linked into the account just created, so the user ID
    // must not change.
    apple.requiredLinkUserID = userID;
    const auto linked = started(service.exchangeWithFirebase(apple));
    ASSERT_TRUE(waitUntil([&] { return linked->has_value(); }));
    ASSERT_TRUE(**linked) << (*linked)->error().description().toStdString();
    EXPECT_EQ(service.user()->id, userID);
    EXPECT_TRUE(service.hasGoogleProvider());
    EXPECT_TRUE(service.hasAppleProvider());
    EXPECT_EQ(service.user()->displayName, QStringLiteral("Ada Lovelace")) << "the Google profile still leads";

    // A forced refresh through the emulator must still produce a token.
    const auto refreshed = started(service.validIDToken(true, backendSession.idToken()));
    ASSERT_TRUE(waitUntil([&] { return refreshed->has_value(); }));
    ASSERT_TRUE(**refreshed);
    EXPECT_TRUE((*refreshed)->value().has_value());

    // A new start: the saved session is restored through the emulator.
    AuthenticationService restarted(environment());
    restarted.configureIfNeeded();
    ASSERT_TRUE(restarted.isRestoringSession());
    ASSERT_TRUE(waitUntil([&] { return !restarted.isRestoringSession(); }));
    ASSERT_TRUE(restarted.isSignedIn());
    EXPECT_EQ(restarted.user()->id, userID);
    EXPECT_EQ(restarted.user()->email, QStringLiteral("ada@gmail.com"));
    EXPECT_TRUE(restarted.hasAppleProvider());
}

TEST_F(AuthenticationServiceOnEmulatorTest, BrowserSignInsEndToEnd)
{
    // Besides account status, the backend plays Google's token endpoint, which returns a fake ID
    // token and the access token "google-access", and Google's userinfo endpoint, which returns
    // the profile.
    backend.on("GET", QStringLiteral("/v1/account"), FakeResponse::json(R"({"account_type":"standard","available_credit_units":7})"));
    backend.on("POST", QStringLiteral("/google/token"),
               FakeResponse::json(QJsonObject{{QStringLiteral("id_token"),
                                               fakeIDToken({{QStringLiteral("sub"), QStringLiteral("g-grace")},
                                                            {QStringLiteral("email"), QStringLiteral("grace@gmail.com")},
                                                            {QStringLiteral("email_verified"), true}})},
                                              {QStringLiteral("access_token"), QStringLiteral("google-access")}}));
    backend.on("GET", QStringLiteral("/google/v1/userinfo"),
               FakeResponse::json(R"({"email":"grace@gmail.com","name":"Grace Hopper","picture":"https://lh3.googleusercontent.com/a/grace"})"));
    AuthenticationService service(environment());
    service.configureIfNeeded();
    ASSERT_TRUE(service.isReady());
    // Plays the browser's part of a Google flow. It builds the redirect from the opened page's
    // redirect_uri and state plus a fixed code, hands that to handleOpenURL and waits for the
    // service to go idle.
    const auto googleSignIn = [&] {
        service.startGoogleAuthorization();
        const QUrl page = browser->opened.last();
        const QUrl redirect(queryValue(page, QStringLiteral("redirect_uri")) + QStringLiteral("?state=")
                            + queryValue(page, QStringLiteral("state")) + QStringLiteral("&code=google-code"));
        return service.handleOpenURL(redirect) && waitUntil([&] { return !service.isWorking(); });
    };
    // Starts an Apple flow and answers it as Apple's callback page would.
    const auto appleCallback = [&](const std::function<void()> &startFlow) {
        startFlow();
        const QUrl page = browser->opened.last();
        const QString token = fakeIDToken({{QStringLiteral("sub"), QStringLiteral("apple-grace")},
                                           {QStringLiteral("nonce"), queryValue(page, QStringLiteral("nonce"))}});
        const QUrl callback(service.configuration()->appleCallbackScheme + QStringLiteral("://oauth/apple#state=")
                            + queryValue(page, QStringLiteral("state")) + QStringLiteral("&id_token=") + token
                            + QStringLiteral("&code=apple-code"));
        return service.handleOpenURL(callback) && waitUntil([&] { return !service.isWorking(); });
    };

    // Google: the browser's code is traded at the token endpoint, the profile read, and the
    // identity service makes the account.
    ASSERT_TRUE(googleSignIn());
    ASSERT_TRUE(service.isSignedIn()) << service.errorMessage().value_or(QString()).toStdString();
    EXPECT_EQ(service.errorMessage(), std::nullopt);
    const QString userID = service.user()->id;
    EXPECT_FALSE(userID.isEmpty());
    EXPECT_EQ(service.user()->email, QStringLiteral("grace@gmail.com"));
    // The display name comes from userinfo ("Grace Hopper"), since the token has no name claim.
    EXPECT_EQ(service.displayName(), QStringLiteral("Grace Hopper"));
    EXPECT_EQ(service.providerNames(), QStringLiteral("Google"));
    // userinfo must be called with the access token from the token endpoint as its bearer
    // credential.
    EXPECT_EQ(backend.requests("GET", QStringLiteral("/google/v1/userinfo")).value(0).header("Authorization"), "Bearer google-access");
    // Account status is fetched after sign-in completes, so the test waits for it before reading
    // credits.
    ASSERT_TRUE(waitUntil([&] { return service.isAccountStatusResolved(); }));
    EXPECT_EQ(service.availableCreditUnits(), 7);
    EXPECT_TRUE(keyring->item(QStringLiteral("test.authentication-session.developer-id")));

    // Apple linked to the same account through the callback page.
    ASSERT_TRUE(appleCallback([&] { service.linkWithApple(); }));
    EXPECT_EQ(service.errorMessage(), std::nullopt);
    EXPECT_EQ(service.user()->id, userID);
    // Provider names are joined with a middle dot between spaces.
    EXPECT_EQ(service.providerNames(), QStringLiteral("Google \u00B7 Apple"));

    // Apple alone signs in to the same account.
    service.signOut();
    // After sign-out, the Apple identity alone must open the account it was linked to, and Google
    // must still appear among its providers.
    ASSERT_TRUE(appleCallback([&] { service.startAppleAuthorization(AppleAuthorizationPurpose::signIn()); }));
    ASSERT_TRUE(service.isSignedIn()) << service.errorMessage().value_or(QString()).toStdString();
    EXPECT_EQ(service.user()->id, userID);
    EXPECT_TRUE(service.hasGoogleProvider());

    // Signing in with the same Google identity again opens the same account, both providers linked.
    service.signOut();
    ASSERT_FALSE(service.isSignedIn());
    ASSERT_TRUE(googleSignIn());
    ASSERT_TRUE(service.isSignedIn());
    EXPECT_EQ(service.user()->id, userID);
    EXPECT_TRUE(service.hasAppleProvider());
    // Only the two Google sign-ins trade a code at the Google token endpoint; the Apple flows
    // never call it.
    EXPECT_EQ(backend.requests("POST", QStringLiteral("/google/token")).size(), 2);
}
