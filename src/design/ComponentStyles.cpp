#include "design/ComponentStyles.h"

namespace lumerant::ComponentStyles {

CardShadow cardShadow(double shadowRadius, bool dark)
{
    return {dark ? 0.22 : 0.055, shadowRadius, 0.42 * shadowRadius};
}

double cardStrokeOpacity(bool dark)
{
    return dark ? 0.11 : 0.08;
}

PrimaryButtonLook primaryButtonLook(bool enabled, bool pressed)
{
    PrimaryButtonLook look;
    look.fillOpacity = !enabled ? 0.42 : pressed ? 0.82 : 1.0;
    look.strokeOpacity = enabled ? 0.18 : 0.08;
    look.scale = pressed ? 0.98 : 1.0;
    return look;
}

DialogMetrics dialogMetrics(const QString &style)
{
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
    if (!itemWidths.isEmpty())
        items += toolbarItemSpacing(density) * double(itemWidths.size() - 1);
    // identity, spacing, the 1-point separator, spacing, the items
    return toolbarIdentityWidth(density) + 2 * toolbarRowSpacing(density) + 1 + items;
}

} // namespace lumerant::ComponentStyles
