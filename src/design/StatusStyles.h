#pragma once

#include <optional>

#include <QString>

namespace lumerant {

// A symbol and the colour role (a member of ThemeColors) it is drawn in.
struct SymbolLook
{
    QString symbol;
    QString colorRole;
    bool operator==(const SymbolLook &) const = default;
};

// How a verification state reads: the symbol, its colour and the texts' keys.
struct VerificationLook
{
    SymbolLook look;
    QString labelKey;
    QString helpKey;
};

// The status capsule of the window shell. A verification state ("pending", "standard",
// "organization", "employee") wins over the tone ("neutral", "positive", "warning"); an empty or
// unknown state leaves the tone to decide, and an unknown tone reads as neutral.
SymbolLook statusCapsuleLook(const QString &verificationStatus, const QString &tone);

// The verification badge; unknown states read as pending.
VerificationLook verificationLook(const QString &verificationStatus);

} // namespace lumerant
