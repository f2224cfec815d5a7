#pragma once

#include <array>
#include <utility>

#include <QObject>
#include <QString>

#include "base/RawValueEnum.h"

namespace lumerant {

// The two enumerations of a commerce suite: the marketplace it is made for and the role of each
// of its six outputs. Meta-object namespace for QML, like GenerationOptions.
namespace CommerceWorkflow {
Q_NAMESPACE

enum class CommercePlatform { general, coupang, naver, amazon, rakuten, shopify, instagram };
Q_ENUM_NS(CommercePlatform)

// One output per case, in this order: a suite is six consecutive jobs of one source.
enum class SuiteShot { hero, front, side, detail, lifestyle, social };
Q_ENUM_NS(SuiteShot)

} // namespace CommerceWorkflow

using CommerceWorkflow::CommercePlatform;
using CommerceWorkflow::SuiteShot;

template <>
struct RawValues<CommercePlatform>
{
    static constexpr std::array cases{
        std::pair{CommercePlatform::general, "general"},
        std::pair{CommercePlatform::coupang, "coupang"},
        std::pair{CommercePlatform::naver, "naver"},
        std::pair{CommercePlatform::amazon, "amazon"},
        std::pair{CommercePlatform::rakuten, "rakuten"},
        std::pair{CommercePlatform::shopify, "shopify"},
        std::pair{CommercePlatform::instagram, "instagram"},
    };
};

template <>
struct RawValues<SuiteShot>
{
    static constexpr std::array cases{
        std::pair{SuiteShot::hero, "hero"},         std::pair{SuiteShot::front, "front"},
        std::pair{SuiteShot::side, "side"},         std::pair{SuiteShot::detail, "detail"},
        std::pair{SuiteShot::lifestyle, "lifestyle"}, std::pair{SuiteShot::social, "social"},
    };
};

namespace CommercePlatforms {
// "platform_" + raw value, a key of the UI text table.
QString titleKey(CommercePlatform platform);
} // namespace CommercePlatforms

} // namespace lumerant
