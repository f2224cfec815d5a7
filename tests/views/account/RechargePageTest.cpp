// The credits page as a whole: its task over the sign-in state, the inert purchase flow it shows
// and the store wiring of the root view.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "views/account/FakeAuthenticationAccess.h"
#include "views/account/PurchaseStore.h"
#include "views/account/PurchaseStoreTestAccess.h"
#include "views/account/PurchaseStoreForwarding.h"
#include "views/account/RechargePage.h"
#include "views/common/ViewsTestSupport.h"

using namespace lumerant;
using namespace lumerant::test;

namespace {

// Used as a marker phase. Both a refresh (ending unavailable) and a sign-out (ending idle) would
// replace it, so finding it unchanged shows that the page's task did not run.
const PurchasePhase expiredSession = PurchasePhase::failed(PurchaseFailure::sessionExpired);

// Members are built in declaration order, so the localizer, account and store all exist before the
// page that takes references to them.
struct PageFixture
{
    TestLocalizer l;
    FakeAuthenticationAccess account;
    PurchaseStore store{PurchaseServiceClient{}};
    RechargePage page{*l, account, store};
};

TEST(RechargePage, ShowsThreeDisabledPacksWithoutPriceAndTheUnavailableLine)
{
    PageFixture f;
    f.account.signIn(FakeAuthenticationAccess::makeUser(QStringLiteral("u1")));
    f.account.state.resolved = true;
    f.account.state.purchaseEligible = true;
    // Showing the page runs its task, and with a user signed in the store is refreshed to
    // unavailable; that phase drives the orange status line checked below.
    f.page.setShown(true);

    const QVariantList packs = f.page.packs();
    ASSERT_EQ(packs.size(), 3);
    for (const QVariant &pack : packs) {
        // The store has no presentation, so no pack has a price: every card shows the fallback
        // text and a disabled buy button, even though the account may purchase.
        EXPECT_EQ(pack.toMap()[QStringLiteral("priceText")].toString(), QStringLiteral("Price unavailable"));
        EXPECT_FALSE(pack.toMap()[QStringLiteral("buyEnabled")].toBool());
    }
    // The unit count is grouped for English, so 1000 reads as 1,000.
    EXPECT_EQ(packs[2].toMap()[QStringLiteral("creditUnits")].toString(), QStringLiteral("1,000"));
    EXPECT_TRUE(f.page.hasStatusLine());
    EXPECT_EQ(f.page.statusMessage(), f.l->t(QStringLiteral("purchaseUnavailable")));
    EXPECT_EQ(f.page.statusColor(), QStringLiteral("orange"));
    // Plain unavailable offers no retry; the rules test shows that only the deliveryPending and
    // storeUnavailable failures do.
    EXPECT_FALSE(f.page.shouldOfferRetry());

    // A buy request without a price reaches nothing.
    QSignalSpy phaseChanges(&f.store, &PurchaseStore::phaseChanged);
    // The page drops a buy request for a pack without a price, so the store sees no phase change
    // at all.
    f.page.purchase(CreditPack::catalog().at(0).productID);
    EXPECT_EQ(phaseChanges.size(), 0);
}

TEST(RechargePage, OnlyThePackBeingBoughtSpinsAndABusyStoreDisablesEveryBuyAndTheSync)
{
    PageFixture f;
    f.account.signIn(FakeAuthenticationAccess::makeUser(QStringLiteral("u1")));
    f.account.state.resolved = true;
    f.account.state.purchaseEligible = true;
    const QString bought = CreditPack::catalog().at(1).productID;
    // Giving every pack a price enables all buy buttons first, so the disabled state checked below
    // can only come from the busy phase.
    for (const CreditPack &pack : CreditPack::catalog())
        PurchaseStoreTestAccess::setPresentation(f.store, {pack.productID, QStringLiteral("€4.99")});
    EXPECT_TRUE(f.page.packs()[0].toMap()[QStringLiteral("buyEnabled")].toBool());
    EXPECT_TRUE(f.page.trailingButtonEnabled());

    // The purchasing phase names the pack at index 1. Only that card shows a spinner, and every
    // card, the bought one included, loses its buy button.
    PurchaseStoreTestAccess::setPhase(f.store, PurchasePhase::purchasing(bought));
    const QVariantList packs = f.page.packs();
    for (const QVariant &pack : packs) {
        const QVariantMap card = pack.toMap();
        EXPECT_EQ(card[QStringLiteral("showsSpinner")].toBool(), card[QStringLiteral("productID")] == bought);
        EXPECT_FALSE(card[QStringLiteral("buyEnabled")].toBool());
    }
    // The account is still eligible, so the trailing button stays SyncPurchases, but it is
    // disabled while the store is busy.
    EXPECT_EQ(f.page.trailingButton(), RechargePage::TrailingButton::SyncPurchases);
    EXPECT_FALSE(f.page.trailingButtonEnabled());
    EXPECT_TRUE(f.page.isBusy());
}

TEST(RechargePage, TaskRunsOnShowAndAgainOnEachSignInChange)
{
    PageFixture f;
    f.page.setShown(true);
    // Signed out: the store starts and is told about the sign-out.
    EXPECT_TRUE(f.store.started());
    // The first start leaves the store unavailable, and the sign-out notice that follows keeps it
    // there, because only an expired session is reset to idle.
    EXPECT_EQ(f.store.phase(), PurchasePhase::unavailable());

    PurchaseStoreTestAccess::setPhase(f.store, expiredSession);
    f.account.signIn(FakeAuthenticationAccess::makeUser(QStringLiteral("u1")));
    EXPECT_EQ(f.store.phase(), PurchasePhase::unavailable()) << "signing in refreshes the store";

    // Other changes while signed in do not rerun the task.
    PurchaseStoreTestAccess::setPhase(f.store, expiredSession);
    // Resolving the balance and publishing is a change made while signed in, not a sign-in change,
    // so the marker phase must survive it.
    f.account.state.resolved = true;
    f.account.publish();
    EXPECT_EQ(f.store.phase(), expiredSession);

    // The marker phase is still in place, so the sign-out notice can only turn it into idle if it
    // reaches the store.
    f.account.signOut();
    EXPECT_EQ(f.store.phase(), PurchasePhase::idle()) << "signing out tells the store";

    // A hidden page runs nothing.
    f.page.setShown(false);
    // The page is hidden, so a new sign-in leaves idle in place: no refresh ran.
    f.account.signIn(FakeAuthenticationAccess::makeUser(QStringLiteral("u2")));
    EXPECT_EQ(f.store.phase(), PurchasePhase::idle());
}

TEST(RechargePage, SignedOutCardOffersOnlyTheAccountSheet)
{
    PageFixture f;
    // The spy is created before the call, so its single entry can only come from showAccount.
    QSignalSpy showAccount(&f.page, &RechargePage::showAccountRequested);
    EXPECT_EQ(f.page.trailingButton(), RechargePage::TrailingButton::SignIn);
    EXPECT_TRUE(f.page.trailingButtonEnabled());
    EXPECT_FALSE(f.page.showsOrganizationContact());
    f.page.showAccount();
    EXPECT_EQ(showAccount.size(), 1);
    // Asking for the account sheet does not start the store, and the page was never shown.
    EXPECT_FALSE(f.store.started());

    f.account.signIn(FakeAuthenticationAccess::makeUser(QStringLiteral("u1")));
    // An organisation account shows the contact line and no trailing button while signed in, since
    // purchaseEligible is still false here.
    f.account.state.verification = AccountVerificationStatus::organization;
    EXPECT_TRUE(f.page.showsOrganizationContact());
    EXPECT_EQ(f.page.trailingButton(), RechargePage::TrailingButton::None);
}

TEST(PurchaseStoreForwarding, StartsOnceThenForwardsEachSignInChange)
{
    FakeAuthenticationAccess account;
    PurchaseStore store{PurchaseServiceClient{}};
    PurchaseStoreForwarding forwarding(account, store);

    // Before rootViewShown, a sign-in is not forwarded and the store stays unstarted.
    account.signIn(FakeAuthenticationAccess::makeUser(QStringLiteral("u1")));
    EXPECT_FALSE(store.started()) << "nothing before the root view is shown";

    // The first rootViewShown starts the store while a user is already signed in, and the start
    // ends in unavailable.
    forwarding.rootViewShown();
    EXPECT_EQ(store.phase(), PurchasePhase::unavailable());

    PurchaseStoreTestAccess::setPhase(store, expiredSession);
    // A second rootViewShown, and a publish without a sign-in change, both leave the marker in
    // place: the start happens once, and only sign-in changes are forwarded.
    forwarding.rootViewShown();
    account.publish();
    EXPECT_EQ(store.phase(), expiredSession);

    account.signOut();
    EXPECT_EQ(store.phase(), PurchasePhase::idle());
    // A new sign-in is forwarded as a refresh, which replaces idle with unavailable.
    account.signIn(FakeAuthenticationAccess::makeUser(QStringLiteral("u1")));
    EXPECT_EQ(store.phase(), PurchasePhase::unavailable());
}

} // namespace
