// The account sheet and the credits page as a user sees them: real QML over fake services.
#include <gtest/gtest.h>

#include <QColor>
#include <QQuickItem>
#include <QQuickWindow>

#include <QSignalSpy>
#include <QTest>

#include "support/views/ViewHarness.h"
#include "localisation/Localizer.h"
#include "views/account/AccountAvatarModel.h"
#include "views/account/AccountSheetModel.h"
#include "views/account/FakeAccountAvatarImages.h"
#include "views/account/FakeAuthenticationAccess.h"
#include "views/account/PurchaseStore.h"
#include "views/account/PurchaseStoreTestAccess.h"
#include "views/account/RechargePage.h"
#include "views/common/ViewsTestSupport.h"

using namespace lumerant;
using namespace lumerant::test;

namespace {

// Depth-first search that collects every item with the given objectName, hidden or not, anywhere
// under the starting item.
void collectNamed(QQuickItem *item, const QString &name, QList<QQuickItem *> &found)
{
    if (item->objectName() == name)
        found.append(item);
    for (QQuickItem *child : item->childItems())
        collectNamed(child, name, found);
}

// A one-entry initial-property map. It passes the object as a QObject pointer to the property the
// QML view declares as required.
QVariantMap with(const char *name, QObject *object)
{
    return {{QString::fromLatin1(name), QVariant::fromValue(object)}};
}

// The services outlive the view, as the application's do.
struct SheetView
{
    TestLocalizer l;
    FakeAuthenticationAccess account;
    FakeAvatarImages images;
    AccountSheetModel sheet{*l, account, images};
    ViewHarness view;

