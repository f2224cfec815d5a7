#pragma once

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>

#include "views/account/CreditPack.h"
#include "views/account/PurchasePhase.h"
#include "views/account/PurchaseServiceClient.h"

namespace lumerant {

// The state behind the credits page: the phase of the purchase flow and the store prices of the
// packs. No purchase service is connected, so no price is ever known, nothing is charged and every
// operation ends in `unavailable`; the page is still written against the whole phase model.
// GUI thread only.
class PurchaseStore : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PurchaseStore)

public:
    explicit PurchaseStore(PurchaseServiceClient client, QObject *parent = nullptr);

    const QHash<QString, StoreProductPresentation> &presentations() const { return m_presentations; }
    const PurchasePhase &phase() const { return m_phase; }
    bool started() const { return m_started; }
    const QSet<quint64> &deliveringTransactionIDs() const { return m_deliveringTransactionIDs; }

    // Only the first call does anything.
    void startIfNeeded();
    QCoro::Task<> refresh();
    QCoro::Task<> purchase(CreditPack pack);
    // An expired purchase session means nothing once signed out; every other phase stays.
    void authenticationDidSignOut();

Q_SIGNALS:
    void phaseChanged();
    void presentationsChanged();

private:
    friend class PurchaseStoreTestAccess;
    void setPhase(const PurchasePhase &phase);

    QHash<QString, StoreProductPresentation> m_presentations;
    PurchasePhase m_phase;
    const PurchaseServiceClient m_client;
    bool m_started = false;
    QSet<quint64> m_deliveringTransactionIDs;
};

} // namespace lumerant
