// The credits page's rules: the purchase status by phase, the account card's texts, marks and
// button, and each pack's tier, estimates, price and buy button.
#include <gtest/gtest.h>

#include "views/account/RechargePageRules.h"
#include <functional>

#include "views/account/FakeAuthenticationAccess.h"
#include "views/account/RechargePage.h"
#include "views/common/ViewsTestSupport.h"
#include "support/texts/TextConventions.h"

using namespace lumerant;
using namespace lumerant::test;

namespace {

// One expected status line per phase: the message key, the icon name, the tint and whether retry
// is offered.
struct PhaseRow
{
    PurchasePhase phase;
    const char *messageKey; // nullptr: no status line
    const char *icon;
    Tint color;
    bool retry;
};

TEST(RechargeRules, StatusLineFollowsThePhase)
{
    // Covers every phase case and every failure. Only success is green; unavailable and all
    // failures are orange with the triangle. Only deliveryPending and storeUnavailable offer
    // retry, and storeUnavailable reuses the unavailable message. Idle has no message but still
    // has an icon and a tint.
    const QList<PhaseRow> rows{
        {PurchasePhase::idle(), nullptr, "info.circle.fill", Tint::coral, false},
        {PurchasePhase::loadingProducts(), "purchaseLoadingProducts", "info.circle.fill", Tint::coral, false},
        {PurchasePhase::purchasing(QStringLiteral("x")), "purchaseAwaitingPayment", "info.circle.fill", Tint::coral, false},
        {PurchasePhase::pending(), "purchasePending", "clock.fill", Tint::coral, false},
        {PurchasePhase::delivering(), "purchaseDelivering", "info.circle.fill", Tint::coral, false},
        {PurchasePhase::success(250), "purchaseSuccess", "checkmark.circle.fill", Tint::green, false},
        {PurchasePhase::cancelled(), "purchaseCancelled", "xmark.circle", Tint::coral, false},
        {PurchasePhase::unavailable(), "purchaseUnavailable", "exclamationmark.triangle.fill", Tint::orange, false},
        {PurchasePhase::failed(PurchaseFailure::unverified), "purchaseUnverified", "exclamationmark.triangle.fill", Tint::orange, false},
        {PurchasePhase::failed(PurchaseFailure::accountMismatch), "purchaseAccountMismatch", "exclamationmark.triangle.fill", Tint::orange, false},
        {PurchasePhase::failed(PurchaseFailure::refunded), "purchaseRefunded", "exclamationmark.triangle.fill", Tint::orange, false},
        {PurchasePhase::failed(PurchaseFailure::sessionExpired), "purchaseSessionExpired", "exclamationmark.triangle.fill", Tint::orange, false},
        {PurchasePhase::failed(PurchaseFailure::deliveryPending), "purchaseDeliveryPending", "exclamationmark.triangle.fill", Tint::orange, true},
        {PurchasePhase::failed(PurchaseFailure::storeUnavailable), "purchaseUnavailable", "exclamationmark.triangle.fill", Tint::orange, true},
    };
    TestLocalizer l;
    for (const PhaseRow &row : rows) {
        const PurchaseStatusLine line = purchaseStatusLine(row.phase, *l);
        // Rows are traced by their message key, and idle, which has none, by name.
        SCOPED_TRACE(row.messageKey ? row.messageKey : "idle");
        if (row.messageKey) {
            QString expected = l->t(QString::fromLatin1(row.messageKey));
            // Messages carry a %d slot for the credit count. The expected text fills it with 250,
            // the count carried by success(250); messages without the slot are left as they are.
            expected.replace(QStringLiteral("%d"), QStringLiteral("250"));
            EXPECT_EQ(line.message, expected);
        } else {
            // The message is tested as a boolean, so idle must leave it unset and not merely
            // empty.
            EXPECT_FALSE(line.message);
        }
        EXPECT_EQ(line.icon, QString::fromLatin1(row.icon));
        EXPECT_EQ(line.color, row.color);
        EXPECT_EQ(line.offerRetry, row.retry);
    }
    // Pins the filled-in slot against literal English text, so a table entry that loses its %d is
    // caught.
    EXPECT_EQ(purchaseStatusLine(PurchasePhase::success(250), *l).message, QStringLiteral("250 credits added"));
}

// Each row changes the fake account's state, starting from a user signed in as u1, and names the
// title and subtitle it expects.
struct CardRow
{
    const char *name;
    std::function<void(FakeAuthenticationAccess::State &)> setUp;
    QString title;
    QString subtitle;
};

TEST(RechargeRules, AccountCardTitleAndSubtitleTakeTheFirstMatch)
{
    using S = FakeAuthenticationAccess::State;
    using V = AccountVerificationStatus;
    const QString pending = QStringLiteral("Account sync pending");
    // Precedence as the rows show it: signed out first, then staff with a resolved balance, then
    // organisation, then a resolved balance even while refreshing, then refreshing over retrying,
    // and pending when nothing else holds; update required wins over retrying. An organisation
    // name has its line break drawn as a space, and a blank name falls back; a negative balance
    // reads as 0, and 2^53 is grouped in full.
    const QList<CardRow> rows{
        {"signed out", [](S &s) { s.user.reset(); }, QStringLiteral("Sign in to see your credits"),
         QStringLiteral("Credits are securely added to your current KOVRA account and sync across devices.")},
        {"staff with a balance", [](S &s) { s.verification = V::employee; s.resolved = true; s.credits = 40; },
         QStringLiteral("No purchase needed"),
         QStringLiteral("TALVERIN staff accounts use VIP credits, still subject to global safety and capacity limits.")},
        {"organisation with a name", [](S &s) { s.verification = V::organization; s.organizationDisplayName = QStringLiteral("Acme\nLabs"); },
         QStringLiteral("Acme Labs"), pending},
        {"organisation without a name", [](S &s) { s.verification = V::organization; },
         QStringLiteral("Organization account"), pending},
        {"organisation with a blank name", [](S &s) { s.verification = V::organization; s.organizationDisplayName = QStringLiteral(" \t"); },
         QStringLiteral("Organization account"), pending},
        {"resolved without a balance", [](S &s) { s.verification = V::standard; s.resolved = true; },
         QStringLiteral("Name u1"), QStringLiteral("Credits available —")},
        {"resolved, negative balance", [](S &s) { s.resolved = true; s.credits = -5; },
         QStringLiteral("Name u1"), QStringLiteral("0 credits available")},
        {"resolved, one credit", [](S &s) { s.resolved = true; s.credits = 1; },
         QStringLiteral("Name u1"), QStringLiteral("1 credit available")},
        {"resolved, large balance", [](S &s) { s.resolved = true; s.credits = qint64(1) << 53; s.refreshing = true; },
         QStringLiteral("Name u1"), QStringLiteral("9,007,199,254,740,992 credits available")},
        {"refreshing", [](S &s) { s.refreshing = true; s.retrying = true; },
         QStringLiteral("Name u1"), QStringLiteral("Syncing account…")},
        {"retrying", [](S &s) { s.retrying = true; },
         QStringLiteral("Name u1"), QStringLiteral("Account sync failed; retrying automatically…")},
        {"pending", [](S &) {}, QStringLiteral("Name u1"), pending},
        {"update required", [](S &s) { s.updateRequired = true; s.retrying = true; },
         QStringLiteral("Name u1"), QStringLiteral("Update to the latest version to continue")},
    };
    TestLocalizer l;
    for (const CardRow &row : rows) {
        SCOPED_TRACE(row.name);
        FakeAuthenticationAccess account;
        account.signIn(FakeAuthenticationAccess::makeUser(QStringLiteral("u1")));
        row.setUp(account.state);
        // Both helpers read the fake through its access interface, so the state changes made by
        // setUp are what they see.
        EXPECT_EQ(accountCardTitle(account, *l), row.title);
        EXPECT_EQ(accountCardSubtitle(account, *l), row.subtitle);
    }
}

// English alone has a singular; a balance below zero reads as none.
TEST(RechargeRules, SubtitleCountIsSingularOnlyInEnglish)
{
    // Each row switches the language on one shared localizer, so creditsAvailableText must read
    // the selected language when it is called, not when the localizer is built.
    const struct
    {
        const char *language;
        qint64 credits;
        const char16_t *expected;
    } rows[] = {
        {"en", 1, u"1 credit available"},   {"en", 2, u"2 credits available"}, {"en", 0, u"0 credits available"},
        {"en", -1, u"0 credits available"}, {"zhHans", 1, u"可用 1 点额度"},    {"ja", 1, u"1クレジット利用可能"},
    };
    TestLocalizer l;
    for (const auto &row : rows) {
        l->setSelected(QString::fromLatin1(row.language));
        // Language and count are printed so that a failing row is identified.
        EXPECT_EQ(creditsAvailableText(row.credits, *l), QString::fromUtf16(row.expected)) << row.language << row.credits;
    }
}

TEST(RechargeRules, AccountNameIsDrawnOnOneLineWithoutDirectionalControls)
{
    TestLocalizer l;
    FakeAuthenticationAccess account;
    account.signIn(FakeAuthenticationAccess::makeUser(QStringLiteral("u1")));
    account.state.verification = AccountVerificationStatus::standard;
    // The name mixes a right-to-left override, a CR LF pair, markup and 500 padding letters. The
    // title drops the override, draws the line break as one space and keeps the markup as plain
    // text.
    account.state.displayName = QStringLiteral("Eve\u202E gnp.exe\r\n<img src=https://example.com/x>") + QString(500, QLatin1Char('a'));
    const QString title = accountCardTitle(account, *l);
    // Only the start is checked, which leaves open how much of the 500-letter tail is kept.
    EXPECT_TRUE(title.startsWith(QStringLiteral("Eve gnp.exe <img src=https://example.com/x>aaa")));
    EXPECT_FALSE(title.contains(QChar(0x202E)));
}

TEST(RechargeRules, LeadingMarkAndTrailingButtonFollowStatusAndEligibility)
{
    using V = AccountVerificationStatus;
    // Pending gets the ellipsis mark and the secondary tint; every verified status shares the
    // seal, blue for standard and the gold tint for organisation and employee.
    EXPECT_EQ(verificationSymbol(V::pending), QStringLiteral("ellipsis.circle.fill"));
    for (V status : {V::standard, V::organization, V::employee})
        EXPECT_EQ(verificationSymbol(status), QStringLiteral("checkmark.seal.fill"));
    EXPECT_EQ(verificationTint(V::pending), Tint::secondary);
    EXPECT_EQ(verificationTint(V::standard), Tint::blue);
    EXPECT_EQ(verificationTint(V::organization), Tint::staffGold);
    EXPECT_EQ(verificationTint(V::employee), Tint::staffGold);

    FakeAuthenticationAccess account;
    using Button = RechargePage::TrailingButton;
    // Signed out gives SignIn, signed in without eligibility gives None, and eligibility brings
    // SyncPurchases.
    EXPECT_EQ(RechargePage::trailingButtonFor(account), Button::SignIn);
    account.signIn(FakeAuthenticationAccess::makeUser(QStringLiteral("u1")));
    EXPECT_EQ(RechargePage::trailingButtonFor(account), Button::None);
    account.state.purchaseEligible = true;
    EXPECT_EQ(RechargePage::trailingButtonFor(account), Button::SyncPurchases);
}

// Expected tier, symbol and three estimates for one unit count.
struct PackRow
{
    qint64 units;
    CreditPackArtwork::Tier tier;
    const char *symbol;
    std::array<qint64, 3> estimates;
};

TEST(RechargeRules, PackTierSymbolAndEstimates)
{
    using T = CreditPackArtwork::Tier;
    // Estimates are the units divided by 1, 2 and 5, rounded down: 7 gives 7, 3 and 1, and a
    // negative count gives zeros. 1000 reaches the studio tier and its sparkles symbol, while 7
    // and -5 fall to starter.
    const QList<PackRow> rows{
        {100, T::starter, "photo.stack.fill", {100, 50, 20}},
        {500, T::creator, "photo.stack.fill", {500, 250, 100}},
        {1000, T::studio, "sparkles", {1000, 500, 200}},
        {7, T::starter, "photo.stack.fill", {7, 3, 1}},
        {-5, T::starter, "photo.stack.fill", {0, 0, 0}},
    };
    for (const PackRow &row : rows) {
        SCOPED_TRACE(row.units);
        // Every row keeps the starter title key, so the symbol has to follow the unit count and
        // not the title.
        const CreditPack pack{QStringLiteral("p"), row.units, QStringLiteral("creditPackStarter"), QString()};
        EXPECT_EQ(CreditPackArtwork::tierFor(row.units), row.tier);
        EXPECT_EQ(creditPackSymbol(pack), QString::fromLatin1(row.symbol));
        EXPECT_EQ(creditEstimates(row.units), row.estimates);
    }
    // The creator accent is built from float RGB components and compared exactly.
    EXPECT_EQ(CreditPackArtwork::accent(T::creator), QColor::fromRgbF(0.86f, 0.46f, 0.19f));
}

TEST(RechargeRules, BuyButtonNeedsAPurchasableAccountAPriceAndAnIdleStore)
{
    FakeAuthenticationAccess account;
    account.signIn(FakeAuthenticationAccess::makeUser(QStringLiteral("u1")));
    account.state.resolved = true;
    // Resolved alone is not enough, eligibility alone is not enough; canPurchase needs both.
    EXPECT_FALSE(canPurchase(account));
    account.state.purchaseEligible = true;
    EXPECT_TRUE(canPurchase(account));
    account.state.resolved = false;
    EXPECT_FALSE(canPurchase(account));

    // With both flags true, unavailable still enables the button because it is not busy. Either
    // flag false, or a busy phase, whatever product it names, disables it.
    EXPECT_TRUE(buyButtonEnabled(true, true, PurchasePhase::unavailable()));
    EXPECT_FALSE(buyButtonEnabled(true, false, PurchasePhase::idle()));
    EXPECT_FALSE(buyButtonEnabled(false, true, PurchasePhase::idle()));
    EXPECT_FALSE(buyButtonEnabled(true, true, PurchasePhase::purchasing(QStringLiteral("other"))));
    EXPECT_FALSE(buyButtonEnabled(true, true, PurchasePhase::delivering()));
}

TEST(RechargeRules, PriceTextAndAccessibilityLabel)
{
    TestLocalizer l;
    const CreditPack &studio = CreditPack::catalog().at(2);
    // std::nullopt stands for a pack without a presentation, which gives the fallback text.
    const QString missing = priceText(std::nullopt, *l);
    EXPECT_EQ(missing, QStringLiteral("Price unavailable"));
    EXPECT_EQ(priceText(StoreProductPresentation{studio.productID, QStringLiteral("US$9.99")}, *l), QStringLiteral("US$9.99"));
    // The label joins the localized title, the grouped credit count and the price text, each part
    // separated by a comma and a space in English.
    EXPECT_EQ(buyButtonAccessibilityLabel(studio, missing, *l),
              l->t(QStringLiteral("creditPackStudio")) + QStringLiteral(", 1,000 credits, Price unavailable"));
}

// The buy button's name writes the credits and joins its parts as each language does, keeping the
// table's conventions (Korean writes "100크레딧", Chinese and Japanese join with their own commas).
TEST(RechargeRules, TheBuyButtonsNameKeepsTheTextConventions)
{
    TestLocalizer l;
    for (const CreditPack &pack : CreditPack::catalog()) {
        // Collects the label in every app language under the product ID; conventionBreaches lists
        // every rule a language breaks, printed one per line when the check fails.
        const ShownText name = shownInEveryLanguage(pack.productID, [&](AppLanguage language) {
            l->setSelected(rawValue(language));
            return buyButtonAccessibilityLabel(pack, priceText(std::nullopt, *l), *l);
        });
        const QStringList breaches = conventionBreaches(name);
        EXPECT_TRUE(breaches.isEmpty()) << qPrintable(breaches.join(QLatin1Char('\n')));
    }
    l->setSelected(QStringLiteral("ko"));
    // In Korean the count is written against its unit with no space, and the price is passed
    // through as given.
    EXPECT_EQ(buyButtonAccessibilityLabel(CreditPack::catalog().at(0), QStringLiteral("₩1,000"), *l),
              l->t(QStringLiteral("creditPackStarter")) + QStringLiteral(", 100크레딧, ₩1,000"));
}

// Credit figures of four digits and more are grouped as each language groups them, wherever the
// page writes one.
TEST(RechargeRules, CreditFiguresAreGroupedInEveryLanguage)
{
    TestLocalizer l;
    // The studio pack holds 1000 units, the smallest catalog count with four digits.
    const CreditPack &studio = CreditPack::catalog().at(2);
    const struct
    {
        const char *language;
        const char16_t *credits;
        const char16_t *added;
        const char16_t *available;
    } rows[] = {
        {"en", u"1,000 credits", u"1,000 credits added", u"1,000 credits available"},
        {"zhHans", u"1,000 点额度", u"已添加 1,000 点额度", u"可用 1,000 点额度"},
        {"ko", u"1,000크레딧", u"1,000크레딧이 추가되었습니다", u"1,000크레딧 사용 가능"},
        {"ja", u"1,000クレジット", u"1,000クレジットを追加しました", u"1,000クレジット利用可能"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.language);
        l->setSelected(QString::fromLatin1(row.language));
        // An empty price leaves the credits phrase as the label's only figure; contains is used
        // because the rest of the label changes with the language.
        EXPECT_TRUE(buyButtonAccessibilityLabel(studio, QString(), *l).contains(QString::fromUtf16(row.credits)));
        // The same grouped figure must show up in the success message and in the available text,
        // so every place that writes credits is checked in each language.
        EXPECT_EQ(purchaseStatusLine(PurchasePhase::success(1000), *l).message, QString::fromUtf16(row.added));
        EXPECT_EQ(creditsAvailableText(1000, *l), QString::fromUtf16(row.available));
    }
}

} // namespace
