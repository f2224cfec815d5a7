/*
 * Picks a card's artwork tier from its credit amount and gives each tier its accent colour.
 */
#include "views/account/CreditPackArtwork.h"

namespace lumerant {

CreditPackArtwork::Tier CreditPackArtwork::tierFor(qint64 creditUnits)
{
    // Only exact amounts match: 1000 gives studio, 500 gives creator, and any other amount,
    // including 100 or 0, gives starter.
    if (creditUnits == 1000)
        return Tier::studio;
    if (creditUnits == 500)
        return Tier::creator;
    return Tier::starter;
}

QColor CreditPackArtwork::accent(Tier tier)
{
    switch (tier) {
    case Tier::creator:
        return QColor::fromRgbF(0.86f, 0.46f, 0.19f);
    case Tier::studio:
        return QColor::fromRgbF(0.88f, 0.61f, 0.06f);
    case Tier::starter:
        break;
    }
    return QColor::fromRgbF(0.91f, 0.31f, 0.2f);
}

} // namespace lumerant
