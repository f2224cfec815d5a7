#pragma once

#include <variant>

#include <QString>

namespace lumerant {

enum class PurchaseFailure : quint8 {
    unverified,
    accountMismatch,
    refunded,
    sessionExpired,
    deliveryPending,
    storeUnavailable,
};

// A store's localised price of one product, shown as it stands.
struct StoreProductPresentation
{
    QString productID;
    QString displayPrice;

    bool operator==(const StoreProductPresentation &) const = default;
};

// Where the purchase flow stands. Two phases are equal when their cases and payloads are.
class PurchasePhase
{
public:
    enum class Case : quint8 {
        purchasing,
        success,
        failed,
        idle,
        loadingProducts,
        pending,
        delivering,
        cancelled,
        unavailable,
    };

    PurchasePhase() = default;
    static PurchasePhase purchasing(const QString &productID) { return {Case::purchasing, productID}; }
    static PurchasePhase success(qint64 creditsAdded) { return {Case::success, creditsAdded}; }
    static PurchasePhase failed(PurchaseFailure failure) { return {Case::failed, failure}; }
    static PurchasePhase idle() { return {}; }
    static PurchasePhase loadingProducts() { return {Case::loadingProducts, {}}; }
    static PurchasePhase pending() { return {Case::pending, {}}; }
    static PurchasePhase delivering() { return {Case::delivering, {}}; }
    static PurchasePhase cancelled() { return {Case::cancelled, {}}; }
    static PurchasePhase unavailable() { return {Case::unavailable, {}}; }

    Case kind() const { return m_case; }
    // The pack being bought; empty unless purchasing.
    QString productID() const;
    // Credits added; 0 unless success.
    qint64 creditsAdded() const;
    // The reason; meaningful only when failed.
    PurchaseFailure failure() const;

    // A spinner shows and the store's buttons are disabled.
    bool isBusy() const;

    bool operator==(const PurchasePhase &) const = default;

private:
    using Payload = std::variant<std::monostate, QString, qint64, PurchaseFailure>;
    PurchasePhase(Case kind, Payload payload) : m_case(kind), m_payload(std::move(payload)) {}

    Case m_case = Case::idle;
    Payload m_payload;
};

} // namespace lumerant
