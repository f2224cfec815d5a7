/*
 * Tests the exchange of a provider sign-in for an identity-service session against a fake HTTPS
 * server that scripts sign-in, lookup, profile-update and account replies. Each test builds a
 * provider sign-in carrying the service's current generation and a freshly begun flow ID, starts
 * the exchange and waits for its result. The service then applies the session, fetches the account
 * and may schedule a delayed profile reconciliation. Cases cover a plain sign-in, a lookup
 * reconciled 750 ms later, linking to a signed-in account, a cancelled flow, and token claims that
 * override a cached account status.
 */
#include <gtest/gtest.h>

#include <QUrlQuery>

#include "AuthenticationServiceFixture.h"

using namespace lumerant;
using namespace lumerant::test;
using namespace std::chrono_literals;

namespace {

using ExchangeResult = Result<void, AuthenticationFailure>;

// Sign-in reply for the given user and ID token; its refresh token fb-refresh-1 is what a
// successful sign-in ends up saving.
QByteArray signInReply(const QString &userID, const QString &idToken = QStringLiteral("fb-id-1"))
{
    return QStringLiteral(R"({"localId":"%1","email":"ada@gmail.com","displayName":"Ada","idToken":"%2",
        "refreshToken":"fb-refresh-1","expiresIn":"3600"})")
        .arg(userID, idToken)
        .toUtf8();
}

// The sign-in exchange against the fake identity service and backend.
class SignInExchangeTest : public AuthenticationServiceFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isRunning());
        // Every account fetch reports 9 credit units, and every profile update returns ID token
        // fb-id-2, which tests check to see the update's tokens replace the sign-in's.
        server.on("GET", accountPath, FakeResponse::json(standardAccount(9)));
        server.on("POST", updatePath, FakeResponse::json(R"({"localId":"uid","idToken":"fb-id-2","expiresIn":"3600"})"));
        service.configureIfNeeded();
        ASSERT_TRUE(service.isReady());
        // Configuring may start a session restore; waiting for it to end means each test starts
        // from a settled state.
        ASSERT_TRUE(waitUntil([this] { return !service.isRestoringSession(); }));
    }

    AuthenticationService::ProviderSignIn google()
    {
        AuthenticationService::ProviderSignIn signIn;
        signIn.providerID = googleProviderID;
        signIn.providerIDToken = fakeIDToken({{QStringLiteral("sub"), QStringLiteral("g-1")}});
        signIn.providerAccessToken = QStringLiteral("google-access");
        signIn.preferredEmail = QStringLiteral("ada@gmail.com");
        signIn.preferredDisplayName = QStringLiteral("Ada Google");
        signIn.preferredPhotoURL = QUrl(QStringLiteral("https://lh3.googleusercontent.com/a/ada"));
        // The expected generation and flow ID tie the result to this attempt; the stale-flow test
        // relies on a cancelled flow no longer matching.
        signIn.expectedGeneration = service.refreshCoordinator().generation;
        signIn.expectedFlowID = service.beginAuthorizationFlow();
        return signIn;
    }

    std::optional<ExchangeResult> exchange(AuthenticationService::ProviderSignIn signIn)
    {
        const auto out = started(service.exchangeWithFirebase(std::move(signIn)));
        // The wait's outcome is not checked: on timeout the returned optional is empty, which
        // callers catch with their result && test.
        waitUntil([&] { return out->has_value(); });
        return *out;
    }

    AuthenticationService service{environment()};
    AuthenticationServiceTestAccess access{service};
};

} // namespace

TEST_F(SignInExchangeTest, GoogleSignInBecomesASession)
{
    server.on("POST", signInPath, FakeResponse::json(signInReply(QStringLiteral("uid"))));
    server.on("POST", lookupPath, FakeResponse::json(lookupReply(QStringLiteral("uid"), QStringLiteral("ada@gmail.com"))));
    const auto result = exchange(google());
    ASSERT_TRUE(result && result->ok());

    const QJsonObject body = server.requests("POST", signInPath).value(0).json();
    // With no signed-in user the request carries no ID token, so it signs in instead of linking.
    EXPECT_FALSE(body.contains(QStringLiteral("idToken"))) << "signed out: no account to add to";
    EXPECT_TRUE(body.value(QStringLiteral("postBody")).toString().startsWith(QStringLiteral("access_token=google-access&id_token=")));
    EXPECT_TRUE(body.value(QStringLiteral("postBody")).toString().endsWith(QStringLiteral("&providerId=google.com")));
    EXPECT_EQ(body.value(QStringLiteral("returnSecureToken")), true);
    // The preferred display name is sent in a profile update after the sign-in.
    EXPECT_EQ(server.requests("POST", updatePath).value(0).json().value(QStringLiteral("displayName")), QStringLiteral("Ada Google"));

    EXPECT_TRUE(service.isSignedIn());
    EXPECT_EQ(service.user()->displayName, QStringLiteral("Ada Google"));
    EXPECT_EQ(service.user()->photoURL, QUrl(QStringLiteral("https://lh3.googleusercontent.com/a/ada")));
    EXPECT_EQ(backendSession.idToken(), QStringLiteral("fb-id-2")) << "the update's tokens are folded in";
    EXPECT_EQ(savedSession()->refreshToken, QStringLiteral("fb-refresh-1"));
    EXPECT_EQ(service.availableCreditUnits(), 9);
    EXPECT_EQ(service.errorMessage(), std::nullopt);
    // A lookup that matched the signed-in user leaves no reconciliation pending.
    EXPECT_FALSE(access.reconciliationScheduled());
}

