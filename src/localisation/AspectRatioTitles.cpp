/*
 * Maps each aspect-ratio option to its ratio text and to a localisation key, and builds menu
 * titles from them. title() joins the ratio text and the localised usage title with the language's
 * list joiner. For the original option, which has no ratio text, it returns the usage title alone.
 */
#include "localisation/AspectRatioTitles.h"

#include "localisation/LanguageJoins.h"
#include "localisation/Localizer.h"

namespace lumerant {

QString usageTitleKey(AspectRatioOption option)
{
    switch (option) {
    case AspectRatioOption::original: return QStringLiteral("original");
    case AspectRatioOption::square: return QStringLiteral("ratioSquare");
    case AspectRatioOption::threeFour: return QStringLiteral("ratioThreeFour");
    case AspectRatioOption::fourFive: return QStringLiteral("ratioFourFive");
    case AspectRatioOption::sixteenNine: return QStringLiteral("ratioSixteenNine");
    case AspectRatioOption::sixteenTen: return QStringLiteral("ratioSixteenTen");
    case AspectRatioOption::twentyOneNine: return QStringLiteral("ratioTwentyOneNine");
    case AspectRatioOption::nineSixteen: return QStringLiteral("ratioNineSixteen");
    case AspectRatioOption::nineNineteenFive: return QStringLiteral("ratioNineNineteenFive");
    case AspectRatioOption::nineTwenty: return QStringLiteral("ratioNineTwenty");
    }
    // Reached only with a value outside the enumerators, since every listed option returns above.
    Q_UNREACHABLE();
}

QString ratioText(AspectRatioOption option)
{
    switch (option) {
    case AspectRatioOption::original: return {};
    case AspectRatioOption::square: return QStringLiteral("1:1");
    case AspectRatioOption::threeFour: return QStringLiteral("3:4");
    case AspectRatioOption::fourFive: return QStringLiteral("4:5");
    case AspectRatioOption::sixteenNine: return QStringLiteral("16:9");
    case AspectRatioOption::sixteenTen: return QStringLiteral("16:10");
    case AspectRatioOption::twentyOneNine: return QStringLiteral("21:9");
    case AspectRatioOption::nineSixteen: return QStringLiteral("9:16");
    case AspectRatioOption::nineNineteenFive: return QStringLiteral("9:19.5");
    case AspectRatioOption::nineTwenty: return QStringLiteral("9:20");
    }
    Q_UNREACHABLE();
}

QString usageTitle(AspectRatioOption option, const Localizer &localizer)
{
    return localizer.t(usageTitleKey(option));
}

QString title(AspectRatioOption option, const Localizer &localizer)
{
    // ratioText is empty for the original ratio, so it is kept out of the join.
    if (option == AspectRatioOption::original)
        return usageTitle(option, localizer);
    // For sixteenNine the parts are "16:9" and then the localised "ratioSixteenNine" title, in
    // that order.
    return LanguageJoins::list(localizer.language(), {ratioText(option), usageTitle(option, localizer)});
}

} // namespace lumerant
