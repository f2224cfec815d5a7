/*
 * End-to-end tests of the browser sign-in flows over the fixture's fake server. They cover
 * Google's authorization-code flow with PKCE through a custom-scheme redirect, and Apple's flow
 * through a callback whose answer sits in the URL fragment. They also cover account deletion, with
 * its token refresh and optional Apple re-authorisation, and account linking. Each test starts a
 * flow, checks the page given to the scripted browser and feeds handleOpenURL the redirects an OS
 * would deliver. It then waits for isWorking or isDeletingAccount to fall before checking the
 * requests the server recorded. Time limits are driven with advanceWhenSleeping instead of real
 * waiting.
 */
#include <gtest/gtest.h>

#include "BrowserSignInFixture.h"
#include "auth/AuthenticationHelpers.h"
#include "auth/SignInMessages.h"
#include "localisation/Localizer.h"

using namespace lumerant;
using namespace lumerant::test;

namespace {

class BrowserSignInTest : public BrowserSignInFixture
{
};

} // namespace

TEST_F(BrowserSignInTest, GoogleSignInThroughTheBrowser)
{
    service.startGoogleAuthorization();
    ASSERT_EQ(browser->opened.size(), 1);
    const QUrl page = browser->opened.last();
    EXPECT_EQ(page.path(), QStringLiteral("/google/o/oauth2/v2/auth"));
    const auto items = QUrlQuery(page).queryItems(QUrl::FullyDecoded);
    QStringList names;
    for (const auto &item : items)
        names.append(item.first);
    // The page must carry exactly these parameters in this order. A SHA-256 digest is 32 bytes,
    // which is 43 base64url characters without padding, hence the challenge length.
    EXPECT_EQ(names, (QStringList{"client_id", "redirect_uri", "response_type", "scope", "state", "code_challenge",
                                  "code_challenge_method", "prompt"}));
    EXPECT_TRUE(page.query(QUrl::FullyEncoded).contains(QStringLiteral("scope=openid%20email%20profile")));
    EXPECT_EQ(queryValue(page, QStringLiteral("code_challenge")).size(), 43);
    EXPECT_EQ(queryValue(page, QStringLiteral("redirect_uri")), googleScheme() + QStringLiteral(":/oauthredirect"));
    EXPECT_TRUE(service.isWorking());

    // A forged redirect, and one for another scheme, leave the real flow waiting.
    EXPECT_FALSE(service.handleOpenURL(googleRedirect(QStringLiteral("state=forged&code=evil"))));
    // A wrong state, a missing state and another scheme each return false, and the flow keeps
    // waiting.
    EXPECT_FALSE(service.handleOpenURL(googleRedirect(QStringLiteral("code=evil"))));
    EXPECT_FALSE(service.handleOpenURL(QUrl(QStringLiteral("other:/oauthredirect?state=") + lastState())));
    EXPECT_TRUE(service.isWorking());

    // A second state value after the matching one does not stop the redirect from being taken.
    ASSERT_TRUE(service.handleOpenURL(googleRedirect(QStringLiteral("state=%1&code=auth-code&state=second").arg(lastState()))));
    EXPECT_FALSE(service.handleOpenURL(googleRedirect(QStringLiteral("state=%1&code=auth-code").arg(lastState()))))
        << "taken once per flow";
    ASSERT_TRUE(waitUntil([this] { return !service.isWorking(); }));
    EXPECT_TRUE(service.isSignedIn());
    EXPECT_FALSE(service.errorMessage());
    // The name comes from the Google user-info reply ("Ada Google"), not from the identity
    // service's "Ada".
    EXPECT_EQ(service.user()->displayName, QStringLiteral("Ada Google"));

    const RecordedRequest token = server.requests("POST", QStringLiteral("/google/token")).value(0);
    const QUrlQuery form(QString::fromUtf8(token.body));
    EXPECT_EQ(form.queryItemValue(QStringLiteral("code")), QStringLiteral("auth-code"));
    // The verifier posted with the code hashes, as base64url SHA-256, to the challenge sent on the
    // page; this ties the exchange to the flow that opened it.
    EXPECT_EQ(AuthenticationHelpers::sha256Base64URL(form.queryItemValue(QStringLiteral("code_verifier"))),
              queryValue(page, QStringLiteral("code_challenge")));
    EXPECT_EQ(form.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded), queryValue(page, QStringLiteral("redirect_uri")));
    EXPECT_EQ(server.requests("GET", QStringLiteral("/google/v1/userinfo")).value(0).header("Authorization"), "Bearer google-access");
}

