#pragma once

#include <array>
#include <optional>

#include <QString>

#include "base/RawValueEnum.h"
#include "views/account/AccountTypes.h"
#include "views/account/CreditPack.h"
#include "views/account/CreditPackArtwork.h"
#include "views/account/PurchasePhase.h"

namespace lumerant {

class AuthenticationAccess;
class Localizer;

// The colours the credits page and the account sheet choose between; QML maps them to the theme.
enum class Tint { secondary, blue, coral, staffGold, green, orange };

// The footer's line about the purchase flow; no message means no line.
struct PurchaseStatusLine
{
    std::optional<QString> message;
    QString icon;
    Tint color = Tint::coral;
    bool offerRetry = false;
};
PurchaseStatusLine purchaseStatusLine(const PurchasePhase &phase, const Localizer &l);

QString accountCardTitle(const AuthenticationAccess &account, const Localizer &l);
QString accountCardSubtitle(const AuthenticationAccess &account, const Localizer &l);
// "%d credits available" with the balance, never below 0 and singular for one.
QString creditsAvailableText(qint64 credits, const Localizer &l);

QString verificationSymbol(AccountVerificationStatus status);
Tint verificationTint(AccountVerificationStatus status);

// Signed in, the status known and the backend letting this account buy.
bool canPurchase(const AuthenticationAccess &account);

// How many images of each kind a pack pays for: standard images (1 credit), standard edits with
// references (2) and high-quality edits with references (5).
std::array<qint64, 3> creditEstimates(qint64 creditUnits);
QString creditPackSymbol(const CreditPack &pack);
QString priceText(const std::optional<StoreProductPresentation> &presentation, const Localizer &l);
bool buyButtonEnabled(bool canPurchase, bool hasPresentation, const PurchasePhase &phase);
// The pack, its credits and its price, joined as the language joins phrases.
QString buyButtonAccessibilityLabel(const CreditPack &pack, const QString &priceText, const Localizer &l);

template <>
struct RawValues<Tint>
{
    static constexpr std::array cases{
        std::pair{Tint::secondary, "secondary"}, std::pair{Tint::blue, "blue"},   std::pair{Tint::coral, "coral"},
        std::pair{Tint::staffGold, "staffGold"}, std::pair{Tint::green, "green"}, std::pair{Tint::orange, "orange"},
    };
};

} // namespace lumerant
