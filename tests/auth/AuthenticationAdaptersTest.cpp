/*
 * Drives the account views' adapter and the settings adapter, both wrapped around the one service
 * the browser sign-in fixture owns, and checks that each sees the same state. Tests change the
 * service through an adapter: a browser flow finished by handing a redirect to handleOpenURL, a
 * direct sign-in, account status syncs, deletion, or the keep-signed-in switch. Backend and token
 * answers are scripted with server.on before the call that needs them. Two signal spies count
 * stateChanged emissions, so a test can check how many notifications an action raised, not just
 * the state it left behind.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "BrowserSignInFixture.h"
#include "auth/SecretItemBackend.h"
#include "localisation/LocalizationTable.h"
#include "localisation/Localizer.h"
#include "views/account/AccountAvatarStoreImages.h"
#include "views/account/AccountSheetModel.h"
#include "views/account/AuthenticationServiceAccess.h"
#include "views/settings/AuthenticationSettingsAccount.h"

using namespace lumerant;
using namespace lumerant::test;

namespace {

// The views' adapters over the real service, its browser flows answered by the test and the
// identity service and backend by the fake server.
class AuthenticationAdaptersTest : public BrowserSignInFixture
{
protected:
    // Both adapters hold the same service, so a change made through one shows in the other. They
    // are initialised after the base fixture, which has already built that service.
    AuthenticationServiceAccess accountViews{service};
    AuthenticationSettingsAccount settings{service};
    // The spies exist from construction on, so the tests compare counts taken before and after an
    // action rather than absolute numbers.
    QSignalSpy accountViewsChanges{&accountViews, &AuthenticationAccess::stateChanged};
    QSignalSpy settingsChanges{&settings, &SettingsAccount::stateChanged};
};

} // namespace

TEST_F(AuthenticationAdaptersTest, SignInSeenThroughTheAccountViewsAdapter)
{
    // Before any sign-in the display name falls back to the localized "account" text for the
    // fixture's preferences, and verification reads pending, not standard.
    EXPECT_FALSE(accountViews.isSignedIn());
    EXPECT_EQ(accountViews.displayName(), Localizer::textFor(defaults, QStringLiteral("account")));
    EXPECT_EQ(accountViews.accountVerificationStatus(), AccountVerificationStatus::pending);

    // Opening the browser flow leaves the service working until a redirect arrives. Both spies
    // must have seen the same number of changes, because the two adapters relay one service.
    accountViews.startGoogleAuthorization(std::nullopt);
    ASSERT_EQ(browser->opened.size(), 1);
    EXPECT_TRUE(accountViews.isWorking());
    EXPECT_TRUE(settings.isWorking());
    EXPECT_GT(accountViewsChanges.size(), 0);
    EXPECT_EQ(accountViewsChanges.size(), settingsChanges.size());

    // The redirect must echo the state value the service put in the URL it opened, which lastState
    // reads back. A true result means the service took the URL as its own.
    ASSERT_TRUE(service.handleOpenURL(googleRedirect(QStringLiteral("state=%1&code=auth-code").arg(lastState()))));
    // The code exchange and the account lookup run over the fake server after handleOpenURL
    // returns, so the test waits for a resolved status with no work left before reading the
    // profile.
    ASSERT_TRUE(waitUntil([this] { return accountViews.isAccountStatusResolved() && !accountViews.isWorking(); }));
    EXPECT_TRUE(accountViews.isSignedIn());
    EXPECT_TRUE(settings.isSignedIn());
    ASSERT_TRUE(accountViews.user());
    EXPECT_EQ(accountViews.user()->id, QStringLiteral("uid"));
    EXPECT_EQ(accountViews.displayName(), QStringLiteral("Ada Google"));
    EXPECT_EQ(accountViews.providerNames(), QStringLiteral("Google"));
    EXPECT_TRUE(accountViews.hasGoogleProvider());
    EXPECT_FALSE(accountViews.hasAppleProvider());
    EXPECT_EQ(accountViews.accountVerificationStatus(), AccountVerificationStatus::standard);
    EXPECT_EQ(accountViews.availableCreditUnits(), 9);
    EXPECT_EQ(accountViews.organizationDisplayName(), std::nullopt);
    EXPECT_FALSE(accountViews.errorMessage());

    // A link goes to the signed-in user; Apple's sign-in runs with the sign-in purpose (asking
    // for name and e-mail, which a link does not).
    accountViews.linkWithApple();
    // The link opens a second URL with no scope item. cancelSignIn ends the flow at once, without
    // an event-loop turn, so isWorking is already false on the next line.
    ASSERT_EQ(browser->opened.size(), 2);
    EXPECT_FALSE(QUrlQuery(browser->opened.last()).hasQueryItem(QStringLiteral("scope")));
    accountViews.cancelSignIn();
    EXPECT_FALSE(accountViews.isWorking());

    // After sign-out the credit units are empty rather than zero. A fresh sign-in with Apple asks
    // for the "name email" scope that the link left out.
    accountViews.signOut();
    EXPECT_FALSE(accountViews.isSignedIn());
    EXPECT_FALSE(accountViews.availableCreditUnits());
    accountViews.startAppleSignIn();
    ASSERT_EQ(browser->opened.size(), 3);
    EXPECT_EQ(queryValue(browser->opened.last(), QStringLiteral("scope")), QStringLiteral("name email"));
}

TEST_F(AuthenticationAdaptersTest, ErrorShownAndClearedThroughTheAdapter)
{
    accountViews.startGoogleAuthorization(std::nullopt);
    // An access_denied redirect ends the flow with an error message instead of a signed-in user.
    ASSERT_TRUE(service.handleOpenURL(googleRedirect(QStringLiteral("state=%1&error=access_denied").arg(lastState()))));
    ASSERT_TRUE(waitUntil([this] { return !accountViews.isWorking(); }));
    ASSERT_TRUE(accountViews.errorMessage());
    EXPECT_FALSE(accountViews.errorMessage()->contains(lastState())) << "the callback's values stay out of the text";

    // Clearing through the adapter also clears the service's own message and raises exactly one
    // stateChanged.
    const qsizetype before = accountViewsChanges.size();
    accountViews.clearErrorMessage();
    EXPECT_FALSE(accountViews.errorMessage());
    EXPECT_FALSE(service.errorMessage());
    EXPECT_EQ(accountViewsChanges.size(), before + 1);
}

TEST_F(AuthenticationAdaptersTest, StatusRefreshesThroughTheAdapter)
{
    signInDirectly();
    // A 404 for the account leaves the status unresolved and sets it retrying, with an error
    // message. A retry answered with a 3-unit standard account resolves it and clears the error.
    server.on("GET", accountPath, FakeResponse::json("{}", 404));
    QCoro::waitFor(accountViews.refreshAccountStatus());
    EXPECT_FALSE(accountViews.isAccountStatusResolved());
    EXPECT_TRUE(accountViews.isAccountStatusRetrying());
    EXPECT_TRUE(accountViews.accountStatusErrorMessage());

    server.on("GET", accountPath, FakeResponse::json(standardAccount(3)));
    QCoro::waitFor(accountViews.retryAccountStatusSync());
    EXPECT_TRUE(accountViews.isAccountStatusResolved());
    EXPECT_FALSE(accountViews.isAccountStatusRetrying());
    EXPECT_FALSE(accountViews.accountStatusErrorMessage());
    EXPECT_EQ(accountViews.availableCreditUnits(), 3);

    // A 426 marks the account as needing an app update. The token endpoint is scripted so that
    // refreshToken stores id-2, which the test access reads from the service.
    server.on("GET", accountPath, FakeResponse::json(R"({"error":"upgrade"})", 426));
    server.on("POST", tokenPath, FakeResponse::json(refreshReply(QStringLiteral("id-2"), QStringLiteral("refresh-2"), QStringLiteral("uid"))));
    QCoro::waitFor(accountViews.refreshToken());
    EXPECT_EQ(access.idToken(), QStringLiteral("id-2"));
    EXPECT_TRUE(accountViews.accountStatusUpdateRequired());
}

TEST_F(AuthenticationAdaptersTest, DeletionThroughTheSettingsAdapter)
{
    // A failure shows the deletion's text until the user dismisses it.
    signInDirectly();
    server.on("POST", tokenPath, FakeResponse::json(refreshReply(QStringLiteral("id-2"), QStringLiteral("refresh-2"), QStringLiteral("uid"))));
    // A 503 fails the deletion: the user stays signed in and the message is the serviceError copy
    // in the preferences' language.
    server.on("DELETE", accountPath, FakeResponse::empty(503));
    QCoro::waitFor(settings.deleteAccount());
    EXPECT_FALSE(settings.isDeletingAccount());
    EXPECT_TRUE(settings.isSignedIn());
    EXPECT_EQ(settings.accountDeletionErrorMessage(),
              AccountDeletionCopy::text(AccountDeletionCopyKey::serviceError, Localizer::languageFor(defaults)));
    const qsizetype before = settingsChanges.size();
    settings.clearAccountDeletionErrorMessage();
    EXPECT_FALSE(settings.accountDeletionErrorMessage());
    EXPECT_EQ(settingsChanges.size(), before + 1);

    server.on("DELETE", accountPath, FakeResponse::empty(204));
    bool finished = false;
    // The second deletion is not awaited, so isDeletingAccount can be seen true while the request
    // is in flight. QCoro::connect runs the lambda when the task completes.
    QCoro::connect(settings.deleteAccount(), &settings, [&finished] { finished = true; });
    EXPECT_TRUE(settings.isDeletingAccount());
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_FALSE(settings.isDeletingAccount());
    EXPECT_FALSE(settings.isSignedIn());
    EXPECT_FALSE(accountViews.isSignedIn());
    EXPECT_FALSE(settings.accountDeletionErrorMessage());
    // The server saw both deletions, the failed one and the one that succeeded.
    EXPECT_EQ(server.requests("DELETE", accountPath).size(), 2);
}

TEST_F(AuthenticationAdaptersTest, KeepSignedInSwitchKeepsTheUserSignedIn)
{
    signInDirectly();
    // Writes the current session to the keyring, so the switch below has a saved session to remove
    // and write again.
    service.persistCurrentSession(false);
    ASSERT_TRUE(savedSession());

    // Turning the switch off deletes the saved session but keeps the user signed in, and stores
    // false under a key suffixed with the fixture's distribution channel.
    settings.setSessionPersistenceEnabled(false);
    EXPECT_FALSE(savedSession());
    EXPECT_TRUE(settings.isSignedIn());
    EXPECT_EQ(defaults.boolean(QStringLiteral("authenticationKeepSignedIn.developer-id")), false);

    settings.setSessionPersistenceEnabled(true);
    ASSERT_TRUE(savedSession());
    EXPECT_EQ(savedSession()->refreshToken, QStringLiteral("refresh-1"));
    EXPECT_EQ(defaults.boolean(QStringLiteral("authenticationKeepSignedIn.developer-id")), true);
}

TEST_F(AuthenticationAdaptersTest, DeletionTextsComeFromTheDeletionCopy)
{
    using Text = SettingsAccount::DeletionText;
    // Pairs each deletion text the settings adapter offers with its copy key. The loop checks
    // every pair in four languages, so no language can return a different or empty text.
    const std::pair<Text, AccountDeletionCopyKey> rows[] = {
        {Text::title, AccountDeletionCopyKey::title},
        {Text::summary, AccountDeletionCopyKey::summary},
        {Text::working, AccountDeletionCopyKey::working},
        {Text::confirmTitle, AccountDeletionCopyKey::confirmTitle},
        {Text::confirmMessage, AccountDeletionCopyKey::confirmMessage},
        {Text::confirmAction, AccountDeletionCopyKey::confirmAction},
        {Text::errorTitle, AccountDeletionCopyKey::errorTitle},
    };
    for (const AppLanguage language : {AppLanguage::zhHans, AppLanguage::ko, AppLanguage::en, AppLanguage::ja}) {
        for (const auto &[text, key] : rows) {
            EXPECT_EQ(settings.deletionText(text, language), AccountDeletionCopy::text(key, language));
            EXPECT_FALSE(settings.deletionText(text, language).isEmpty());
        }
    }
}

TEST_F(AuthenticationAdaptersTest, SignOutOnTheAccountSheetSaysWhenTheSavedSessionStays)
{
    Localizer localizer(defaults, LocalizationTable::builtIn());
    localizer.setSelected(QStringLiteral("en"));
    AccountAvatarStoreImages images(avatars);
    AccountSheetModel sheet(localizer, accountViews, images);
    sheet.setPresented(true);

    // Runs twice, forcing the keyring's remove to succeed and then to fail. In both cases the user
    // is signed out and the sheet stays open. Only a failed removal keeps the saved session and
    // shows the signOutSessionKept dialog.
    for (const bool deletionFails : {false, true}) {
        SCOPED_TRACE(deletionFails ? "the keyring keeps the session" : "the session is deleted");
        signInDirectly();
        service.persistCurrentSession(false);
        ASSERT_TRUE(savedSession());
        ASSERT_TRUE(sheet.isSignedIn());
        keyring->forceStatus(InMemorySecretItemBackend::Operation::remove,
                             deletionFails ? SecretStatus::failure : SecretStatus::success);
        sheet.signOut();
        EXPECT_FALSE(sheet.isSignedIn());
        EXPECT_TRUE(sheet.isPresented());
        EXPECT_EQ(savedSession().has_value(), deletionFails);
        EXPECT_EQ(sheet.showingErrorDialog(), deletionFails);
        EXPECT_EQ(sheet.errorDialogMessage(), deletionFails ? localizer.t(QStringLiteral("signOutSessionKept")) : QString());
        // Dismissing the dialog leaves no error on the adapter, so the next pass starts clean
        // after signing in again.
        sheet.confirmError();
        EXPECT_FALSE(accountViews.errorMessage());
    }
}
