// The credits store's phases, its transitions and the pack catalog.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "views/account/PurchaseStore.h"
#include "views/account/PurchaseStoreTestAccess.h"

using namespace lumerant;

namespace {

// Holds one phase of each case, plus two different failures, so every loop below checks its rule
// from every kind of phase; sessionExpired is the one failure that sign-out treats differently.
const QList<PurchasePhase> everyPhase{
    PurchasePhase::purchasing(QStringLiteral("a")), PurchasePhase::success(3),
    PurchasePhase::failed(PurchaseFailure::sessionExpired), PurchasePhase::failed(PurchaseFailure::deliveryPending),
    PurchasePhase::idle(), PurchasePhase::loadingProducts(), PurchasePhase::pending(), PurchasePhase::delivering(),
    PurchasePhase::cancelled(), PurchasePhase::unavailable(),
};

// Blocks until the coroutine has finished, so a test can read the store's phase on the very next
// line after refresh or purchase.
void run(QCoro::Task<> task)
{
    QCoro::waitFor(std::move(task));
}

} // namespace

TEST(PurchaseStore, StartsIdleAndTheFirstStartMakesItUnavailable)
{
    PurchaseStore store{PurchaseServiceClient{}};
    EXPECT_EQ(store.phase(), PurchasePhase::idle());
    EXPECT_TRUE(store.presentations().isEmpty());
    EXPECT_FALSE(store.started());

    // The spy is attached only after construction, so its count covers just the move that
    // startIfNeeded makes from idle to unavailable.
    QSignalSpy phaseChanges(&store, &PurchaseStore::phaseChanged);
    store.startIfNeeded();
    EXPECT_EQ(store.phase(), PurchasePhase::unavailable());
    EXPECT_TRUE(store.started());
    EXPECT_EQ(phaseChanges.size(), 1);
}

TEST(PurchaseStore, ALaterStartLeavesAnyPhaseAsItIs)
{
    for (const PurchasePhase &phase : everyPhase) {
        PurchaseStore store{PurchaseServiceClient{}};
        // Starting first makes started() true, so the second startIfNeeded must change nothing,
        // whatever phase was forced in between, idle included.
        store.startIfNeeded();
        PurchaseStoreTestAccess::setPhase(store, phase);
        store.startIfNeeded();
        EXPECT_EQ(store.phase(), phase);
    }
}

TEST(PurchaseStore, RefreshAndPurchaseEndUnavailableFromAnyPhase)
{
    for (const PurchasePhase &phase : everyPhase) {
        PurchaseStore store{PurchaseServiceClient{}};
        PurchaseStoreTestAccess::setPhase(store, phase);
        // With a default-constructed service client, refresh ends in unavailable from every
        // starting phase, even a busy one such as purchasing.
        run(store.refresh());
        EXPECT_EQ(store.phase(), PurchasePhase::unavailable());

        PurchaseStoreTestAccess::setPhase(store, phase);
        // Index 2 is the third catalog pack; besides ending unavailable, the purchase must leave
        // no presentation and no delivering transaction behind.
        run(store.purchase(CreditPack::catalog().at(2)));
        EXPECT_EQ(store.phase(), PurchasePhase::unavailable());
        EXPECT_TRUE(store.presentations().isEmpty());
        EXPECT_TRUE(store.deliveringTransactionIDs().isEmpty());
    }
}

TEST(PurchaseStore, SignOutResetsOnlyAnExpiredPurchaseSession)
{
    for (const PurchasePhase &phase : everyPhase) {
        PurchaseStore store{PurchaseServiceClient{}};
        PurchaseStoreTestAccess::setPhase(store, phase);
        store.authenticationDidSignOut();
        // Only the sessionExpired failure goes back to idle; deliveryPending, also a failure, is
        // kept, so the check looks at the failure itself and not just the failed case.
        const bool expired = phase == PurchasePhase::failed(PurchaseFailure::sessionExpired);
        EXPECT_EQ(store.phase(), expired ? PurchasePhase::idle() : phase);
    }
}

TEST(PurchasePhase, BusyOnlyWhileLoadingPayingOrDelivering)
{
    for (const PurchasePhase &phase : everyPhase) {
        // Busy means any purchasing phase, whatever its product, or loadingProducts, or
        // delivering; pending, success, failed, cancelled, idle and unavailable are not busy.
        const bool busy = phase.kind() == PurchasePhase::Case::purchasing
                          || phase == PurchasePhase::loadingProducts() || phase == PurchasePhase::delivering();
        // The case number is printed so that a failing iteration names its phase.
        EXPECT_EQ(phase.isBusy(), busy) << int(phase.kind());
    }
    // An empty product ID still counts as purchasing, and so as busy.
    EXPECT_TRUE(PurchasePhase::purchasing(QString()).isBusy());
    // Walks the failures by their integer values, from 0 through storeUnavailable, and none of
    // them is busy.
    for (int failure = 0; failure <= int(PurchaseFailure::storeUnavailable); ++failure)
        EXPECT_FALSE(PurchasePhase::failed(PurchaseFailure(failure)).isBusy());
}

TEST(PurchasePhase, EqualWhenCaseAndPayloadAreEqual)
{
    EXPECT_EQ(PurchasePhase::purchasing(QStringLiteral("a")), PurchasePhase::purchasing(QStringLiteral("a")));
    EXPECT_NE(PurchasePhase::purchasing(QStringLiteral("a")), PurchasePhase::purchasing(QStringLiteral("b")));
    EXPECT_NE(PurchasePhase::success(1), PurchasePhase::success(2));
    EXPECT_NE(PurchasePhase::failed(PurchaseFailure::refunded), PurchasePhase::failed(PurchaseFailure::unverified));
    EXPECT_NE(PurchasePhase::idle(), PurchasePhase::unavailable());
    // The failure enum takes a single byte.
    EXPECT_EQ(sizeof(PurchaseFailure), 1u);
}

TEST(CreditPack, CatalogHoldsThreePacksInCardOrder)
{
    const auto &catalog = CreditPack::catalog();
    // ASSERT rather than EXPECT, because the indexed reads below would run past the end of a
    // shorter catalog.
    ASSERT_EQ(catalog.size(), 3);
    // The first pack is compared whole through operator==: its product ID, 100 units, title key
    // and help key.
    EXPECT_EQ(catalog[0], (CreditPack{QStringLiteral("com.talverin.lumerant.credits100"), 100,
                                      QStringLiteral("creditPackStarter"), QStringLiteral("creditPackStarterHelp")}));
    EXPECT_EQ(catalog[1].creditUnits, 500);
    EXPECT_EQ(catalog[1].productID, QStringLiteral("com.talverin.lumerant.credits500"));
    EXPECT_EQ(catalog[2].creditUnits, 1000);
    EXPECT_EQ(catalog[2].titleKey, QStringLiteral("creditPackStudio"));
    // find returns a pointer into the catalog itself, so the address of the second pack is
    // expected; an ID outside the catalog gives nullptr.
    EXPECT_EQ(CreditPack::find(catalog[1].productID), &catalog[1]);
    EXPECT_EQ(CreditPack::find(QStringLiteral("com.talverin.lumerant.credits5000")), nullptr);
}
