/*
 * Defines the fixed credit-pack catalogue and its lookup by store product identifier.
 */
#include "views/account/CreditPack.h"

#include <algorithm>

namespace lumerant {

const QList<CreditPack> &CreditPack::catalog()
{
    // A function-local static, built once on first use and kept until the program ends, so the
    // pointers that find returns stay valid.
    static const QList<CreditPack> packs{
        {QStringLiteral("com.talverin.lumerant.credits100"), 100, QStringLiteral("creditPackStarter"),
         QStringLiteral("creditPackStarterHelp")},
        {QStringLiteral("com.talverin.lumerant.credits500"), 500, QStringLiteral("creditPackStandard"),
         QStringLiteral("creditPackStandardHelp")},
        {QStringLiteral("com.talverin.lumerant.credits1000"), 1000, QStringLiteral("creditPackStudio"),
         QStringLiteral("creditPackStudioHelp")},
    };
    return packs;
}

const CreditPack *CreditPack::find(const QString &productID)
{
    const auto &packs = catalog();
    const auto it = std::find_if(packs.begin(), packs.end(),
                                 [&](const CreditPack &pack) { return pack.productID == productID; });
    // An unknown identifier yields nullptr. Comparison is exact, case included, and the first
    // match wins.
    return it == packs.end() ? nullptr : &*it;
}

} // namespace lumerant
