/*
 * Maps account verification states and capsule tones to a symbol name, a colour role and text
 * keys. knownVerification() holds the four recognised states. statusCapsuleLook() tries that first
 * and falls back to the tone, while verificationLook() falls back to the pending look.
 */
#include "design/StatusStyles.h"

namespace lumerant {
namespace {

// The one symbol shared by the three verified states, which differ only in colour and text keys.
const QString seal = QStringLiteral("checkmark.seal.fill");

// Matching is exact and case-sensitive; any other string, the empty one included, gives nullopt.
std::optional<VerificationLook> knownVerification(const QString &status)
{
    if (status == QLatin1String("pending"))
        return VerificationLook{{QStringLiteral("ellipsis.circle.fill"), QStringLiteral("secondaryLabel")},
                                QStringLiteral("accountStatusPending"), QStringLiteral("accountStatusPendingHelp")};
    if (status == QLatin1String("standard"))
        return VerificationLook{{seal, QStringLiteral("blue")}, QStringLiteral("standardAccount"),
                                QStringLiteral("standardAccountHelp")};
    if (status == QLatin1String("organization"))
        return VerificationLook{{seal, QStringLiteral("staffGold")}, QStringLiteral("organizationAccount"),
                                QStringLiteral("organizationAccountHelp")};
    // Same symbol and colour as "organization"; only the label and help keys differ.
    if (status == QLatin1String("employee"))
        return VerificationLook{{seal, QStringLiteral("staffGold")}, QStringLiteral("verifiedStaff"),
                                QStringLiteral("verifiedStaffHelp")};
    return std::nullopt;
}

} // namespace

SymbolLook statusCapsuleLook(const QString &verificationStatus, const QString &tone)
{
    if (const auto verified = knownVerification(verificationStatus))
        return verified->look;
    if (tone == QLatin1String("positive"))
        return {QStringLiteral("checkmark.circle.fill"), QStringLiteral("green")};
    if (tone == QLatin1String("warning"))
        return {QStringLiteral("clock.badge.exclamationmark"), QStringLiteral("orange")};
    // Every tone other than "positive" or "warning", empty included, gets this neutral look.
    return {QStringLiteral("person.crop.circle"), QStringLiteral("secondaryLabel")};
}

VerificationLook verificationLook(const QString &verificationStatus)
{
    // The fallback lookup of "pending" always matches the first branch above, so dereferencing it
    // cannot hit an empty optional.
    return knownVerification(verificationStatus).value_or(*knownVerification(QStringLiteral("pending")));
}

} // namespace lumerant
