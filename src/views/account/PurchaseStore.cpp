/*
 * Runs the credits store with no service behind it. Starting, refreshing and buying all set the
 * phase to unavailable. setPhase emits phaseChanged only when the new phase differs from the
 * current one, so repeated calls notify listeners at most once.
 */
#include "views/account/PurchaseStore.h"

namespace lumerant {

PurchaseStore::PurchaseStore(PurchaseServiceClient client, QObject *parent)
    : QObject(parent)
    , m_client(client)
{
}

void PurchaseStore::startIfNeeded()
{
    // Later calls return here, so the phase is set once even if several views start the store.
    if (m_started)
        return;
    m_started = true;
    setPhase(PurchasePhase::unavailable());
}

QCoro::Task<> PurchaseStore::refresh()
{
    setPhase(PurchasePhase::unavailable());
    co_return;
}

QCoro::Task<> PurchaseStore::purchase(CreditPack pack)
{
    Q_UNUSED(pack)
    setPhase(PurchasePhase::unavailable());
    co_return;
}

void PurchaseStore::authenticationDidSignOut()
{
    // Only the exact failed(sessionExpired) phase is cleared. Failures with any other reason, and
    // every other phase, are left as they are.
    if (m_phase == PurchasePhase::failed(PurchaseFailure::sessionExpired))
        setPhase(PurchasePhase::idle());
}

void PurchaseStore::setPhase(const PurchasePhase &phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

} // namespace lumerant
