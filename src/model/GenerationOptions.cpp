/*
 * Derives values from the generation option enums: the mode menu's cases, the models each provider
 * offers, how stored provider and model texts are read back, the width-to-height ratio and request
 * size of each aspect option, and which prompt variant an output uses under a variation profile.
 * None of these functions keeps state except selectableCases, which builds its list once and hands
 * out a reference to it.
 */
#include "model/GenerationOptions.h"

#include <algorithm>

namespace lumerant {

namespace GenerationModes {

const QList<GenerationMode> &selectableCases()
{
    // Built on the first call only; the function-local static lives for the whole program, so
    // callers may keep the returned reference. The result is background, model,
    // modelAndBackground, studio, lingerie.
    static const QList<GenerationMode> modes = [] {
        QList<GenerationMode> list = allCases<GenerationMode>();
        list.removeAll(GenerationMode::anime);
        list.removeAll(GenerationMode::free);
        return list;
    }();
    return modes;
}

} // namespace GenerationModes

namespace ImageModelChoices {

std::optional<QString> serverValue(ImageModelChoice choice)
{
    if (choice == ImageModelChoice::automatic)
        return std::nullopt;
    return rawValue(choice);
}

QList<ImageModelChoice> availableModels(ImageProvider provider)
{
    switch (provider) {
    case ImageProvider::openAI:
        return {ImageModelChoice::automatic, ImageModelChoice::openAIImage2};
    case ImageProvider::grok:
        return {ImageModelChoice::automatic, ImageModelChoice::grokImagineImage20, ImageModelChoice::grokImagineImage};
    case ImageProvider::animeAPI:
        return {ImageModelChoice::automatic, ImageModelChoice::anime, ImageModelChoice::ultra, ImageModelChoice::ultraMax};
    }
    // Reached only by a value outside the declared providers.
    return {ImageModelChoice::automatic};
}

ImageProvider selectedProvider(QStringView providerRaw)
{
    return fromRawValue<ImageProvider>(providerRaw).value_or(ImageProvider::openAI);
}

ImageModelChoice selectedModel(QStringView providerRaw, QStringView modelRaw)
{
    const std::optional<ImageModelChoice> choice = fromRawValue<ImageModelChoice>(modelRaw);
    // Example: provider "grok" with model "gpt-image-2" gives automatic, since grok's list lacks
    // it; an unknown provider text is checked against openAI's list.
    if (!choice || !availableModels(selectedProvider(providerRaw)).contains(*choice))
        return ImageModelChoice::automatic;
    return *choice;
}

} // namespace ImageModelChoices

namespace AspectRatios {

std::optional<double> targetRatio(AspectRatioOption ratio)
{
    switch (ratio) {
    case AspectRatioOption::original:
        return std::nullopt;
    case AspectRatioOption::square:
        return 1.0;
    case AspectRatioOption::threeFour:
        return 0.75;
    case AspectRatioOption::fourFive:
        return 0.8;
    case AspectRatioOption::sixteenNine:
        return 16.0 / 9.0;
    case AspectRatioOption::sixteenTen:
        return 1.6;
    case AspectRatioOption::twentyOneNine:
        return 7.0 / 3.0;
    case AspectRatioOption::nineSixteen:
        return 0.5625;
    case AspectRatioOption::nineNineteenFive:
        // 9 / 19.5 ≈ 0.4615, narrower than nineSixteen's 0.5625 and wider than nineTwenty's 0.45.
        return 9.0 / 19.5;
    case AspectRatioOption::nineTwenty:
        return 0.45;
    }
    return std::nullopt;
}

QString generationApiSize(AspectRatioOption ratio)
{
    const std::optional<double> shape = targetRatio(ratio);
    // The exact comparison with 1.0 holds because square returns the literal 1.0; any other shape
    // picks portrait below 1 and landscape above, e.g. threeFour's 0.75 gives "1024x1536".
    if (!shape || *shape == 1.0)
        return QStringLiteral("1024x1024");
    return *shape < 1.0 ? QStringLiteral("1024x1536") : QStringLiteral("1536x1024");
}

} // namespace AspectRatios

namespace VariationProfiles {

namespace {

using VariationTable = std::array<int, 10>;

const VariationTable &variationTable(ProductModelVariationProfile profile)
{
    // Each table is a permutation of 0…9 with static storage, so the returned reference stays
    // valid.
    static constexpr VariationTable automatic{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    static constexpr VariationTable catalog{4, 0, 5, 2, 6, 3, 9, 1, 8, 7};
    static constexpr VariationTable lifestyle{0, 2, 3, 6, 7, 9, 5, 8, 1, 4};
    static constexpr VariationTable dynamic{1, 8, 5, 3, 4, 6, 0, 7, 2, 9};
    switch (profile) {
    case ProductModelVariationProfile::automatic:
        return automatic;
    case ProductModelVariationProfile::catalog:
        return catalog;
    case ProductModelVariationProfile::lifestyle:
        return lifestyle;
    case ProductModelVariationProfile::dynamic:
        return dynamic;
    }
    return automatic;
}

} // namespace

QString titleKey(ProductModelVariationProfile profile)
{
    return QStringLiteral("variationProfile_") + rawValue(profile);
}

int variantIndex(ProductModelVariationProfile profile, int item, int variantCount)
{
    // Guards the modulo below against division by zero.
    if (variantCount <= 0)
        return 0;
    // Example: catalog, item 12, three variants gives position 2; catalog[2] is 5, and 5 % 3 picks
    // variant 2.
    const int position = std::max(item, 0) % 10;
    return variationTable(profile)[static_cast<std::size_t>(position)] % variantCount;
}

} // namespace VariationProfiles

} // namespace lumerant