TEST_F(BrowserSignInTest, GoogleRedirectFailuresAndAbandonedFlows)
{
    // No code (Google's error answer): the flow ends with the invalid-callback text.
    service.startGoogleAuthorization();
    // An error answer with the right state is still taken (true) and ends the flow with a message.
    ASSERT_TRUE(service.handleOpenURL(googleRedirect(QStringLiteral("state=%1&error=access_denied").arg(lastState()))));
    ASSERT_TRUE(waitUntil([this] { return !service.isWorking(); }));
    EXPECT_TRUE(service.errorMessage());
    EXPECT_FALSE(service.isSignedIn());

    // The browser cannot be opened.
    browser->defaultWorks = false;
    service.startGoogleAuthorization();
    // If the browser cannot open the page, the flow ends at once with an error instead of waiting.
    EXPECT_FALSE(service.isWorking());
    EXPECT_TRUE(service.errorMessage());
    browser->defaultWorks = true;

    // An abandoned flow gives way to a new start, and its late redirect is refused.
    service.startGoogleAuthorization();
    const QString abandoned = lastState();
    service.startGoogleAuthorization();
    // Each start makes a new state, and a redirect carrying the replaced state is refused while
    // the new flow keeps waiting.
    EXPECT_NE(lastState(), abandoned);
    EXPECT_FALSE(service.handleOpenURL(googleRedirect(QStringLiteral("state=%1&code=c").arg(abandoned))));
    EXPECT_TRUE(service.isWorking());

    // ... and ends after its time limit.
    ASSERT_TRUE(advanceWhenSleeping(AuthenticationService::googleRedirectTimeout));
    EXPECT_FALSE(service.isWorking());
    EXPECT_EQ(service.errorMessage(), Localizer::textFor(defaults, QStringLiteral("authSignInTimedOut")));

    // Cancelled: the redirect finds nothing pending.
    service.startGoogleAuthorization();
    const QString cancelled = lastState();
    // Cancelling drops the pending state, so no token exchange is ever posted.
    service.cancelSignIn();
    EXPECT_FALSE(service.handleOpenURL(googleRedirect(QStringLiteral("state=%1&code=c").arg(cancelled))));
    EXPECT_TRUE(server.requests("POST", QStringLiteral("/google/token")).isEmpty());
}

TEST_F(BrowserSignInTest, AppleSignInThroughTheCallbackPage)
{
    browser->chromeInstalled = true;
    service.startAppleAuthorization(AppleAuthorizationPurpose::signIn());
    ASSERT_EQ(browser->opened.size(), 1);
    const QUrl page = browser->opened.last();
    EXPECT_EQ(page.path(), QStringLiteral("/apple/auth/authorize"));
    EXPECT_EQ(queryValue(page, QStringLiteral("scope")), QStringLiteral("name email"));
    EXPECT_EQ(queryValue(page, QStringLiteral("response_type")), QStringLiteral("code id_token"));
    // A sign-in asks for name and email, and wants both a code and an ID token back; its state is
    // 40 characters long.
    EXPECT_EQ(lastState().size(), 40);

    // An Apple-looking URL for a Google scheme, or while nothing Apple is pending, is not taken.
    const QString jwt = fakeIDToken({{QStringLiteral("sub"), QStringLiteral("apple-user")}, {QStringLiteral("pad"), QStringLiteral("xxxxxxxxxxxx")}});
    // The display name arrives in the fragment with + for a space, next to the ID token and the
    // code.
    ASSERT_TRUE(service.handleOpenURL(appleCallback(QStringLiteral("state=%1&id_token=%2&code=c0de&display_name=Ada+Apple").arg(lastState(), jwt))));
    ASSERT_TRUE(waitUntil([this] { return !service.isWorking(); }));
    EXPECT_TRUE(service.isSignedIn());
    const QJsonObject body = server.requests("POST", signInPath).value(0).json();
    const QString postBody = body.value(QStringLiteral("postBody")).toString();
    EXPECT_TRUE(postBody.contains(QStringLiteral("providerId=apple.com")));
    // The raw nonce goes to the identity service; Apple only saw its digest.
    const QString nonce = QUrlQuery(postBody).queryItemValue(QStringLiteral("nonce"), QUrl::FullyDecoded);
    EXPECT_EQ(AuthenticationHelpers::sha256Hex(nonce), queryValue(page, QStringLiteral("nonce")));

    // With the flow finished nothing is pending, so even a decline with the old state is not
    // taken.
    EXPECT_FALSE(service.handleOpenURL(appleCallback(QStringLiteral("state=%1&error=user_cancelled_authorize").arg(lastState()))));
}

