#pragma once

#include <QList>
#include <QString>

namespace lumerant {

// The numbers behind the design system's components that depend on state.
namespace ComponentStyles {

// The card's drop shadow: black at this opacity, offset downwards.
struct CardShadow
{
    double opacity = 0;
    double blur = 0;
    double offsetY = 0;
};
CardShadow cardShadow(double shadowRadius, bool dark);
// The default outline when the caller gives none: white or black at this opacity.
double cardStrokeOpacity(bool dark);

struct PrimaryButtonLook
{
    double fillOpacity = 1;
    double strokeOpacity = 0.18;
    double scale = 1;
};
PrimaryButtonLook primaryButtonLook(bool enabled, bool pressed);

enum class DialogStyle { regular, compact, wideCompact };
struct DialogMetrics
{
    double width = 0;
    double padding = 0;
    double spacing = 0;
    double cornerRadius = 0;
    double margin = 0;
    double tile = 0;
    double symbolSize = 0;
    double primaryMinWidth = 0;
    double secondaryMinWidth = 0;
    double buttonMinHeight = 0;
};
// Unknown style names read as regular.
DialogMetrics dialogMetrics(const QString &style);

// The toolbar's layouts, densest last.
enum class ToolbarDensity { regular, condensed, iconOnlyIdentity };
// The ideal width of one toolbar row: the identity block, the separator, and the items of the
// row (leading actions, visible slots, the divider, the mode slot and the three settings at this
// density). `itemWidths` leaves out items that take no space (hidden slots).
double toolbarRowWidth(ToolbarDensity density, const QList<double> &itemWidths);
double toolbarIdentityWidth(ToolbarDensity density);
double toolbarRowSpacing(ToolbarDensity density);
double toolbarItemSpacing(ToolbarDensity density);
// What a setting's frame takes around its control: the symbol and its spacing in the regular row.
double toolbarSettingChrome(ToolbarDensity density);

// A setting's nominal widths, and the width its control needs to show its value whole.
struct ToolbarSettingWidths
{
    double regular = 0;
    double condensed = 0;
    double content = 0;
};
struct ToolbarFit
{
    ToolbarDensity density = ToolbarDensity::regular;
    QList<double> settingWidths;
};
// The first density whose row fits `offeredWidth` with every setting wide enough for its value;
// when none does, the densest row, its settings at their condensed widths widened in order by
// whatever room is left, so a value is cut only where the window is too narrow for it.
ToolbarFit fitToolbar(const QList<double> &fixedItems, const QList<ToolbarSettingWidths> &settings, double offeredWidth);
inline constexpr double toolbarDividerWidth = 1 + 2 * 2;
inline constexpr double toolbarHorizontalPadding = 10;

} // namespace ComponentStyles
} // namespace lumerant
