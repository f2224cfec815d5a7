// The account sheet: its texts and sections by state, its dialogs and Escape, the account-status
// refresh keyed by the signed-in identity, and sign-out.
#include <functional>

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "views/account/AccountAvatarModel.h"
#include "views/account/AccountSheetModel.h"
#include "views/account/FakeAccountAvatarImages.h"
#include "views/account/FakeAuthenticationAccess.h"
#include "views/common/ViewsTestSupport.h"

using namespace lumerant;
using namespace lumerant::test;

namespace {

// Members are built in declaration order, so the localizer, fake service and image store exist
// before the sheet that takes references to them, and outlive it.
struct SheetFixture
{
    TestLocalizer l;
    FakeAuthenticationAccess account;
    FakeAvatarImages images;
    AccountSheetModel sheet{*l, account, images};
};

TEST(AccountSheet, SignedOutShowsTheSignInTitleAndBothButtonsStartTheirFlow)
{
    SheetFixture f;
    // Presenting while signed out starts no status refresh: there is no identity to refresh for.
    f.sheet.setPresented(true);
    EXPECT_EQ(f.sheet.title(), QStringLiteral("Sign in to KOVRA"));
    EXPECT_TRUE(f.sheet.showsSubtitle());
    EXPECT_EQ(f.account.calls.refreshAccountStatus, 0);

    f.sheet.signInWithGoogle();
    f.sheet.signInWithApple();
    EXPECT_EQ(f.account.calls.googleSignIn, 1);
    EXPECT_EQ(f.account.calls.appleSignIn, 1);

    // While the service reports work in progress, a second sign-in is refused. Cancelling goes to
    // the fake, which clears isWorking and publishes, so the sheet stops reporting work.
    f.account.state.isWorking = true;
    f.account.publish();
    EXPECT_TRUE(f.sheet.isWorking());
    f.sheet.signInWithGoogle();
    EXPECT_EQ(f.account.calls.googleSignIn, 1) << "no second flow while one runs";
    f.sheet.cancelSignIn();
    EXPECT_EQ(f.account.calls.cancelSignIn, 1);
    EXPECT_FALSE(f.sheet.isWorking());
}

TEST(AccountSheet, StatusRefreshesOncePerIdentityWhilePresented)
{
    SheetFixture f;
    // The sign-in publishes, but the sheet is not presented, so no refresh is counted.
    f.account.signIn(FakeAuthenticationAccess::makeUser(QStringLiteral("u1")));
    EXPECT_EQ(f.account.calls.refreshAccountStatus, 0) << "not presented";

    f.sheet.setPresented(true);
    EXPECT_EQ(f.sheet.title(), QStringLiteral("Account Details"));
    EXPECT_FALSE(f.sheet.showsSubtitle());
    EXPECT_EQ(f.account.calls.refreshAccountStatus, 1);

    // Linking Apple keeps the identity.
    f.account.state.user->providerIDs.insert(appleProviderID);
    f.account.publish();
    EXPECT_EQ(f.account.calls.refreshAccountStatus, 1);

    // Signing out refreshes nothing. Signing in as a different user while presented refreshes once
    // more.
    f.account.signOut();
    EXPECT_EQ(f.account.calls.refreshAccountStatus, 1);
    f.account.signIn(FakeAuthenticationAccess::makeUser(QStringLiteral("u2")));
    EXPECT_EQ(f.account.calls.refreshAccountStatus, 2);

    // Hiding and showing again refreshes even for the same identity.
    f.sheet.setPresented(false);
    f.sheet.setPresented(true);
    EXPECT_EQ(f.account.calls.refreshAccountStatus, 3) << "each presentation refreshes";
}

// The expected visibility of each part of the sheet for one signed-in state. setUp edits the
// fake's state after sign-in without publishing, so each check reads the fake's getters as they
// stand.
struct SectionRow
{
    const char *name;
    std::function<void(FakeAuthenticationAccess::State &)> setUp;
    bool statusRow;
    bool updateRow;
    bool linkSection;
    bool linkGoogle;
    bool linkApple;
    bool linkCancel;
    bool refreshEnabled;
    bool capsule;
};

TEST(AccountSheet, SignedInSectionsFollowTheServiceState)
{
    using S = FakeAuthenticationAccess::State;
    auto providers = [](QSet<QString> ids) { return [ids](S &s) { s.user->providerIDs = ids; }; };
    // For example, with Google only, the status row shows and the link section offers Apple alone.
    // While linking, Cancel replaces the link buttons and refresh is disabled. With no known
    // provider, both link buttons show and the capsule hides. When an update is required, its own
    // row replaces the status row; once resolved, that row hides too.
    const QList<SectionRow> rows{
        {"Google only, pending", providers({googleProviderID}), true, false, true, false, true, false, true, true},
        {"both, resolved", [](S &s) { s.user->providerIDs = {googleProviderID, appleProviderID}; s.resolved = true; },
         false, false, false, false, false, false, true, true},
        {"Apple only while linking", [](S &s) { s.user->providerIDs = {appleProviderID}; s.isWorking = true; },
         true, false, true, false, false, true, false, true},
        {"no known provider", providers({QStringLiteral("password")}), true, false, true, true, true, false, true, false},
        {"update required", [](S &s) { s.updateRequired = true; s.retrying = true; },
         false, true, true, false, true, false, true, true},
        {"resolved and update required", [](S &s) { s.updateRequired = true; s.resolved = true; },
         false, false, true, false, true, false, true, true},
    };
    for (const SectionRow &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh fixture for each row keeps one row's state from leaking into the next.
        SheetFixture f;
        f.account.signIn(FakeAuthenticationAccess::makeUser(QStringLiteral("u1")));
        row.setUp(f.account.state);
        EXPECT_EQ(f.sheet.showsStatusRow(), row.statusRow);
        EXPECT_EQ(f.sheet.showsUpdateRequiredRow(), row.updateRow);
        EXPECT_EQ(f.sheet.showsLinkSection(), row.linkSection);
        EXPECT_EQ(f.sheet.showsLinkGoogle(), row.linkGoogle);
        EXPECT_EQ(f.sheet.showsLinkApple(), row.linkApple);
        EXPECT_EQ(f.sheet.showsLinkCancel(), row.linkCancel);
        EXPECT_EQ(f.sheet.refreshEnabled(), row.refreshEnabled);
        EXPECT_EQ(f.sheet.showsProviderCapsule(), row.capsule);
    }
}

TEST(AccountSheet, IdentityTextsAreOneLineAndABlankOrganisationIsNone)
{
    SheetFixture f;
    auto user = FakeAuthenticationAccess::makeUser(QStringLiteral("u1"), {googleProviderID, appleProviderID});
    // The email carries a newline and bidi isolate characters. The expected text turns the newline
    // into a space and drops U+2066 and U+2069.
    user.email = QStringLiteral("a@b.example\n\u2066evil\u2069");
    f.account.signIn(user);
    f.account.state.displayName = QStringLiteral("<b>Ann</b>\r\nLee");
    // Markup stays as literal text, and CR LF collapses to a single space.
    EXPECT_EQ(f.sheet.displayName(), QStringLiteral("<b>Ann</b> Lee"));
    EXPECT_EQ(f.sheet.email(), QStringLiteral("a@b.example evil"));
    // The capsule wraps the fake's provider names, "Google · Apple", in the localized "Linked"
    // text.
    EXPECT_EQ(f.sheet.providerCapsuleText(), QStringLiteral("Linked Google · Apple"));
    EXPECT_EQ(f.sheet.avatar()->content(), AccountAvatarModel::Content::Google);

    // A name made only of spaces counts as no organisation, and U+2028 inside a name becomes a
    // space.
    f.account.state.organizationDisplayName = QStringLiteral("   ");
    EXPECT_FALSE(f.sheet.showsOrganization());
    f.account.state.organizationDisplayName = QStringLiteral("Acme\u2028Labs");
    EXPECT_TRUE(f.sheet.showsOrganization());
    EXPECT_EQ(f.sheet.organizationName(), QStringLiteral("Acme Labs"));
}

TEST(AccountSheet, StatusRowSaysPendingRetryingOrTheError)
{
    SheetFixture f;
    f.account.signIn(FakeAuthenticationAccess::makeUser(QStringLiteral("u1")));
    // Signed in but unresolved, the row reads as pending, with the help text from the table and
    // the exclamation symbol.
    EXPECT_EQ(f.sheet.statusRowTitle(), QStringLiteral("Account sync pending"));
    EXPECT_EQ(f.sheet.statusRowDetail(), f.l->t(QStringLiteral("accountStatusPendingHelp")));
    EXPECT_EQ(f.sheet.statusRowSymbol(), QStringLiteral("exclamationmark.circle"));

    // While retrying, the title changes and the detail is the service's error exactly as written.
    f.account.state.retrying = true;
    f.account.state.statusError = QStringLiteral("The network connection was lost.");
    EXPECT_EQ(f.sheet.statusRowTitle(), QStringLiteral("Account sync failed; retrying automatically…"));
    EXPECT_EQ(f.sheet.statusRowDetail(), QStringLiteral("The network connection was lost."));
    EXPECT_EQ(f.sheet.statusRowSymbol(), QStringLiteral("arrow.triangle.2.circlepath"));

    f.sheet.retryAccountStatus();
    EXPECT_EQ(f.account.calls.retryAccountStatusSync, 1);

    // A refused client version: the row says to update, without detail or retry.
    f.account.state.updateRequired = true;
    EXPECT_EQ(f.sheet.statusRowTitle(), QStringLiteral("Update to the latest version to continue"));
    EXPECT_EQ(f.sheet.statusRowDetail(), QString());
    EXPECT_FALSE(f.sheet.statusRowOffersRetry());
    // Reset so that the next check sees a refresh in progress on its own.
    f.account.state.updateRequired = false;

    // During a refresh, retry is disabled and a call to it is ignored, so the count stays at one.
    f.account.state.refreshing = true;
    EXPECT_FALSE(f.sheet.retryEnabled());
    f.sheet.retryAccountStatus();
    EXPECT_EQ(f.account.calls.retryAccountStatusSync, 1);
}

TEST(AccountSheet, ConfirmingALinkClosesItsDialogBeforeTheLinkStarts)
{
    SheetFixture f;
    f.account.signIn(FakeAuthenticationAccess::makeUser(QStringLiteral("u1"), {}));
    // Starts true so that the checks fail if the link call never runs the hook.
    bool dialogOpenAtLink = true;
    // Runs inside the fake's link call and records whether either consent dialog was still showing
    // at that moment.
    f.account.onLink = [&] { dialogOpenAtLink = f.sheet.showingGoogleLinkConsent() || f.sheet.showingAppleLinkConsent(); };

    f.sheet.requestGoogleLink();
    EXPECT_TRUE(f.sheet.showingGoogleLinkConsent());
    EXPECT_EQ(f.account.calls.linkGoogle, 0) << "the button only asks";
    f.sheet.confirmGoogleLink();
    EXPECT_EQ(f.account.calls.linkGoogle, 1);
    EXPECT_FALSE(dialogOpenAtLink);

    // Cancelling closes the consent dialog without calling the service.
    f.sheet.requestAppleLink();
    f.sheet.cancelAppleLink();
    EXPECT_FALSE(f.sheet.showingAppleLinkConsent());
    EXPECT_EQ(f.account.calls.linkApple, 0);
    f.sheet.requestAppleLink();
    f.sheet.confirmAppleLink();
    EXPECT_EQ(f.account.calls.linkApple, 1);
    EXPECT_FALSE(dialogOpenAtLink);
}

TEST(AccountSheet, EscapeActsOnTheTopmostDialogOnly)
{
    SheetFixture f;
    f.account.signIn(FakeAuthenticationAccess::makeUser(QStringLiteral("u1"), {}));
    f.sheet.setPresented(true);
    QSignalSpy dismissed(&f.sheet, &AccountSheetModel::dismissRequested);

    // The Apple consent dialog opens first and the error arrives over it, so the error dialog is
    // on top.
    f.sheet.requestAppleLink();
    f.account.state.errorMessage = QStringLiteral("Sign-in failed");
    f.account.publish();
    // Escape on the error dialog changes nothing: not that dialog, the consent under it, or the
    // sheet.
    f.sheet.escape();
    EXPECT_TRUE(f.sheet.showingErrorDialog()) << "the error dialog has no cancel button";
    EXPECT_TRUE(f.sheet.showingAppleLinkConsent());
    EXPECT_EQ(dismissed.size(), 0);

    // Confirming clears the service's error, since the fake resets it and publishes. Each later
    // Escape then removes one layer: first the consent dialog, then the sheet.
    f.sheet.confirmError();
    EXPECT_FALSE(f.account.errorMessage());
    f.sheet.escape();
    EXPECT_FALSE(f.sheet.showingAppleLinkConsent());
    EXPECT_EQ(dismissed.size(), 0);

    f.sheet.escape();
    EXPECT_EQ(dismissed.size(), 1);
}

TEST(AccountSheet, SignOutCallsTheServiceOnceAndStaysOpenSignedOut)
{
    SheetFixture f;
    f.account.signIn(FakeAuthenticationAccess::makeUser(QStringLiteral("u1")));
    f.sheet.setPresented(true);
    QSignalSpy dismissed(&f.sheet, &AccountSheetModel::dismissRequested);

    // The fake resets all its state and publishes. The sheet stays presented, now showing sign-in,
    // and requests no dismissal.
    f.sheet.signOut();
    EXPECT_EQ(f.account.calls.signOut, 1);
    EXPECT_EQ(dismissed.size(), 0);
    EXPECT_TRUE(f.sheet.isPresented());
    EXPECT_FALSE(f.sheet.isSignedIn());
    EXPECT_EQ(f.sheet.title(), QStringLiteral("Sign in to KOVRA"));
    EXPECT_FALSE(f.sheet.showingErrorDialog());
}

TEST(AccountSheet, SignOutThatKeepsTheSavedSessionSaysSoUntilConfirmed)
{
    SheetFixture f;
    f.account.signIn(FakeAuthenticationAccess::makeUser(QStringLiteral("u1")));
    // Makes the fake's signOut leave an error message after clearing the user.
    f.account.sessionDeletionFails = true;
    f.sheet.setPresented(true);

    f.sheet.signOut();
    EXPECT_FALSE(f.sheet.isSignedIn());
    EXPECT_TRUE(f.sheet.showingErrorDialog());
    // The sheet shows its own localized signOutSessionKept text rather than the fake's wording,
    // and the English text names the keyring.
    EXPECT_EQ(f.sheet.errorDialogMessage(), f.l->t(QStringLiteral("signOutSessionKept")));
    EXPECT_TRUE(f.sheet.errorDialogMessage().contains(QStringLiteral("keyring")));

    f.sheet.confirmError();
    EXPECT_FALSE(f.sheet.showingErrorDialog());
    // A later, unrelated failure is shown as the service words it.
    f.account.state.errorMessage = QStringLiteral("The browser sign-in was cancelled.");
    f.account.publish();
    EXPECT_EQ(f.sheet.errorDialogMessage(), QStringLiteral("The browser sign-in was cancelled."));
}

TEST(AccountSheet, ContentIsDisabledWhileTheAccountIsDeletedAndRefreshWhileWorking)
{
    SheetFixture f;
    f.account.signIn(FakeAuthenticationAccess::makeUser(QStringLiteral("u1")));
    // A session refresh calls the token refresh once, and is ignored while the service is working.
    f.sheet.refreshSession();
    EXPECT_EQ(f.account.calls.refreshToken, 1);
    f.account.state.isWorking = true;
    f.sheet.refreshSession();
    EXPECT_EQ(f.account.calls.refreshToken, 1);
    // While the account is being deleted, the whole content is disabled.
    f.account.state.isDeletingAccount = true;
    EXPECT_FALSE(f.sheet.contentEnabled());
}

TEST(SignInErrorDialogs, OnlyOneShowsTheMessage)
{
    // Of the three cases checked, only the first argument true with the second false shows the
    // message.
    EXPECT_TRUE(rootShowsSignInError(true, false));
    EXPECT_FALSE(rootShowsSignInError(true, true));
    EXPECT_FALSE(rootShowsSignInError(false, false));
}

} // namespace