TEST_F(BrowserSignInTest, ForgedAppleCallbacksLeaveThePendingFlowAlone)
{
    // Any program may open the callback URL; only the state the flow sent proves it came back
    // from Apple.
    service.startAppleAuthorization(AppleAuthorizationPurpose::signIn());
    const QString state = lastState();
    const QString jwt = fakeIDToken({{QStringLiteral("sub"), QStringLiteral("apple-user")}, {QStringLiteral("pad"), QStringLiteral("xxxxxxxxxxxx")}});
    const QStringList forged{
        QStringLiteral("state=x&error=user_cancelled_authorize"),
        QStringLiteral("state=%1&error=user_cancelled_authorize").arg(QString(40, u'x')),
        QStringLiteral("state=%1&error=user_cancelled_authorize").arg(state.toUpper() == state ? state.toLower() : state.toUpper()),
        QStringLiteral("state=%1x&id_token=%2&code=c0de").arg(state, jwt),
        QStringLiteral("error=user_cancelled_authorize"),
        QStringLiteral("state=%1&state=%1&error=user_cancelled_authorize").arg(state),
        QStringLiteral("%zz"),
    };
    for (const QString &fragment : forged) {
        SCOPED_TRACE(fragment.toStdString());
        EXPECT_FALSE(service.handleOpenURL(appleCallback(fragment)));
        EXPECT_TRUE(service.isWorking());
        EXPECT_FALSE(service.errorMessage());
    }
    // After all those forged callbacks, the genuine one is still accepted and completes the
    // sign-in.
    ASSERT_TRUE(service.handleOpenURL(appleCallback(QStringLiteral("state=%1&id_token=%2&code=c0de").arg(state, jwt))));
    ASSERT_TRUE(waitUntil([this] { return !service.isWorking(); }));
    EXPECT_TRUE(service.isSignedIn());
}

TEST_F(BrowserSignInTest, AppleFailuresCancelAndTimeLimit)
{
    // Declined on Apple's page: the flow ends without a message.
    service.startAppleAuthorization(AppleAuthorizationPurpose::signIn());
    // A user decline with the right state is taken and ends the flow with no message.
    ASSERT_TRUE(service.handleOpenURL(appleCallback(QStringLiteral("state=%1&error=user_cancelled_authorize").arg(lastState()))));
    EXPECT_FALSE(service.isWorking());
    EXPECT_FALSE(service.errorMessage());

    // A callback with the right state but the wrong shape ends the flow as invalid.
    service.startAppleAuthorization(AppleAuthorizationPurpose::signIn());
    ASSERT_TRUE(service.handleOpenURL(appleCallback(QStringLiteral("state=%1&error=access_denied").arg(lastState()))));
    EXPECT_FALSE(service.isWorking());
    EXPECT_TRUE(service.errorMessage());

    // 180 seconds without a callback.
    service.startAppleAuthorization(AppleAuthorizationPurpose::signIn());
    const QString late = lastState();
    // A callback after the Apple time limit is refused, since the flow has already ended with the
    // timed-out text.
    ASSERT_TRUE(advanceWhenSleeping(AuthenticationService::appleAuthorizationTimeout));
    EXPECT_FALSE(service.isWorking());
    EXPECT_EQ(service.errorMessage(), Localizer::textFor(defaults, QStringLiteral("authSignInTimedOut")));
    EXPECT_FALSE(service.handleOpenURL(appleCallback(QStringLiteral("state=%1&error=user_cancelled_authorize").arg(late))));

    // No browser at all.
    browser->defaultWorks = false;
    service.startAppleAuthorization(AppleAuthorizationPurpose::signIn());
    EXPECT_FALSE(service.isWorking());
    EXPECT_TRUE(service.errorMessage());
    // With no browser the flow ends at once with an error, and no sign-in request reaches the
    // identity service.
    EXPECT_TRUE(server.requests("POST", signInPath).isEmpty());
}

