#pragma once

#include <QList>
#include <QSizeF>

namespace lumerant {

// The design system's size rules, in points. QML binds to them through DesignRules.
namespace LayoutFormulas {

// The page column: the offered width less 36, at least 1, at most 1280.
double pageWidth(double offeredWidth);
// The sidebar of the two-column page: 0.3 of the page column, from 260 to 300.
double twoColumnSidebarWidth(double pageWidth);

// The creation workspace's task queue column for a work area W wide.
double queueWidth(double workAreaWidth);
// The scrolling main column beside the queue: at least 1.
double mainColumnWidth(double workAreaWidth);
// The three working panels side by side from this main-column width on.
inline constexpr double sideBySideColumnWidth = 700;
bool panelsSideBySide(double mainColumnWidth);
// Editor, context and options widths in a main column; they always add up to the inner width.
struct PanelWidths
{
    double editor = 0;
    double context = 0;
    double options = 0;
};
PanelWidths panelWidths(double mainColumnWidth);
// The height the preview is granted: half the available height, from 280 to 440.
double previewHeight(double availableHeight);

// The square of the image preview pane in an area of this size.
double previewSide(QSizeF area);
// The empty state's symbol size, text size, text width and, with actions shown, bottom padding.
struct EmptyStateMetrics
{
    double symbolSize = 0;
    double textSize = 0;
    double textWidth = 0;
    double bottomPadding = 0;
};
EmptyStateMetrics emptyStateMetrics(double side, bool hasActions);

// The index of the first candidate width that fits the offered width; the last index when none
// does (it is then shown at its full width and overflows).
int firstThatFits(const QList<double> &candidateWidths, double offeredWidth);

// A control's width that shows its content whole where there is room: its content's width within
// `room`, never less than its nominal width.
double widthForContent(double nominal, double content, double room);

// The width an optional toolbar slot takes: none when hidden, else its placeholder width.
enum class SlotPolicy { hidden, placeholder, disabled, active };
double slotWidth(SlotPolicy policy, double placeholderWidth);

// The image of a reference preview fills its frame only when asked to and square within 1 %.
bool previewFillsFrame(bool fillsFrame, QSizeF imageSize);

} // namespace LayoutFormulas
} // namespace lumerant
