#pragma once

#include <optional>

#include <QObject>

namespace lumerant {

class AuthenticationAccess;
class PurchaseStore;

// The window's part in the credits store's life: once the root view is shown the store starts and,
// when signed in, refreshes; afterwards each sign-in refreshes it and each sign-out tells it.
class PurchaseStoreForwarding : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PurchaseStoreForwarding)

public:
    PurchaseStoreForwarding(AuthenticationAccess &account, PurchaseStore &store, QObject *parent = nullptr);

    // The root view was first shown (after sign-in was configured); later calls do nothing.
    void rootViewShown();

private:
    void accountChanged();

    AuthenticationAccess &m_account;
    PurchaseStore &m_store;
    // What the store was last told; none before the root view was shown.
    std::optional<bool> m_signedIn;
};

} // namespace lumerant
