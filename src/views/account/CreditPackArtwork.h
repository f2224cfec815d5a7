#pragma once

#include <QColor>
#include <QString>

#include "base/RawValueEnum.h"

namespace lumerant {

// The drawing at the head of a credit-pack card; QML draws it from the tier's name and accent.
struct CreditPackArtwork
{
    enum class Tier { starter, creator, studio };

    static Tier tierFor(qint64 creditUnits);
    static QColor accent(Tier tier);
};

template <>
struct RawValues<CreditPackArtwork::Tier>
{
    static constexpr std::array cases{
        std::pair{CreditPackArtwork::Tier::starter, "starter"},
        std::pair{CreditPackArtwork::Tier::creator, "creator"},
        std::pair{CreditPackArtwork::Tier::studio, "studio"},
    };
};

} // namespace lumerant
