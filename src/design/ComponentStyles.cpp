/*
 * Turns component state and toolbar widths into plain numbers: fixed tables for the card shadow,
 * button and dialog looks, and the spacing of each toolbar density. fitToolbar builds on
 * toolbarRowWidth, which adds up the identity block, two spacings, the separator and the items. It
 * first tries each density in order with every setting widened to show its value whole. When none
 * of those rows fits, it takes the density LayoutFormulas::firstThatFits picks from the nominal
 * rows and hands out whatever room is left to the settings, front to back.
 */
#include "design/ComponentStyles.h"

#include <algorithm>

#include "design/LayoutFormulas.h"

namespace lumerant::ComponentStyles {

CardShadow cardShadow(double shadowRadius, bool dark)
{
    // The offset grows with the blur: a radius of 10 gives an offset of 4.2.
    return {dark ? 0.22 : 0.055, shadowRadius, 0.42 * shadowRadius};
}

double cardStrokeOpacity(bool dark)
{
    return dark ? 0.11 : 0.08;
}

PrimaryButtonLook primaryButtonLook(bool enabled, bool pressed)
{
    PrimaryButtonLook look;
    // Disabled wins over pressed, so a disabled button that is pressed still gets 0.42.
    look.fillOpacity = !enabled ? 0.42 : pressed ? 0.82 : 1.0;
    look.strokeOpacity = enabled ? 0.18 : 0.08;
    look.scale = pressed ? 0.98 : 1.0;
    return look;
}

DialogMetrics dialogMetrics(const QString &style)
{
    // The two compact styles differ only in width (420 or 580); any other name gets the regular
    // metrics.
    if (style == QLatin1String("compact") || style == QLatin1String("wideCompact")) {
        const double width = style == QLatin1String("compact") ? 420 : 580;
        return {width, 18, 13, 22, 20, 40, 20, 112, 80, 34};
    }
    return {500, 24, 18, 28, 28, 48, 23, 128, 92, 38};
}

double toolbarIdentityWidth(ToolbarDensity density)
{
    switch (density) {
    case ToolbarDensity::regular:
        return 184;
    case ToolbarDensity::condensed:
        return 148;
    case ToolbarDensity::iconOnlyIdentity:
        return 32;
    }
    // Reached only for a value outside the enum, which reads as regular.
    return 184;
}

double toolbarRowSpacing(ToolbarDensity density)
{
    return density == ToolbarDensity::regular ? 8 : 6;
}

double toolbarItemSpacing(ToolbarDensity density)
{
    return density == ToolbarDensity::regular ? 6 : 4;
}

double toolbarRowWidth(ToolbarDensity density, const QList<double> &itemWidths)
{
    double items = 0;
    for (const double width : itemWidths)
        items += width;
    // n items have n - 1 gaps between them. An empty list adds nothing, so the row is then
    // identity, two spacings and the separator: 184 + 16 + 1 = 201 at regular density.
    if (!itemWidths.isEmpty())
        items += toolbarItemSpacing(density) * double(itemWidths.size() - 1);
    // identity, spacing, the 1-point separator, spacing, the items
    return toolbarIdentityWidth(density) + 2 * toolbarRowSpacing(density) + 1 + items;
}

double toolbarSettingChrome(ToolbarDensity density)
{
    return density == ToolbarDensity::regular ? 24 : 4;
}

ToolbarFit fitToolbar(const QList<double> &fixedItems, const QList<ToolbarSettingWidths> &settings, double offeredWidth)
{
    static const ToolbarDensity densities[] = {ToolbarDensity::regular, ToolbarDensity::condensed, ToolbarDensity::iconOnlyIdentity};
    // With `whole`, each setting is widened to at least its content plus the density's chrome.
    // Without it, the setting keeps its nominal width: the regular width at regular density, the
    // condensed width at either denser one.
    const auto widths = [&settings](ToolbarDensity density, bool whole) {
        QList<double> result;
        for (const ToolbarSettingWidths &setting : settings) {
            const double nominal = density == ToolbarDensity::regular ? setting.regular : setting.condensed;
            result.append(whole ? std::max(nominal, setting.content + toolbarSettingChrome(density)) : nominal);
        }
        return result;
    };
    // Negative when the row overflows the offered width.
    const auto room = [&fixedItems, offeredWidth](ToolbarDensity density, const QList<double> &settingWidths) {
        return offeredWidth - toolbarRowWidth(density, fixedItems + settingWidths);
    };
    // Densities are tried from regular to iconOnlyIdentity, and the first row with every setting
    // whole wins.
    for (const ToolbarDensity density : densities) {
        const QList<double> whole = widths(density, true);
        if (room(density, whole) >= 0)
            return {density, whole};
    }
    // No row shows every value whole: the row the nominal widths allow, its settings widened in
    // order by the room that row leaves.
    QList<double> nominalRows;
    for (const ToolbarDensity density : densities)
        nominalRows.append(toolbarRowWidth(density, fixedItems + widths(density, false)));
    // The index follows the order of `densities`, matching the order of `nominalRows`.
    const ToolbarDensity density = densities[LayoutFormulas::firstThatFits(nominalRows, offeredWidth)];
    ToolbarFit fit{density, widths(density, false)};
    // If even the nominal row overflows, `left` is zero or negative and the loop below adds
    // nothing.
    double left = room(fit.density, fit.settingWidths);
    const QList<double> whole = widths(fit.density, true);
    for (qsizetype index = 0; index < whole.size() && left > 0; ++index) {
        // A setting gets at most what it lacks to show whole, which is never negative because
        // `whole` is at least the nominal width. For example, with 10 left and two settings
        // lacking 6 and 8, the first gets 6, the second 4, and the loop stops.
        const double added = std::min(whole.at(index) - fit.settingWidths.at(index), left);
        fit.settingWidths[index] += added;
        left -= added;
    }
    return fit;
}

} // namespace lumerant::ComponentStyles