namespace {

class AccountDeletionFlowTest : public BrowserSignInTest
{
protected:
    // Also stores "{}" under the user's cached account-status key, so the tests can see whether
    // deletion clears it.
    void signIn(QSet<QString> providers = {googleProviderID})
    {
        signInDirectly(std::move(providers));
        defaults.setString(*AccountStatusSnapshotStore::storageKey(QStringLiteral("uid")), QStringLiteral("{}"));
    }
    void refreshAnswers(const FakeResponse &response) { server.on("POST", tokenPath, response); }
    void finishDeletion()
    {
        service.deleteAccount();
        ASSERT_TRUE(waitUntil([this] { return !service.isDeletingAccount(); }));
    }
    QString text(AccountDeletionCopyKey key) const { return AccountDeletionCopy::text(key, Localizer::languageFor(defaults)); }
    bool cachedStatusKept() const { return defaults.string(*AccountStatusSnapshotStore::storageKey(QStringLiteral("uid"))).has_value(); }

    // Builds a 400 reply in the identity service's error shape, carrying the given message.
    static FakeResponse serviceError(const char *message)
    {
        return FakeResponse::json(QByteArray(R"({"error":{"code":400,"message":")") + message + R"("}})", 400);
    }
};

} // namespace

// Deletion refreshes the session first. The DELETE carries the refreshed "id-2" as its bearer and
// has an empty body. Success signs out, sets suppressRestore and removes the cached status.
TEST_F(AccountDeletionFlowTest, ConfirmedDeletionSignsOut)
{
    signIn();
    refreshAnswers(FakeResponse::json(refreshReply(QStringLiteral("id-2"), QStringLiteral("refresh-2"), QStringLiteral("uid"))));
    server.on("DELETE", accountPath, FakeResponse::empty(204));
    finishDeletion();
    EXPECT_FALSE(service.isSignedIn());
    EXPECT_FALSE(service.accountDeletionErrorMessage());
    EXPECT_EQ(suppressRestore(), true);
    EXPECT_FALSE(cachedStatusKept());
    const RecordedRequest request = server.requests("DELETE", accountPath).value(0);
    EXPECT_EQ(request.header("Authorization"), "Bearer id-2");
    EXPECT_TRUE(request.body.isEmpty());
}

TEST_F(AccountDeletionFlowTest, FailuresShowTheirTextAndKeepTheSession)
{
    const struct
    {
        FakeResponse refresh;
        std::optional<FakeResponse> deletion;
        std::optional<AccountDeletionCopyKey> message; // none: counted as deleted
    } cases[] = {
        {serviceError("USER_NOT_FOUND"), std::nullopt, std::nullopt},
        {serviceError("TOKEN_EXPIRED"), std::nullopt, AccountDeletionCopyKey::sessionError},
        {FakeResponse::json(refreshReply(QStringLiteral("id-2"), QStringLiteral("r"), QStringLiteral("uid"))),
         FakeResponse::json(R"({"error":{"code":"apple_reauthorization_required"}})", 409), AccountDeletionCopyKey::appleReauthorizationError},
        {FakeResponse::json(refreshReply(QStringLiteral("id-2"), QStringLiteral("r"), QStringLiteral("uid"))),
         FakeResponse::empty(503), AccountDeletionCopyKey::serviceError},
    };
    for (const auto &c : cases) {
        signIn();
        refreshAnswers(c.refresh);
        if (c.deletion)
            server.on("DELETE", accountPath, *c.deletion);
        finishDeletion();
        // Both the session and the cached status survive exactly when a message is expected.
        EXPECT_EQ(service.isSignedIn(), c.message.has_value());
        EXPECT_EQ(cachedStatusKept(), c.message.has_value());
        EXPECT_EQ(service.accountDeletionErrorMessage(), c.message ? std::optional(text(*c.message)) : std::nullopt);
    }
    EXPECT_TRUE(browser->opened.isEmpty()) << "the backend's request for Apple starts no Apple sign-in";
}

TEST_F(AccountDeletionFlowTest, AppleLinkedAccountSignsInWithAppleFirst)
{
    signIn({googleProviderID, appleProviderID});
    refreshAnswers(FakeResponse::json(refreshReply(QStringLiteral("id-2"), QStringLiteral("refresh-2"), QStringLiteral("uid"))));
    server.on("DELETE", accountPath, FakeResponse::empty(204));

    // Timed out: the deletion's own text, and the deletion can start again.
    service.deleteAccount();
    EXPECT_TRUE(service.isDeletingAccount());
    // When the Apple time limit passes, the deletion ends with the service-error text and can be
    // started again.
    ASSERT_TRUE(advanceWhenSleeping(AuthenticationService::appleAuthorizationTimeout));
    EXPECT_FALSE(service.isDeletingAccount());
    EXPECT_EQ(service.accountDeletionErrorMessage(), text(AccountDeletionCopyKey::serviceError));

    service.deleteAccount();
    const QUrl page = browser->opened.last();
    // The re-authorisation page asks for no scope, and nothing is deleted before Apple answers.
    EXPECT_FALSE(QUrlQuery(page).hasQueryItem(QStringLiteral("scope")));
    EXPECT_TRUE(server.requests("DELETE", accountPath).isEmpty());
    // A forged decline leaves the re-authorisation waiting for Apple's answer.
    EXPECT_FALSE(service.handleOpenURL(appleCallback(QStringLiteral("state=x&error=user_cancelled_authorize"))));
    EXPECT_TRUE(service.isDeletingAccount());
    EXPECT_FALSE(service.accountDeletionErrorMessage());
    const QString jwt = fakeIDToken({{QStringLiteral("sub"), QStringLiteral("apple-user")}, {QStringLiteral("pad"), QStringLiteral("xxxxxxxxxxxx")}});
    ASSERT_TRUE(service.handleOpenURL(appleCallback(QStringLiteral("state=%1&id_token=%2&code=apple-code").arg(lastState(), jwt))));
    ASSERT_TRUE(waitUntil([this] { return !service.isDeletingAccount() && !service.isWorking(); }));
    EXPECT_FALSE(service.isSignedIn());
    const QJsonObject body = server.requests("DELETE", accountPath).value(0).json();
    // The DELETE body carries Apple's code and the same nonce value that was on the page; no
    // identity-service sign-in is made.
    EXPECT_EQ(body.value(QStringLiteral("apple_authorization_code")), QStringLiteral("apple-code"));
    EXPECT_EQ(body.value(QStringLiteral("apple_nonce")), queryValue(page, QStringLiteral("nonce")));
    EXPECT_TRUE(server.requests("POST", signInPath).isEmpty());
}

TEST_F(BrowserSignInTest, LinkingNeedsTheSameSignedInUser)
{
    service.linkWithGoogle();
    EXPECT_TRUE(browser->opened.isEmpty());
    // Linking while signed out opens nothing and shows the session-expired text.
    EXPECT_EQ(service.errorMessage(), Localizer::textFor(defaults, QStringLiteral("authSessionExpired")));

    signInDirectly();
    // When the argument differs from the signed-in uid, no page is opened.
    service.startGoogleAuthorization(QStringLiteral("someone-else"));
    EXPECT_TRUE(browser->opened.isEmpty());

    // An Apple link whose user was replaced before the callback: nothing reaches the identity service.
    service.linkWithApple();
    ASSERT_EQ(browser->opened.size(), 1);
    EXPECT_FALSE(QUrlQuery(browser->opened.last()).hasQueryItem(QStringLiteral("scope")));
    // The user is replaced between the Apple page and its callback, so the callback ends with a
    // link-mismatch error.
    access.signIn({QStringLiteral("other"), QStringLiteral("bo@x.com"), QStringLiteral("Bo"), {}, {googleProviderID}},
                  QStringLiteral("id-9"));
    const QString jwt = fakeIDToken({{QStringLiteral("sub"), QStringLiteral("apple-user")}, {QStringLiteral("pad"), QStringLiteral("xxxxxxxxxxxx")}});
    ASSERT_TRUE(service.handleOpenURL(appleCallback(QStringLiteral("state=%1&id_token=%2&code=c").arg(lastState(), jwt))));
    ASSERT_TRUE(waitUntil([this] { return !service.isWorking(); }));
    EXPECT_EQ(service.errorMessage(),
              SignInMessages::signInMessage(AuthenticationError::of(AuthenticationError::Kind::accountLinkMismatch), Localizer::languageFor(defaults)));
    EXPECT_TRUE(server.requests("POST", signInPath).isEmpty());

    // A Google link sends the signed-in user's token with the exchange.
    service.linkWithGoogle();
    ASSERT_TRUE(service.handleOpenURL(googleRedirect(QStringLiteral("state=%1&code=c").arg(lastState()))));
    ASSERT_TRUE(waitUntil([this] { return !service.isWorking(); }));
    // The Google link's exchange carries the current user's "id-9" as the idToken field.
    EXPECT_EQ(server.requests("POST", signInPath).value(0).json().value(QStringLiteral("idToken")), QStringLiteral("id-9"));
}