TEST_F(SignInExchangeTest, MissingLookupIsReconciledLater)
{
    server.on("POST", signInPath, FakeResponse::json(signInReply(QStringLiteral("uid"))));
    // The first lookup reports another user, which counts as a missing profile: sign-in still
    // succeeds, shows a delayed-sync message and schedules a reconciliation. The matching second
    // reply is used after 750 ms.
    server.on("POST", lookupPath, FakeHttpsServer::sequence({FakeResponse::json(lookupReply(QStringLiteral("other"), QStringLiteral("x@y.z"))),
                                                             FakeResponse::json(lookupReply(QStringLiteral("uid"), QStringLiteral("ada@gmail.com")))}));
    const auto result = exchange(google());
    ASSERT_TRUE(result && result->ok());
    EXPECT_TRUE(service.isSignedIn());
    EXPECT_EQ(service.errorMessage(), localizedText("authProfileSyncDelayed"));
    ASSERT_TRUE(access.reconciliationScheduled());

    ASSERT_TRUE(advanceWhenSleeping(750ms));
    ASSERT_TRUE(waitUntil([this] { return !access.reconciliationScheduled(); }));
    EXPECT_EQ(server.requests("POST", lookupPath).size(), 2);
    EXPECT_EQ(service.errorMessage(), std::nullopt);
    EXPECT_TRUE(service.hasGoogleProvider());
    EXPECT_EQ(server.requests("GET", accountPath).size(), 2) << "after the sign-in and after the reconciliation";
}

TEST_F(SignInExchangeTest, AppleNameWithoutAnAccountRecordIsWrittenByTheReconciliation)
{
    server.on("POST", signInPath, FakeResponse::json(signInReply(QStringLiteral("uid"))));
    // A 404 lookup means no account record, so the preferred name is written by the later
    // reconciliation, not during sign-in.
    server.on("POST", lookupPath, FakeHttpsServer::sequence({FakeResponse::empty(404),
                                                             FakeResponse::json(lookupReply(QStringLiteral("uid"), QStringLiteral("a@b.c"), appleProviderID))}));
    AuthenticationService::ProviderSignIn apple = google();
    apple.providerID = appleProviderID;
    apple.providerAccessToken.reset();
    apple.rawNonce = QStringLiteral("raw nonce");
    apple.preferredEmail.reset();
    apple.preferredPhotoURL.reset();
    // Runs of whitespace are collapsed and the ends trimmed, so this is written as "Ada Apple".
    apple.preferredDisplayName = QStringLiteral("  Ada   Apple ");
    const auto result = exchange(apple);
    ASSERT_TRUE(result && result->ok());
    EXPECT_TRUE(server.requests("POST", updatePath).isEmpty());
    const QString postBody = server.requests("POST", signInPath).value(0).json().value(QStringLiteral("postBody")).toString();
    // The raw nonce is percent-encoded into the post body ahead of the provider ID.
    EXPECT_TRUE(postBody.contains(QStringLiteral("&nonce=raw%20nonce&providerId=apple.com"))) << postBody.toStdString();

    ASSERT_TRUE(advanceWhenSleeping(750ms));
    ASSERT_TRUE(waitUntil([this] { return !access.reconciliationScheduled(); }));
    const QJsonObject written = server.requests("POST", updatePath).value(0).json();
    EXPECT_EQ(written.value(QStringLiteral("displayName")), QStringLiteral("Ada Apple"));
    // The reconciliation's update asks for no new tokens.
    EXPECT_EQ(written.value(QStringLiteral("returnSecureToken")), false);
    EXPECT_EQ(service.errorMessage(), std::nullopt);
}

