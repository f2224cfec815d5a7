/*
 * Drives the store from the account's sign-in state. rootViewShown starts the store and records
 * the first signed-in value. From then on, accountChanged acts only when that value flips: it
 * refreshes on sign-in and informs the store on sign-out.
 */
#include "views/account/PurchaseStoreForwarding.h"

#include <QCoroTask>

#include "views/account/AuthenticationAccess.h"
#include "views/account/PurchaseStore.h"

namespace lumerant {

PurchaseStoreForwarding::PurchaseStoreForwarding(AuthenticationAccess &account, PurchaseStore &store, QObject *parent)
    : QObject(parent)
    , m_account(account)
    , m_store(store)
{
    connect(&account, &AuthenticationAccess::stateChanged, this, &PurchaseStoreForwarding::accountChanged);
}

void PurchaseStoreForwarding::rootViewShown()
{
    // An engaged m_signedIn means the first showing already happened.
    if (m_signedIn)
        return;
    m_store.startIfNeeded();
    m_signedIn = m_account.isSignedIn();
    if (*m_signedIn)
        QCoro::connect(m_store.refresh(), &m_store, [] {});
}

void PurchaseStoreForwarding::accountChanged()
{
    // An empty m_signedIn means the root view has not been shown yet, so the change is ignored. An
    // unchanged value also does nothing, which keeps repeated stateChanged signals from refreshing
    // twice.
    if (!m_signedIn || *m_signedIn == m_account.isSignedIn())
        return;
    m_signedIn = m_account.isSignedIn();
    if (*m_signedIn)
        QCoro::connect(m_store.refresh(), &m_store, [] {});
    else
        m_store.authenticationDidSignOut();
}

} // namespace lumerant
