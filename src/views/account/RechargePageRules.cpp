/*
 * Pure functions turning the purchase phase, the account state and pack data into the credits
 * page's texts, icons, tints and button states. Each call reads the localizer and the account
 * afresh, so results follow the current language and state. The status line maps each phase to a
 * message, icon, tint and retry flag, and failures go through their own table. Among all lines,
 * only the deliveryPending and storeUnavailable failures offer a retry.
 */
#include "views/account/RechargePageRules.h"

#include <algorithm>

#include "localisation/LanguageJoins.h"
#include "localisation/Localizer.h"
#include "views/account/AccountDisplayText.h"
#include "views/account/AuthenticationAccess.h"

namespace lumerant {

namespace {

const QString warningIcon = QStringLiteral("exclamationmark.triangle.fill");
const QString infoIcon = QStringLiteral("info.circle.fill");

PurchaseStatusLine failureLine(PurchaseFailure failure, const Localizer &l)
{
    // Every failure shares the warning icon and the orange tint. Only the key and the retry flag
    // differ.
    auto line = [&](const char *key, bool retry) {
        return PurchaseStatusLine{l.t(QString::fromLatin1(key)), warningIcon, Tint::orange, retry};
    };
    switch (failure) {
    case PurchaseFailure::unverified:
        return line("purchaseUnverified", false);
    case PurchaseFailure::accountMismatch:
        return line("purchaseAccountMismatch", false);
    case PurchaseFailure::refunded:
        return line("purchaseRefunded", false);
    case PurchaseFailure::sessionExpired:
        return line("purchaseSessionExpired", false);
    case PurchaseFailure::deliveryPending:
        return line("purchaseDeliveryPending", true);
    case PurchaseFailure::storeUnavailable:
        // storeUnavailable falls through to the shared unavailable line with retry, as does any
        // value outside the enum.
        break;
    }
    return line("purchaseUnavailable", true);
}

} // namespace

PurchaseStatusLine purchaseStatusLine(const PurchasePhase &phase, const Localizer &l)
{
    using Case = PurchasePhase::Case;
    switch (phase.kind()) {
    case Case::idle:
        // Idle has no message, so hasStatusLine is false and no footer shows. The icon and tint
        // here are never displayed.
        return {std::nullopt, infoIcon, Tint::coral, false};
    case Case::loadingProducts:
        return {l.t(QStringLiteral("purchaseLoadingProducts")), infoIcon, Tint::coral, false};
    case Case::purchasing:
        return {l.t(QStringLiteral("purchaseAwaitingPayment")), infoIcon, Tint::coral, false};
    case Case::pending:
        return {l.t(QStringLiteral("purchasePending")), QStringLiteral("clock.fill"), Tint::coral, false};
    case Case::delivering:
        return {l.t(QStringLiteral("purchaseDelivering")), infoIcon, Tint::coral, false};
    case Case::success:
        // The message is pluralised by the credits added, for example success(100) counts 100.
        return {l.counted(QStringLiteral("purchaseSuccess"), phase.creditsAdded()),
                QStringLiteral("checkmark.circle.fill"), Tint::green, false};
    case Case::cancelled:
        return {l.t(QStringLiteral("purchaseCancelled")), QStringLiteral("xmark.circle"), Tint::coral, false};
    case Case::unavailable:
        // The unavailable phase, where this store always ends, looks like a store failure but
        // offers no retry, unlike failed(storeUnavailable).
        return {l.t(QStringLiteral("purchaseUnavailable")), warningIcon, Tint::orange, false};
    case Case::failed:
        return failureLine(phase.failure(), l);
    }
    // Reached only for a case value outside the enum. The empty message means no line.
    return {};
}

QString accountCardTitle(const AuthenticationAccess &account, const Localizer &l)
{
    // Checks run in order: signed out, then employee, then organization, and otherwise the
    // account's display name.
    if (!account.isSignedIn())
        return l.t(QStringLiteral("purchaseSignInRequired"));
    switch (account.accountVerificationStatus()) {
    case AccountVerificationStatus::employee:
        return l.t(QStringLiteral("purchaseNotNeeded"));
    case AccountVerificationStatus::organization:
        // The organization's name is used when presentName yields one, and the generic
        // organization label otherwise, flattened to one line either way.
        return oneLine(presentName(account.organizationDisplayName())
                           .value_or(l.t(QStringLiteral("organizationAccount"))));
    case AccountVerificationStatus::pending:
    case AccountVerificationStatus::standard:
        break;
    }
    return oneLine(account.displayName());
}

QString accountCardSubtitle(const AuthenticationAccess &account, const Localizer &l)
{
    if (!account.isSignedIn())
        return l.t(QStringLiteral("purchaseSignInHelp"));
    if (account.accountVerificationStatus() == AccountVerificationStatus::employee)
        return l.t(QStringLiteral("purchaseNotNeededHelp"));
    // Once the status is resolved, the subtitle is the balance, or the quota-unavailable text when
    // no balance is known.
    if (account.isAccountStatusResolved()) {
        const auto credits = account.availableCreditUnits();
        return credits ? creditsAvailableText(*credits, l) : l.t(QStringLiteral("accountQuotaUnavailable"));
    }
    // A refused client version ends the syncing for good; saying "pending" would wait for ever.
    if (account.accountStatusUpdateRequired())
        return l.t(QStringLiteral("accountStatusUpdateRequired"));
    // After the update-required check, refreshing wins over retrying, and pending is the fallback
    // when neither is in progress.
    if (account.isAccountStatusRefreshing())
        return l.t(QStringLiteral("accountStatusSyncing"));
    if (account.isAccountStatusRetrying())
        return l.t(QStringLiteral("accountStatusRetrying"));
    return l.t(QStringLiteral("accountStatusPending"));
}

QString creditsAvailableText(qint64 credits, const Localizer &l)
{
    // Negative balances read as zero: -5 shows as 0 credits.
    return l.countText(QStringLiteral("accountQuotaAvailable"), std::max<qint64>(credits, 0));
}

QString verificationSymbol(AccountVerificationStatus status)
{
    // Only a pending status gets a different symbol. Every other status shows the seal.
    return status == AccountVerificationStatus::pending ? QStringLiteral("ellipsis.circle.fill")
                                                        : QStringLiteral("checkmark.seal.fill");
}

Tint verificationTint(AccountVerificationStatus status)
{
    switch (status) {
    case AccountVerificationStatus::pending:
        return Tint::secondary;
    case AccountVerificationStatus::standard:
        return Tint::blue;
    case AccountVerificationStatus::organization:
    case AccountVerificationStatus::employee:
        break;
    }
    // Organization, employee and any unknown status all take staffGold.
    return Tint::staffGold;
}

bool canPurchase(const AuthenticationAccess &account)
{
    // All three conditions must hold, so an eligible account still cannot buy until its status is
    // resolved.
    return account.isSignedIn() && account.isAccountStatusResolved() && account.purchaseEligible();
}

std::array<qint64, 3> creditEstimates(qint64 creditUnits)
{
    const qint64 units = std::max<qint64>(creditUnits, 0);
    // Integer division rounds down: 1000 gives 1000, 500 and 200, 7 gives 7, 3 and 1, and a
    // negative value gives zeros.
    return {units, units / 2, units / 5};
}

QString creditPackSymbol(const CreditPack &pack)
{
    // Only a pack of exactly 1000 units gets the sparkles symbol.
    return pack.creditUnits == 1000 ? QStringLiteral("sparkles") : QStringLiteral("photo.stack.fill");
}

QString priceText(const std::optional<StoreProductPresentation> &presentation, const Localizer &l)
{
    // The store's display price is shown exactly as given, with no reformatting.
    return presentation ? presentation->displayPrice : l.t(QStringLiteral("storePriceUnavailable"));
}

bool buyButtonEnabled(bool canPurchase, bool hasPresentation, const PurchasePhase &phase)
{
    // Any busy phase disables every pack's button, not only the one being bought.
    return canPurchase && hasPresentation && !phase.isBusy();
}

QString buyButtonAccessibilityLabel(const CreditPack &pack, const QString &priceText, const Localizer &l)
{
    // The phrases are joined in order: the pack's title, its credit count, then the price text.
    return LanguageJoins::phrases(
        l.language(), {l.t(pack.titleKey), l.countText(QStringLiteral("creditCount"), pack.creditUnits), priceText});
}

} // namespace lumerant