TEST_F(SignInExchangeTest, LinkToAnotherAccountLeavesTheSessionAlone)
{
    // Signs in as uid with tokens valid for an hour, so the link request can carry held-id.
    access.signIn({QStringLiteral("uid"), QStringLiteral("ada@x.com"), QStringLiteral("Ada"), {}, {appleProviderID}},
                  QStringLiteral("held-id"), QStringLiteral("held-refresh"), clock.monotonicNow() + 3600s);
    // The identity service answers for another user, so the link fails with a mismatch and the
    // held session stays untouched.
    server.on("POST", signInPath, FakeResponse::json(signInReply(QStringLiteral("someone-else"))));
    AuthenticationService::ProviderSignIn link = google();
    link.requiredLinkUserID = QStringLiteral("uid");
    const auto result = exchange(link);
    ASSERT_TRUE(result && !result->ok());
    EXPECT_EQ(result->error().error(), AuthenticationError::of(AuthenticationError::Kind::accountLinkMismatch));
    EXPECT_EQ(server.requests("POST", signInPath).value(0).json().value(QStringLiteral("idToken")), QStringLiteral("held-id"));
    EXPECT_EQ(service.user()->id, QStringLiteral("uid"));
    EXPECT_EQ(access.idToken(), QStringLiteral("held-id"));

    AuthenticationService::ProviderSignIn wrongUser = google();
    // A link required for a user other than the signed-in one is refused before any request; the
    // count stays at the one sent above.
    wrongUser.requiredLinkUserID = QStringLiteral("not-signed-in");
    const auto refused = exchange(wrongUser);
    ASSERT_TRUE(refused && !refused->ok());
    EXPECT_EQ(server.requests("POST", signInPath).size(), 1) << "nothing is sent for a link to another user";
}

TEST_F(SignInExchangeTest, StaleFlowAppliesNothing)
{
    // The held reply lets the test cancel the flow while the request is in flight.
    server.on("POST", signInPath, FakeResponse::json(signInReply(QStringLiteral("uid"))).heldUntilReleased());
    AuthenticationService::ProviderSignIn signIn = google();
    const auto out = started(service.exchangeWithFirebase(signIn));
    ASSERT_TRUE(waitUntil([this] { return server.requests("POST", signInPath).size() == 1; }));
    service.cancelSignIn();
    server.releaseHeldResponses();
    ASSERT_TRUE(waitUntil([&] { return out->has_value(); }));
    // The exchange still completes without error, but its result is dropped: no session is applied
    // and no lookup follows.
    EXPECT_TRUE((*out)->ok());
    EXPECT_FALSE(service.isSignedIn());
    EXPECT_TRUE(server.requests("POST", lookupPath).isEmpty());
}

TEST_F(SignInExchangeTest, StaffClaimsWinOverACachedStatus)
{
    CachedAccountStatusSnapshot cached;
    cached.availableCreditUnits = 1;
    cached.verifiedAt = clock.wallNow();
    AccountStatusSnapshotStore(defaults, [this] { return clock.wallNow(); }).save(cached, QStringLiteral("uid"));
    // The ID token's claims mark the user as an employee exempt from quota.
    const QString staffToken = fakeIDToken({{QStringLiteral("role"), QStringLiteral("employee")}, {QStringLiteral("quotaExempt"), true}});
    server.on("POST", signInPath, FakeResponse::json(signInReply(QStringLiteral("uid"), staffToken)));
    server.on("POST", lookupPath, FakeResponse::json(lookupReply(QStringLiteral("uid"), QStringLiteral("ada@gmail.com"))));
    server.on("POST", updatePath, FakeResponse::json(R"({"localId":"uid"})"));
    // The account fetch is held, so the state checked below comes from the token claims, not from
    // the cached snapshot.
    server.on("GET", accountPath, FakeResponse::empty(503).heldUntilReleased());
    AuthenticationService::ProviderSignIn signIn = google();
    const auto out = started(service.exchangeWithFirebase(signIn));
    ASSERT_TRUE(waitUntil([this] { return service.isSignedIn(); }));
    EXPECT_EQ(service.accountVerificationStatus(), AccountVerificationStatus::employee);
    EXPECT_EQ(service.organizationDisplayName().has_value(), true);
    EXPECT_TRUE(service.quotaExempt());
    // The cached snapshot's one credit unit is not shown for a quota-exempt user.
    EXPECT_EQ(service.availableCreditUnits(), std::nullopt);
    // Releasing the held reply lets the pending account fetch finish.
    server.releaseHeldResponses();
}
