#pragma once

#include <array>
#include <optional>
#include <utility>

#include <QList>
#include <QObject>
#include <QString>

#include "base/RawValueEnum.h"

namespace lumerant {

// The option enumerations of a generation. Their raw values are the persisted form in every JSON
// document and preference; for the provider, the model and the subject kinds they are also the
// backend's wire values. Parsing is exact (see RawValueEnum.h).
//
// The enumerations live in a meta-object namespace so that QML can name their cases
// (GenerationOptions.square); C++ uses them as lumerant::AspectRatioOption and so on.
namespace GenerationOptions {
Q_NAMESPACE

enum class LumerantWorkflow { promptOnly, faceSwap, productModel };
Q_ENUM_NS(LumerantWorkflow)

enum class GenerationMode { anime, background, model, modelAndBackground, studio, lingerie, free };
Q_ENUM_NS(GenerationMode)

enum class ImageProvider { openAI, grok, animeAPI };
Q_ENUM_NS(ImageProvider)

enum class ImageModelChoice { automatic, openAIImage2, grokImagineImage20, grokImagineImage, anime, ultra, ultraMax };
Q_ENUM_NS(ImageModelChoice)

enum class AspectRatioOption {
    original,
    square,
    threeFour,
    fourFive,
    sixteenNine,
    sixteenTen,
    twentyOneNine,
    nineSixteen,
    nineNineteenFive,
    nineTwenty,
};
Q_ENUM_NS(AspectRatioOption)

enum class ImageOutputQuality { low, medium, high };
Q_ENUM_NS(ImageOutputQuality)

enum class ImageOutputFormat { jpeg, png };
Q_ENUM_NS(ImageOutputFormat)

enum class ProductModelVariationProfile { automatic, catalog, lifestyle, dynamic };
Q_ENUM_NS(ProductModelVariationProfile)

enum class JobStatus { waiting, generating, completed, failed, stopped };
Q_ENUM_NS(JobStatus)

enum class PromptSubjectKind { knownCharacter, originalAnime };
Q_ENUM_NS(PromptSubjectKind)

// `explicit` is a C++ keyword, hence the trailing underscore; the raw value is "explicit".
enum class PromptSubjectSelectionKind { explicit_, random, verified };
Q_ENUM_NS(PromptSubjectSelectionKind)

} // namespace GenerationOptions

using GenerationOptions::AspectRatioOption;
using GenerationOptions::GenerationMode;
using GenerationOptions::ImageModelChoice;
using GenerationOptions::ImageOutputFormat;
using GenerationOptions::ImageOutputQuality;
using GenerationOptions::ImageProvider;
using GenerationOptions::JobStatus;
using GenerationOptions::LumerantWorkflow;
using GenerationOptions::ProductModelVariationProfile;
using GenerationOptions::PromptSubjectKind;
using GenerationOptions::PromptSubjectSelectionKind;

template <>
struct RawValues<LumerantWorkflow>
{
    static constexpr std::array cases{
        std::pair{LumerantWorkflow::promptOnly, "promptOnly"},
        std::pair{LumerantWorkflow::faceSwap, "faceSwap"},
        std::pair{LumerantWorkflow::productModel, "productModel"},
    };
};

template <>
struct RawValues<GenerationMode>
{
    static constexpr std::array cases{
        std::pair{GenerationMode::anime, "anime"},
        std::pair{GenerationMode::background, "background"},
        std::pair{GenerationMode::model, "model"},
        std::pair{GenerationMode::modelAndBackground, "modelAndBackground"},
        std::pair{GenerationMode::studio, "studio"},
        std::pair{GenerationMode::lingerie, "lingerie"},
        std::pair{GenerationMode::free, "free"},
    };
};

template <>
struct RawValues<ImageProvider>
{
    static constexpr std::array cases{
        std::pair{ImageProvider::openAI, "openai"},
        std::pair{ImageProvider::grok, "grok"},
        std::pair{ImageProvider::animeAPI, "animeapi"},
    };
};

template <>
struct RawValues<ImageModelChoice>
{
    static constexpr std::array cases{
        std::pair{ImageModelChoice::automatic, "automatic"},
        std::pair{ImageModelChoice::openAIImage2, "gpt-image-2"},
        std::pair{ImageModelChoice::grokImagineImage20, "grok-imagine-image-2.0"},
        std::pair{ImageModelChoice::grokImagineImage, "grok-imagine-image"},
        std::pair{ImageModelChoice::anime, "anime"},
        std::pair{ImageModelChoice::ultra, "ultra"},
        std::pair{ImageModelChoice::ultraMax, "ultra-max"},
    };
};

template <>
struct RawValues<AspectRatioOption>
{
    static constexpr std::array cases{
        std::pair{AspectRatioOption::original, "original"},
        std::pair{AspectRatioOption::square, "square"},
        std::pair{AspectRatioOption::threeFour, "threeFour"},
        std::pair{AspectRatioOption::fourFive, "fourFive"},
        std::pair{AspectRatioOption::sixteenNine, "sixteenNine"},
        std::pair{AspectRatioOption::sixteenTen, "sixteenTen"},
        std::pair{AspectRatioOption::twentyOneNine, "twentyOneNine"},
        std::pair{AspectRatioOption::nineSixteen, "nineSixteen"},
        std::pair{AspectRatioOption::nineNineteenFive, "nineNineteenFive"},
        std::pair{AspectRatioOption::nineTwenty, "nineTwenty"},
    };
};

template <>
struct RawValues<ImageOutputQuality>
{
    static constexpr std::array cases{
        std::pair{ImageOutputQuality::low, "low"},
        std::pair{ImageOutputQuality::medium, "medium"},
        std::pair{ImageOutputQuality::high, "high"},
    };
};

template <>
struct RawValues<ImageOutputFormat>
{
    static constexpr std::array cases{
        std::pair{ImageOutputFormat::jpeg, "jpeg"},
        std::pair{ImageOutputFormat::png, "png"},
    };
};

template <>
struct RawValues<ProductModelVariationProfile>
{
    static constexpr std::array cases{
        std::pair{ProductModelVariationProfile::automatic, "automatic"},
        std::pair{ProductModelVariationProfile::catalog, "catalog"},
        std::pair{ProductModelVariationProfile::lifestyle, "lifestyle"},
        std::pair{ProductModelVariationProfile::dynamic, "dynamic"},
    };
};

template <>
struct RawValues<JobStatus>
{
    static constexpr std::array cases{
        std::pair{JobStatus::waiting, "waiting"},
        std::pair{JobStatus::generating, "generating"},
        std::pair{JobStatus::completed, "completed"},
        std::pair{JobStatus::failed, "failed"},
        std::pair{JobStatus::stopped, "stopped"},
    };
};

template <>
struct RawValues<PromptSubjectKind>
{
    static constexpr std::array cases{
        std::pair{PromptSubjectKind::knownCharacter, "known_character"},
        std::pair{PromptSubjectKind::originalAnime, "original_anime"},
    };
};

template <>
struct RawValues<PromptSubjectSelectionKind>
{
    static constexpr std::array cases{
        std::pair{PromptSubjectSelectionKind::explicit_, "explicit"},
        std::pair{PromptSubjectSelectionKind::random, "random"},
        std::pair{PromptSubjectSelectionKind::verified, "verified"},
    };
};

// Derived values, one namespace per type, named after the type in the plural.

namespace GenerationModes {
// The modes the mode menu offers: every mode except `anime` and `free`, in declaration order.
const QList<GenerationMode> &selectableCases();
} // namespace GenerationModes

namespace ImageModelChoices {
// The request's model field; absent for `automatic`, in which case the request carries none.
std::optional<QString> serverValue(ImageModelChoice choice);
// The models a provider offers, in menu order; `automatic` first for every provider.
QList<ImageModelChoice> availableModels(ImageProvider provider);
// The stored texts read back: an unknown provider is openAI; an unknown model, or one the
// provider does not offer, is automatic.
ImageProvider selectedProvider(QStringView providerRaw);
ImageModelChoice selectedModel(QStringView providerRaw, QStringView modelRaw);
} // namespace ImageModelChoices

namespace AspectRatios {
// Width divided by height; absent for `original`, which keeps the result's own shape.
std::optional<double> targetRatio(AspectRatioOption ratio);
// The size text of a generation request: portrait shapes "1024x1536", landscape "1536x1024",
// `square` and `original` "1024x1024".
QString generationApiSize(AspectRatioOption ratio);
} // namespace AspectRatios

namespace VariationProfiles {
// "variationProfile_" + raw value, a key of the UI text table.
QString titleKey(ProductModelVariationProfile profile);
// Which of `variantCount` prompt variants the output at zero-based position `item` uses: the
// profile's permutation of 0…9 taken modulo the count, repeating every ten outputs. 0 when there
// are no variants; a negative item counts as 0.
int variantIndex(ProductModelVariationProfile profile, int item, int variantCount);
} // namespace VariationProfiles

} // namespace lumerant
