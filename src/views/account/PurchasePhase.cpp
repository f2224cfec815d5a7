/*
 * Reads the phase's variant payload through typed accessors. When the payload holds a different
 * type, they fall back to defaults: an empty string, zero credits, or storeUnavailable.
 */
#include "views/account/PurchasePhase.h"

namespace lumerant {

QString PurchasePhase::productID() const
{
    const auto *id = std::get_if<QString>(&m_payload);
    return id ? *id : QString();
}

qint64 PurchasePhase::creditsAdded() const
{
    const auto *credits = std::get_if<qint64>(&m_payload);
    return credits ? *credits : 0;
}

PurchaseFailure PurchasePhase::failure() const
{
    const auto *failure = std::get_if<PurchaseFailure>(&m_payload);
    return failure ? *failure : PurchaseFailure::storeUnavailable;
}

bool PurchasePhase::isBusy() const
{
    // Purchasing, loading products and delivering count as busy; the other cases do not.
    return m_case == Case::purchasing || m_case == Case::loadingProducts || m_case == Case::delivering;
}

} // namespace lumerant
