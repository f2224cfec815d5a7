#pragma once

#include <QList>
#include <QString>

namespace lumerant {

// One credit pack the credits page offers; its identity is the store product identifier.
struct CreditPack
{
    QString productID;
    qint64 creditUnits = 0;
    QString titleKey;
    QString subtitleKey;

    bool operator==(const CreditPack &) const = default;

    // The three packs in the order of the cards: 100, 500 and 1000 credits.
    static const QList<CreditPack> &catalog();
    static const CreditPack *find(const QString &productID);
};

} // namespace lumerant