    // Loads AccountSheet from the Lumerant.Views module with the model as its sheet and lets it
    // settle. Tests set the fake's state before calling this when the first frame must reflect it.
    void open()
    {
        view.load(QStringLiteral("Lumerant.Views"), QStringLiteral("AccountSheet"), with("sheet", &sheet));
        view.settle();
    }
};

TEST(AccountSheetView, SignedOutButtonsStartTheFlowsAndWaitWhileOneRuns)
{
    SheetView f;
    f.open();
    EXPECT_EQ(f.view.text(QStringLiteral("accountSheetTitle")), QStringLiteral("Sign in to KOVRA"));
    EXPECT_TRUE(f.view.isVisible(QStringLiteral("accountSheetSubtitle")));
    // Both sign-in buttons share one fixed size of 375 by 30.
    EXPECT_EQ(f.view.size(QStringLiteral("googleLoginButton")), QSizeF(375, 30));
    EXPECT_EQ(f.view.size(QStringLiteral("appleLoginButton")), QSizeF(375, 30));
    EXPECT_TRUE(f.view.isVisible(QStringLiteral("googleLoginLogo")));

    f.view.click(QStringLiteral("googleLoginButton"));
    f.view.click(QStringLiteral("appleLoginButton"));
    EXPECT_EQ(f.account.calls.googleSignIn, 1);
    EXPECT_EQ(f.account.calls.appleSignIn, 1);

    f.account.state.isWorking = true;
    f.account.publish();
    f.view.settle();
    EXPECT_FALSE(f.view.isEnabled(QStringLiteral("googleLoginButton")));
    EXPECT_FALSE(f.view.isEnabled(QStringLiteral("appleLoginButton")));
    // Disabled buttons are drawn at 0.55 opacity, and a click on one starts no flow.
    EXPECT_DOUBLE_EQ(f.view.property(QStringLiteral("googleLoginButton"), "opacity").toDouble(), 0.55);
    f.view.click(QStringLiteral("googleLoginButton"));
    EXPECT_EQ(f.account.calls.googleSignIn, 1);
    ASSERT_TRUE(f.view.isVisible(QStringLiteral("signInProgressRow")));
    // Cancel clears isWorking in the fake, so after settling the progress row hides.
    f.view.click(QStringLiteral("signInCancelButton"));
    EXPECT_EQ(f.account.calls.cancelSignIn, 1);
    f.view.settle();
    EXPECT_FALSE(f.view.isVisible(QStringLiteral("signInProgressRow")));
}

TEST(AccountSheetView, AppleButtonInvertsWithTheScheme)
{
    SheetView f;
    // The scheme is set before loading, then switched live; settling lets the bindings pick up the
    // new colours.
    f.view.stores().setAppearance(QStringLiteral("light"));
    f.open();
    EXPECT_EQ(f.view.property(QStringLiteral("appleLoginFill"), "color").value<QColor>(), QColor(Qt::black));
    EXPECT_EQ(f.view.property(QStringLiteral("appleLoginCaption"), "color").value<QColor>(), QColor(Qt::white));
    f.view.stores().setAppearance(QStringLiteral("dark"));
    f.view.settle();
    EXPECT_EQ(f.view.property(QStringLiteral("appleLoginFill"), "color").value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(f.view.property(QStringLiteral("appleLoginCaption"), "color").value<QColor>(), QColor(Qt::black));
}

TEST(AccountSheetView, OpeningSignedInRefreshesOnceAndLinkingKeepsTheIdentity)
{
    SheetView f;
    f.account.signIn(FakeAuthenticationAccess::makeUser(QStringLiteral("u1")));
    f.open();
    // Opening the view presents the sheet, which starts the one status refresh for this identity.
    EXPECT_EQ(f.account.calls.refreshAccountStatus, 1);
    EXPECT_EQ(f.view.text(QStringLiteral("accountSheetTitle")), QStringLiteral("Account Details"));
    EXPECT_FALSE(f.view.isVisible(QStringLiteral("accountSheetSubtitle")));
    EXPECT_TRUE(f.view.isVisible(QStringLiteral("accountStatusRow")));
    EXPECT_EQ(f.view.text(QStringLiteral("linkedProvidersText")), QStringLiteral("Linked Google"));

    f.view.click(QStringLiteral("linkAppleButton"));
    f.view.settle();
    ASSERT_TRUE(f.view.isVisible(QStringLiteral("appleLinkConsentDialog")));
    bool dialogShownAtLink = true;
    f.account.onLink = [&] { dialogShownAtLink = f.sheet.showingAppleLinkConsent(); };
    // Return accepts the consent dialog. The hook checks that the dialog had already closed when
    // the link began.
    f.view.pressKey(Qt::Key_Return);
    EXPECT_EQ(f.account.calls.linkApple, 1);
    EXPECT_FALSE(dialogShownAtLink);

    // With both providers linked, the link section hides and no new refresh starts, because the
    // identity is unchanged.
    f.account.state.user->providerIDs.insert(appleProviderID);
    f.account.publish();
    f.view.settle();
    EXPECT_EQ(f.account.calls.refreshAccountStatus, 1);
    EXPECT_FALSE(f.view.isVisible(QStringLiteral("linkSection")));
}

TEST(AccountSheetView, SignOutLeavesTheSheetOpenSignedOut)
{
    SheetView f;
    f.account.signIn(FakeAuthenticationAccess::makeUser(QStringLiteral("u1")));
    f.open();
    QSignalSpy dismissed(&f.sheet, &AccountSheetModel::dismissRequested);
    f.view.click(QStringLiteral("signOutButton"));
    f.view.settle();
    EXPECT_EQ(f.account.calls.signOut, 1);
    EXPECT_EQ(dismissed.size(), 0);
    EXPECT_TRUE(f.view.isVisible(QStringLiteral("signedOutContent")));
}

// Signing in (the browser's hand-off ends it while the sheet waits) and out replace the control
// that held the keys: they land on the sheet's first control, where Tab and a screen reader go on.
TEST(AccountSheetView, SigningInOrOutLeavesTheKeysOnTheFirstControl)
{
    SheetView f;
    f.open();
    // The objectName of the item that holds active focus, or an empty string when none does.
    const auto focused = [&f] {
        const QQuickItem *item = f.view.window()->activeFocusItem();
        return item ? item->objectName() : QString();
    };
    // Focus is given with the Tab reason, as if the user had tabbed there; Space then presses the
    // button.
    f.view.find(QStringLiteral("googleLoginButton"))->forceActiveFocus(Qt::TabFocusReason);
    f.view.pressKey(Qt::Key_Space);
    ASSERT_EQ(f.account.calls.googleSignIn, 1);
    // The fake completes the sign-in, so the signed-out controls give way to the signed-in ones
    // while the test watches where focus lands.
    f.account.signIn(FakeAuthenticationAccess::makeUser(QStringLiteral("u1")));
    f.view.settle();
    ASSERT_EQ(f.view.text(QStringLiteral("accountSheetTitle")), QStringLiteral("Account Details"));
    EXPECT_EQ(focused(), QStringLiteral("accountSheetClose"));

    f.view.find(QStringLiteral("signOutButton"))->forceActiveFocus(Qt::TabFocusReason);
    f.view.pressKey(Qt::Key_Space);
    f.view.settle();
    ASSERT_TRUE(f.view.isVisible(QStringLiteral("signedOutContent")));
    EXPECT_EQ(focused(), QStringLiteral("accountSheetClose"));
}

TEST(AccountSheetView, EscapeOverTheErrorDialogKeepsTheSheetAndPlainTextStaysPlain)
{
    SheetView f;
    f.open();
    QSignalSpy dismissed(&f.sheet, &AccountSheetModel::dismissRequested);
    // The service's message carries an image tag, so rich-text rendering would show it
    // differently.
    f.account.state.errorMessage = QStringLiteral("<img src=https://example.com/x.png> failed");
    f.account.publish();
    f.view.settle();
    ASSERT_TRUE(f.view.isVisible(QStringLiteral("signInErrorDialog")));
    // Markup from the service is shown as written, never rendered (nor its image fetched).
    QList<QQuickItem *> messages;
    // The dialog covers the whole window, so its card lies outside the sheet under test.
    collectNamed(f.view.window()->contentItem(), QStringLiteral("inWindowDialogMessage"), messages);
    bool shown = false;
    for (QQuickItem *message : messages) {
        if (message->property("text").toString() == f.account.errorMessage()) {
            shown = true;
            // A textFormat of 0 is Text.PlainText in QtQuick.
            EXPECT_EQ(message->property("textFormat").toInt(), 0) << "plain text";
        }
    }
    EXPECT_TRUE(shown);

    // Escape leaves the error dialog and the sheet in place. Return confirms the error, and only
    // the next Escape dismisses the sheet.
    f.view.pressKey(Qt::Key_Escape);
    f.view.settle();
    EXPECT_EQ(dismissed.size(), 0);
    EXPECT_TRUE(f.view.isVisible(QStringLiteral("signInErrorDialog")));

    f.view.pressKey(Qt::Key_Return);
    f.view.settle();
    EXPECT_FALSE(f.account.errorMessage());
    f.view.pressKey(Qt::Key_Escape);
    EXPECT_EQ(dismissed.size(), 1);
}

// The dim layer of a dialog over the rounded sheet keeps the sheet's corners: the window behind
// the corner is drawn as it was.
TEST(AccountSheetView, TheErrorDialogsDimLayerKeepsTheSheetsRoundedCorners)
{
    SheetView f;
    f.open();
    const QQuickItem *sheet = f.view.find(QStringLiteral("accountSheet"));
    ASSERT_NE(sheet, nullptr);
    // A point 2 px inside the sheet's top-left corner, in scene coordinates, where the rounded
    // sheet leaves the window showing through.
    const QPoint corner = sheet->mapToScene(QPointF(2, 2)).toPoint();
    const QColor before = f.view.grab().pixelColor(corner);
    f.account.state.errorMessage = QStringLiteral("failed");
    f.account.publish();
    f.view.settle();
    const QQuickItem *dialog = f.view.find(QStringLiteral("signInErrorDialog"));
    // Waits for the dialog's fade-in to finish, so the dim layer is at full strength before the
    // pixel is compared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->opacity() == 1.0; }));
    EXPECT_EQ(f.view.grab().pixelColor(corner), before);
    // Inside the sheet the page is dimmed.
    const QPoint middle = sheet->mapToScene(QPointF(sheet->width() / 2, 8)).toPoint();
    EXPECT_NE(f.view.grab().pixelColor(middle), before);
}

// Same order as SheetView: services first, then the page that references them, then the view.
struct PageView
{
    TestLocalizer l;
    FakeAuthenticationAccess account;
    PurchaseStore store{PurchaseServiceClient{}};
    RechargePage page{*l, account, store};
    ViewHarness view;

    void open()
    {
        view.load(QStringLiteral("Lumerant.Views"), QStringLiteral("RechargeView"), with("page", &page));
        view.settle();
    }
};

TEST(RechargeViewTest, ShowsThreeDisabledUnpricedPacksAndTheUnavailableLine)
{
    PageView f;
    f.account.signIn(FakeAuthenticationAccess::makeUser(QStringLiteral("u1")));
    // Signed in, resolved and eligible, with the store built on a default-constructed client. The
    // page must still show three disabled packs without prices and the unavailable line, with no
    // retry.
    f.account.state.resolved = true;
    f.account.state.purchaseEligible = true;
    f.open();

    QList<QQuickItem *> buttons;
    collectNamed(f.view.root(), QStringLiteral("creditPackBuyButton"), buttons);
    ASSERT_EQ(buttons.size(), 3);
    for (QQuickItem *button : buttons) {
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(button->property("text").toString(), QStringLiteral("Price unavailable"));
    }
    EXPECT_TRUE(f.view.isVisible(QStringLiteral("purchaseStatusLine")));
    EXPECT_EQ(f.view.text(QStringLiteral("purchaseStatusMessage")), f.l->t(QStringLiteral("purchaseUnavailable")));
    EXPECT_FALSE(f.view.isVisible(QStringLiteral("purchaseRetryButton")));
}

TEST(RechargeViewTest, TaskRerunsOnSignInAndSignOut)
{
    const PurchasePhase expired = PurchasePhase::failed(PurchaseFailure::sessionExpired);
    PageView f;
    f.open();
    // Opening the page starts the store. The test then forces the session-expired phase through
    // test access.
    EXPECT_TRUE(f.store.started());
    PurchaseStoreTestAccess::setPhase(f.store, expired);
    EXPECT_TRUE(f.view.isVisible(QStringLiteral("signInForPurchaseButton")));
    QSignalSpy showAccount(&f.page, &RechargePage::showAccountRequested);
    // The sign-in button only asks, through the page's signal, for the account sheet to open.
    f.view.click(QStringLiteral("signInForPurchaseButton"));
    EXPECT_EQ(showAccount.size(), 1);

    // Signing in reruns the store's task, which moves it from expired to unavailable and hides the
    // sign-in button.
    f.account.signIn(FakeAuthenticationAccess::makeUser(QStringLiteral("u1")));
    f.view.settle();
    EXPECT_EQ(f.store.phase(), PurchasePhase::unavailable()) << "refreshed on sign-in";
    EXPECT_FALSE(f.view.isVisible(QStringLiteral("signInForPurchaseButton")));
    EXPECT_EQ(f.view.text(QStringLiteral("accountCardTitle")), QStringLiteral("Name u1"));

    // After forcing expired again, signing out sends the store back to idle, and the account card
    // shows the logo.
    PurchaseStoreTestAccess::setPhase(f.store, expired);
    f.account.signOut();
    f.view.settle();
    EXPECT_EQ(f.store.phase(), PurchasePhase::idle()) << "told about the sign-out";
    EXPECT_TRUE(f.view.isVisible(QStringLiteral("accountCardLogo")));
}

} // namespace
