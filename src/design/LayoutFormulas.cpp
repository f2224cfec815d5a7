/*
 * Turns window, column and content sizes into the design system's lengths in points, as pure
 * functions that keep no state between calls. Widths chain from the work area to the queue, the
 * main column, and the panels' arrangement and widths; heights chain from the work area to the
 * preview and the panels' row. The preview pane's square, its actions and its empty state follow
 * from the area it gets, and popupPosition keeps pop-ups inside the window.
 */
#include "design/LayoutFormulas.h"

#include <algorithm>
#include <cmath>

namespace lumerant::LayoutFormulas {

double pageWidth(double offeredWidth)
{
    return std::min(std::max(offeredWidth - 36, 1.0), 1280.0);
}

double twoColumnSidebarWidth(double pageWidthValue)
{
    return std::min(std::max(0.3 * pageWidthValue, 260.0), 300.0);
}

double queueWidth(double workAreaWidth)
{
    // The cap moves from 300 to 380 with W: W = 600 gives 252, W = 1000 gives 300, W = 1400 gives
    // 380.
    const double upperBound = std::min(std::max(0.3 * workAreaWidth, 300.0), 380.0);
    return std::min(std::max(0.42 * workAreaWidth, 220.0), upperBound);
}

double mainColumnWidth(double workAreaWidth)
{
    // W = 1200 gives 1200 − 360 − 14 = 826, so the panels stand side by side; W = 1000 gives 686,
    // so they do not.
    return std::max(workAreaWidth - queueWidth(workAreaWidth) - 14, 1.0);
}

bool panelsSideBySide(double mainColumn)
{
    return mainColumn >= sideBySideColumnWidth;
}

PanelWidths panelWidths(double mainColumn)
{
    const double inner = std::max(mainColumn - 20, 1.0);
    PanelWidths widths;
    widths.editor = 0.44 * inner;
    widths.context = 0.25 * inner;
    // The options take the remainder rather than a share, so the three sum exactly to the inner
    // width.
    widths.options = inner - widths.editor - widths.context;
    return widths;
}

namespace {
// The gap under the preview and the column's bottom padding.
constexpr double previewGap = 12;
constexpr double bottomPadding = 14;
} // namespace

double previewHeight(double availableHeight, double editorHeight, bool sideBySide)
{
    const double height = std::max(availableHeight, 1.0);
    const double preferred = std::min(std::max(0.5 * height, previewFloorHeight), 440.0);
    // Side by side the editor is as high as the row, never under panelRowMinimumHeight.
    const double editor = sideBySide ? std::max(editorHeight, panelRowMinimumHeight) : editorHeight;
    const double room = height - previewGap - editor - bottomPadding;
    // At 700 high with a 450 editor: preferred 350, room 700 − 12 − 450 − 14 = 224, so 224; at 600
    // high the room is 124 and the floor of 200 wins.
    return std::max(std::min(preferred, room), minimumPreviewHeight);
}

double panelRowHeight(double availableHeight, double above, double contentHeight)
{
    return std::max({panelRowMinimumHeight, contentHeight, availableHeight - above - bottomPadding});
}

OverviewSpacing settingsOverviewSpacing(double cardHeight)
{
    if (cardHeight >= overviewRegularSpacingHeight)
        return {10, 13, 12};
    return {6, 9, 7};
}

double previewAreaMinimumHeight(double previewHeightValue)
{
    // A viewer's header, pane titles and hint take about 150 points: a preview lower than 360
    // cannot hold a 210-point area, so it has given way to the editor below it.
    return previewHeightValue >= 360 ? 210.0 : 110.0;
}

double previewSide(QSizeF area, double minimumAreaHeight)
{
    return std::max(std::min(0.68 * area.width(), 0.72 * std::max(area.height(), minimumAreaHeight)), 0.0);
}

PreviewSquare previewSquare(QSizeF area, double minimumAreaHeight, double actionsHeight)
{
    const double over = previewSide(area, minimumAreaHeight);
    if (actionsHeight <= 0 || actionsHeight <= 0.25 * over)
        return {over, false};
    const double room = std::max(area.height(), minimumAreaHeight) - previewActionsGap - actionsHeight;
    // Below, the picture takes all the height left above the actions: an area 200 × 160 (minimum
    // 110) with 32-point actions gives over 115.2, whose quarter is under 32, so the side is
    // min(136, 122) = 122.
    return {std::max(std::min(0.68 * area.width(), room), 0.0), true};
}

double previewAreaFloor(double minimumAreaHeight, double actionsHeight)
{
    if (actionsHeight <= 0)
        return minimumAreaHeight;
    return std::max(minimumAreaHeight, minimumPreviewSide + previewActionsGap + actionsHeight);
}

EmptyStateMetrics emptyStateMetrics(double side)
{
    EmptyStateMetrics metrics;
    metrics.symbolSize = std::min(std::max(0.16 * side, 22.0), 30.0);
    metrics.textSize = std::min(std::max(0.07 * side, 10.0), 14.0);
    metrics.squareTextWidth = std::max(side - 2 * emptyStateTextInset, 0.0);
    return metrics;
}

EmptyStateFrame emptyStateFrame(double side, QSizeF area, double actionsHeight, double textHeightInSquare)
{
    const double belowRoom = actionsHeight > 0 ? emptyStateActionsGap + actionsHeight + emptyStateActionsInset : 0.0;
    // Side 200 with 32-point actions leaves 48 below; text 100 high needs 8 + 100 + 48 = 156, so
    // it stays in the square.
    const bool fitsSquare = emptyStateTopInset + textHeightInSquare + belowRoom <= side;
    EmptyStateFrame frame;
    frame.width = fitsSquare ? side : std::max(area.width(), side);
    frame.height = fitsSquare ? side : std::max(area.height(), side);
    frame.textWidth = std::max(frame.width - 2 * emptyStateTextInset, 0.0);
    frame.roomHeight = std::max(frame.height - belowRoom, 0.0);
    return frame;
}

bool emptyStateShowsSymbol(double roomHeight, double symbolSize, double textHeight)
{
    // A room of 152 with symbol 30 and text 100 needs 16 + 30 + 10 + 100 = 156, so the symbol is
    // dropped.
    return 2 * emptyStateTopInset + symbolSize + emptyStateSymbolGap + textHeight <= roomHeight;
}

int firstThatFits(const QList<double> &candidateWidths, double offeredWidth)
{
    for (int index = 0; index < candidateWidths.size(); ++index) {
        if (candidateWidths.at(index) <= offeredWidth)
            return index;
    }
    // An empty list gives -1.
    return int(candidateWidths.size()) - 1;
}

double widthForContent(double nominal, double content, double room)
{
    return std::max(nominal, std::min(content, room));
}

bool keepsOneLine(double naturalWidth, double room, double minimumScale)
{
    return naturalWidth * minimumScale <= room;
}

double slotWidth(SlotPolicy policy, double placeholderWidth)
{
    // Only hiding changes the width; disabled and active slots keep the placeholder's.
    return policy == SlotPolicy::hidden ? 0.0 : placeholderWidth;
}

bool previewFillsFrame(bool fillsFrame, QSizeF imageSize)
{
    const double longer = std::max(imageSize.width(), imageSize.height());
    // The check on `longer` keeps a zero size from dividing by zero.
    return fillsFrame && longer > 0 && std::abs(imageSize.width() - imageSize.height()) / longer < 0.01;
}

namespace {

// The start along one axis that shows `length` whole between `low` and `high`, moved as little as
// it can from `wanted`; the low end where it cannot show whole.
double shownWhole(double wanted, double length, double low, double high)
{
    return std::max(low, std::min(wanted, high - length));
}

} // namespace

QPointF popupPosition(QRectF opener, QPointF wanted, QSizeF size, QSizeF window, double margin)
{
    const double top = margin;
    const double bottom = window.height() - margin;
    const double x = shownWhole(wanted.x(), size.width(), margin, window.width() - margin);
    if (wanted.y() >= top && wanted.y() + size.height() <= bottom)
        return {x, wanted.y()};
    const double gap = wanted.y() - opener.bottom();
    const double above = opener.top() - gap - size.height();
    // It flips only where it was to open below the opener, overflows the bottom and fits above: in
    // a window 800 high with margin 8, an opener from 600 to 632, wanted 636 and height 200, it
    // opens at 600 − 4 − 200 = 396.
    if (gap >= 0 && wanted.y() + size.height() > bottom && above >= top)
        return {x, above};
    // shownWhole applies the low bound last, so a pop-up taller than the window starts at the top
    // margin.
    return {x, shownWhole(wanted.y(), size.height(), top, bottom)};
}

} // namespace lumerant::LayoutFormulas
