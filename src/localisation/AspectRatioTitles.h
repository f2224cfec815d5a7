#pragma once

#include <QString>

#include "model/GenerationOptions.h"

namespace lumerant {

class Localizer;

// The ratio as text ("16:9"); empty for AspectRatioOption::original.
QString ratioText(AspectRatioOption option);
// The table key of the ratio's usage title.
QString usageTitleKey(AspectRatioOption option);
// The localised name of the ratio's typical use ("Standard widescreen").
QString usageTitle(AspectRatioOption option, const Localizer &localizer);
// The menu title: "16:9 · Standard widescreen" ("16:9・標準ワイド" in Japanese, as its table joins),
// or the usage title alone for the original ratio.
QString title(AspectRatioOption option, const Localizer &localizer);

} // namespace lumerant
