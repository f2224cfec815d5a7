#pragma once

#include "views/account/PurchaseStore.h"

namespace lumerant {

// The phases and prices a connected purchase service would produce; this build never does.
class PurchaseStoreTestAccess
{
public:
    static void setPhase(PurchaseStore &store, const PurchasePhase &phase) { store.setPhase(phase); }
    static void setPresentation(PurchaseStore &store, const StoreProductPresentation &presentation)
    {
        store.m_presentations.insert(presentation.productID, presentation);
        Q_EMIT store.presentationsChanged();
    }
};

} // namespace lumerant
