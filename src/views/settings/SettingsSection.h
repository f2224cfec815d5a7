#pragma once

#include <array>

#include "base/RawValueEnum.h"

namespace lumerant {

// The settings page's sections, in the order of their cards and sidebar buttons.
enum class SettingsSection { general, api, render, data, about };

template <>
struct RawValues<SettingsSection>
{
    static constexpr std::array cases{
        std::pair{SettingsSection::general, "general"},
        std::pair{SettingsSection::api, "api"},
        std::pair{SettingsSection::render, "render"},
        std::pair{SettingsSection::data, "data"},
        std::pair{SettingsSection::about, "about"},
    };
};

} // namespace lumerant
