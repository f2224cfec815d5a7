#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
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
// The heights down the main column, in a work area `availableHeight` high. The editor's panel
// ends with the primary button, so the preview gives way (down to a floor) where the editor would
// otherwise fall below the fold; the panels' row reaches down to the work area's bottom.
inline constexpr double panelRowMinimumHeight = 232;
inline constexpr double minimumPreviewHeight = 200;
inline constexpr double previewFloorHeight = 280;
// The lowest image area of a preview pane in a preview this high: 210, and 110 in a preview that
// gave way to the editor, so the lowered preview still holds its panes.
double previewAreaMinimumHeight(double previewHeight);
// Half the available height, from 280 to 440, lowered to keep the editor's panel in view, never
// below the floor. `editorHeight` is what the editor's panel needs; side by side it stands in the
// row, as high as the row.
double previewHeight(double availableHeight, double editorHeight, bool sideBySide);
// The panels' row below `above` points of the column: its content's height, at least 232, and
// down to the work area's bottom padding where there is room.
double panelRowHeight(double availableHeight, double above, double contentHeight);

// The settings overview's spacing: the regular one, and a tighter one where its card is too low
// to show the whole overview at the regular spacing (the smallest windows), so nothing of it is
// cut or scrolled out of sight.
struct OverviewSpacing
{
    double sectionPadding = 0; // above and below each section button's title
    double groupSpacing = 0;   // between the heading, the buttons, the dividers and the groups
    double lineSpacing = 0;    // between the overview's lines
};
inline constexpr double overviewRegularSpacingHeight = 560;
OverviewSpacing settingsOverviewSpacing(double cardHeight);

// The square of the image preview pane in an area of this size; the area is never lower than
// `minimumAreaHeight`.
double previewSide(QSizeF area, double minimumAreaHeight = 210);
// Where a preview's picture, `side` across, shows its actions (a pill `actionsHeight` high, 0
// without): over the picture's bottom while they cover no more than a quarter of its height; under
// it once the picture is smaller than that, where they hide none of it. There the picture keeps the
// rest of the area, and the area is never lower than previewAreaFloor(), so that the picture stays
// at least minimumPreviewSide across where the area's width allows.
inline constexpr double minimumPreviewSide = 80;
inline constexpr double previewActionsGap = 6;
struct PreviewSquare
{
    double side = 0;
    bool actionsBelow = false;
};
PreviewSquare previewSquare(QSizeF area, double minimumAreaHeight, double actionsHeight);
double previewAreaFloor(double minimumAreaHeight, double actionsHeight);
// The empty state of a preview pane, whose square is `side` wide in an area `area` big, with
// actions `actionsHeight` high at its bottom (0 without). Its text stands whole above the actions,
// never under them: in the square where the text, wrapped in the square (`textHeightInSquare`
// high there), and the actions fit; else across the whole area, where it wraps in the area's width.
inline constexpr double emptyStateTextInset = 12;  // either side of the text
inline constexpr double emptyStateTopInset = 8;    // above the symbol or the text
inline constexpr double emptyStateActionsGap = 8;  // between the text and the actions
inline constexpr double emptyStateActionsInset = 8; // below the actions
inline constexpr double emptyStateSymbolGap = 10;  // between the symbol and the text
struct EmptyStateMetrics
{
    double symbolSize = 0;
    double textSize = 0;
    // The text's wrapping width in the square, which the caller measures the text at.
    double squareTextWidth = 0;
};
EmptyStateMetrics emptyStateMetrics(double side);
// The frame the empty state is drawn in, the square or the whole area, with the text's wrapping
// width there and the room above the actions that the symbol and the text are centred in.
struct EmptyStateFrame
{
    double width = 0;
    double height = 0;
    double textWidth = 0;
    double roomHeight = 0;
};
EmptyStateFrame emptyStateFrame(double side, QSizeF area, double actionsHeight, double textHeightInSquare);
// Whether the symbol shows above a text `textHeight` high in a room `roomHeight` high: only where
// both fit with their insets, so that a low room keeps the text whole and drops the symbol.
bool emptyStateShowsSymbol(double roomHeight, double symbolSize, double textHeight);

// The index of the first candidate width that fits the offered width; the last index when none
// does (it is then shown at its full width and overflows).
int firstThatFits(const QList<double> &candidateWidths, double offeredWidth);

// A control's width that shows its content whole where there is room: its content's width within
// `room`, never less than its nominal width.
double widthForContent(double nominal, double content, double room);

// Whether a title `naturalWidth` wide at its full size keeps to one line in `room`, shrunk to no
// less than `minimumScale` of its size; where it cannot, it wraps at its full size instead.
bool keepsOneLine(double naturalWidth, double room, double minimumScale);

// The width an optional toolbar slot takes: none when hidden, else its placeholder width.
enum class SlotPolicy { hidden, placeholder, disabled, active };
double slotWidth(SlotPolicy policy, double placeholderWidth);

// The image of a reference preview fills its frame only when asked to and square within 1 %.
bool previewFillsFrame(bool fillsFrame, QSizeF imageSize);

// Where a pop-up (a menu, a popover) `size` big opens, its top-left in window coordinates, for the
// control at `opener` in a window `window` big, keeping `margin` from the window's edges: at
// `wanted` where it shows whole there; else, where it was to open below the control, above it at
// the same gap where the room above holds it; else moved up or down just as far as it must to
// show whole. Across, it moves just as far as it must. Where the window is too small for it, it
// starts at the top (left) margin, so its first rows are seen.
QPointF popupPosition(QRectF opener, QPointF wanted, QSizeF size, QSizeF window, double margin);

} // namespace LayoutFormulas
} // namespace lumerant
