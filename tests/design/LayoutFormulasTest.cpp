#include <gtest/gtest.h>

#include "design/ComponentStyles.h"
#include "design/LayoutFormulas.h"

namespace lumerant {
namespace {

using namespace LayoutFormulas;

TEST(LayoutFormulas, PageColumnAndTwoColumnSidebar)
{
    const struct
    {
        double offered, page, sidebar;
    } rows[] = {
        {1000, 964, 289.2}, {700, 664, 260}, {1400, 1280, 300}, {1316, 1280, 300},
        {1315, 1279, 300},  {37, 1, 260},    {0, 1, 260},       {-50, 1, 260},
    };
    for (const auto &row : rows) {
        EXPECT_DOUBLE_EQ(pageWidth(row.offered), row.page) << row.offered;
        EXPECT_DOUBLE_EQ(twoColumnSidebarWidth(pageWidth(row.offered)), row.sidebar) << row.offered;
    }
}

TEST(LayoutFormulas, WorkspaceQueueMainColumnAndPanels)
{
    const struct
    {
        double work, queue, main;
        bool sideBySide;
    } rows[] = {
        {0, 220, 1, false},          {500, 220, 266, false},       {523.8, 220, 289.8, false},
        {600, 252, 334, false},      {714.3, 300, 400.3, false},   {1000, 300, 686, false},
        {1020, 306, 700, true},      {1200, 360, 826, true}, {1266.7, 380, 872.7, true}, {1400, 380, 1006, true},
    };
    for (const auto &row : rows) {
        EXPECT_NEAR(queueWidth(row.work), row.queue, 1e-9) << row.work;
        EXPECT_NEAR(mainColumnWidth(row.work), row.main, 1e-9) << row.work;
        EXPECT_EQ(panelsSideBySide(mainColumnWidth(row.work)), row.sideBySide) << row.work;
    }

    const PanelWidths at700 = panelWidths(700);
    EXPECT_NEAR(at700.editor, 299.2, 1e-9);
    EXPECT_NEAR(at700.context, 170, 1e-9);
    EXPECT_NEAR(at700.options, 210.8, 1e-9);
    const PanelWidths at1006 = panelWidths(1006);
    EXPECT_NEAR(at1006.editor, 433.84, 1e-9);
    EXPECT_NEAR(at1006.context, 246.5, 1e-9);
    EXPECT_NEAR(at1006.options, 305.66, 1e-9);
    const PanelWidths tiny = panelWidths(1);
    EXPECT_NEAR(tiny.editor + tiny.context + tiny.options, 1, 1e-12);
}

// Down the main column: the preview takes half the height from 280 to 440 where the editor's panel
// still shows below it, gives way down to 200 where it would not, and the panels' row reaches the
// bottom of the work area.
TEST(LayoutFormulas, WorkspaceColumnHeights)
{
    const struct
    {
        double available, editor;
        bool sideBySide;
        double preview;
    } previews[] = {
        {700, 232, true, 350},   {1000, 232, true, 440},  {932, 300, true, 440},
        {531, 232, true, 273},   {531, 100, true, 273},   {531, 240, false, 265},
        {531, 100, false, 280},  {400, 232, true, 200},   {300, 232, false, 200},
        {0, 0, false, 200},      {-20, 232, true, 200},
    };
    for (const auto &row : previews)
        EXPECT_DOUBLE_EQ(previewHeight(row.available, row.editor, row.sideBySide), row.preview)
            << row.available << " " << row.editor << " " << row.sideBySide;

    const struct
    {
        double available, above, content, row;
    } rows[] = {
        {932, 452, 0, 466}, {531, 277, 0, 240}, {531, 285, 0, 232}, {531, 500, 0, 232},
        {531, 277, 300, 300}, {0, 0, 0, 232},
    };
    for (const auto &row : rows)
        EXPECT_DOUBLE_EQ(panelRowHeight(row.available, row.above, row.content), row.row)
            << row.available << " " << row.above << " " << row.content;
}

// The settings overview keeps its regular spacing where its card has room for it and tightens
// below that, in the smallest windows.
TEST(LayoutFormulas, SettingsOverviewSpacing)
{
    for (const double height : {overviewRegularSpacingHeight, 900.0}) {
        const OverviewSpacing regular = settingsOverviewSpacing(height);
        EXPECT_EQ(regular.sectionPadding, 10) << height;
        EXPECT_EQ(regular.groupSpacing, 13) << height;
        EXPECT_EQ(regular.lineSpacing, 12) << height;
    }
    for (const double height : {overviewRegularSpacingHeight - 1, 400.0, 0.0}) {
        const OverviewSpacing tight = settingsOverviewSpacing(height);
        EXPECT_LT(tight.sectionPadding, 10) << height;
        EXPECT_LT(tight.groupSpacing, 13) << height;
        EXPECT_LT(tight.lineSpacing, 12) << height;
    }
}

TEST(LayoutFormulas, PreviewSquareAndEmptyState)
{
    EXPECT_DOUBLE_EQ(previewSide(QSizeF(1000, 300)), 216);
    EXPECT_DOUBLE_EQ(previewSide(QSizeF(200, 1000)), 136);
    EXPECT_DOUBLE_EQ(previewSide(QSizeF(1000, 100)), 0.72 * 210) << "the area is never lower than 210";
    // A preview that gave way to the editor lets its panes' areas go lower.
    EXPECT_EQ(previewAreaMinimumHeight(360), 210);
    EXPECT_EQ(previewAreaMinimumHeight(440), 210);
    EXPECT_EQ(previewAreaMinimumHeight(359), 110);
    EXPECT_EQ(previewAreaMinimumHeight(280), 110);
    EXPECT_DOUBLE_EQ(previewSide(QSizeF(1000, 100), previewAreaMinimumHeight(250)), 0.72 * 110);
    EXPECT_DOUBLE_EQ(previewSide(QSizeF(1000, 150), previewAreaMinimumHeight(250)), 0.72 * 150);

    // Actions 39 high float over a picture four times their height, and stand under a smaller one,
    // which keeps the rest of the area; the area's floor keeps that picture 80 across.
    const struct
    {
        QSizeF area;
        double minimumAreaHeight;
        double side;
        bool below;
    } squares[] = {
        {{1000, 300}, 210, 216, false},
        {{1000, 217}, 110, 0.72 * 217, false},
        {{1000, 200}, 110, 155, true},
        {{180, 125}, 110, 80, true},
        {{100, 125}, 110, 0.68 * 100, true},
    };
    for (const auto &row : squares) {
        const PreviewSquare square = previewSquare(row.area, row.minimumAreaHeight, 39);
        EXPECT_DOUBLE_EQ(square.side, row.side) << row.area.width() << "x" << row.area.height();
        EXPECT_EQ(square.actionsBelow, row.below) << row.area.width() << "x" << row.area.height();
    }
    EXPECT_DOUBLE_EQ(previewSquare(QSizeF(1000, 100), 110, 0).side, 0.72 * 110) << "nothing to place: the plain square";
    EXPECT_DOUBLE_EQ(previewAreaFloor(110, 39), 125);
    EXPECT_DOUBLE_EQ(previewAreaFloor(210, 39), 210);
    EXPECT_DOUBLE_EQ(previewAreaFloor(110, 0), 110);

    const EmptyStateMetrics large = emptyStateMetrics(300);
    EXPECT_DOUBLE_EQ(large.symbolSize, 30);
    EXPECT_DOUBLE_EQ(large.textSize, 14);
    EXPECT_DOUBLE_EQ(large.squareTextWidth, 276);
    const EmptyStateMetrics small = emptyStateMetrics(150);
    EXPECT_DOUBLE_EQ(small.symbolSize, 24);
    EXPECT_DOUBLE_EQ(small.textSize, 10.5);
    EXPECT_DOUBLE_EQ(small.squareTextWidth, 126);
    EXPECT_DOUBLE_EQ(emptyStateMetrics(10).squareTextWidth, 0);

    EXPECT_TRUE(previewFillsFrame(true, QSizeF(1000, 1005)));
    EXPECT_FALSE(previewFillsFrame(true, QSizeF(1000, 1020)));
    EXPECT_FALSE(previewFillsFrame(false, QSizeF(1000, 1000)));
    EXPECT_FALSE(previewFillsFrame(true, QSizeF(0, 0)));
}

// The empty text stands above the actions in the square where it fits there whole, else across
// the whole area; the symbol shows only where it fits above the text.
TEST(LayoutFormulas, TheEmptyStateKeepsItsTextWholeAboveTheActions)
{
    const QSizeF area(180, 110);
    const struct
    {
        const char *name;
        double side;
        double actionsHeight;
        double textHeight;
        EmptyStateFrame frame;
    } cases[] = {
        // 8 above, 17 of text, 8 + 39 + 8 for the actions: 80 in a square of 80.
        {"one line and the actions just fit the square", 80, 39, 17, {80, 80, 56, 25}},
        {"a point more leaves the square for the area", 80, 39, 18, {180, 110, 156, 55}},
        {"without actions the text has the square", 80, 0, 60, {80, 80, 56, 80}},
        {"without actions a text taller than the square takes the area", 80, 0, 73, {180, 110, 156, 110}},
        {"an area narrower than the square keeps the square's size", 200, 39, 200, {200, 200, 176, 145}},
    };
    for (const auto &c : cases) {
        const EmptyStateFrame frame = emptyStateFrame(c.side, area, c.actionsHeight, c.textHeight);
        EXPECT_DOUBLE_EQ(frame.width, c.frame.width) << c.name;
        EXPECT_DOUBLE_EQ(frame.height, c.frame.height) << c.name;
        EXPECT_DOUBLE_EQ(frame.textWidth, c.frame.textWidth) << c.name;
        EXPECT_DOUBLE_EQ(frame.roomHeight, c.frame.roomHeight) << c.name;
    }
    // 8 + 24 + 10 + 17 + 8 = 67.
    EXPECT_TRUE(emptyStateShowsSymbol(67, 24, 17));
    EXPECT_FALSE(emptyStateShowsSymbol(66.5, 24, 17));
    EXPECT_FALSE(emptyStateShowsSymbol(25, 22, 17));
}

TEST(LayoutFormulas, FirstThatFitsAndSlots)
{
    const QList<double> rows{900, 700, 500};
    EXPECT_EQ(firstThatFits(rows, 1000), 0);
    EXPECT_EQ(firstThatFits(rows, 900), 0);
    EXPECT_EQ(firstThatFits(rows, 899.5), 1);
    EXPECT_EQ(firstThatFits(rows, 700), 1);
    EXPECT_EQ(firstThatFits(rows, 500), 2);
    EXPECT_EQ(firstThatFits(rows, 10), 2) << "the densest row when none fits";

    // A settings control: 190 at least, its content's width where the row has room for it.
    EXPECT_EQ(widthForContent(190, 120, 400), 190);
    EXPECT_EQ(widthForContent(190, 310, 400), 310);
    EXPECT_EQ(widthForContent(190, 310, 250), 250) << "as much as there is room for";
    EXPECT_EQ(widthForContent(190, 310, 100), 190) << "never below the nominal width";

    // A panel's title: whole on one line where it fits, shrunk down to its smallest scale where
    // that is enough, and on more lines at its full size where even that is not.
    EXPECT_TRUE(keepsOneLine(200, 226, 0.82));
    EXPECT_TRUE(keepsOneLine(260, 226, 0.82)) << "shrunk to 87 %";
    EXPECT_TRUE(keepsOneLine(100, 75, 0.75)) << "at the smallest scale exactly";
    EXPECT_FALSE(keepsOneLine(290, 226, 0.82));
    EXPECT_FALSE(keepsOneLine(260, 226, 1)) << "a title that may not shrink wraps";

    EXPECT_EQ(slotWidth(SlotPolicy::hidden, 40), 0);
    for (const SlotPolicy policy : {SlotPolicy::placeholder, SlotPolicy::disabled, SlotPolicy::active})
        EXPECT_EQ(slotWidth(policy, 40), 40);
}

// A 1180 × 763 window with a 6-point margin: below the opener where the menu shows whole, above it
// where only the room above holds it, else moved just far enough, and never past the top or left.
TEST(LayoutFormulas, PopupsOpenWhereTheyShowWhole)
{
    const QSizeF window(1180, 763);
    const struct
    {
        const char *name;
        QRectF opener;
        QPointF wanted;
        QSizeF size;
        QPointF placed;
    } rows[] = {
        {"below, room enough", {100, 100, 120, 28}, {100, 128}, {200, 150}, {100, 128}},
        {"below, ending on the margin", {100, 579, 120, 28}, {100, 607}, {200, 150}, {100, 607}},
        {"one point past the margin: above", {100, 580, 120, 28}, {100, 608}, {200, 150}, {100, 430}},
        {"at the bottom edge: above at the same gap", {100, 715, 120, 24}, {100, 741}, {200, 150}, {100, 563}},
        {"room on neither side: moved up", {100, 300, 120, 28}, {100, 328}, {200, 500}, {100, 257}},
        {"above would pass the top: moved up", {100, 150, 120, 28}, {100, 178}, {200, 600}, {100, 157}},
        {"higher than the window: from the top", {100, 300, 120, 28}, {100, 328}, {200, 900}, {100, 6}},
        {"over the opener, past the bottom: moved, not flipped", {100, 700, 120, 24}, {100, 678}, {200, 150}, {100, 607}},
        {"over the opener, past the top: moved down", {100, 10, 120, 24}, {100, -40}, {200, 150}, {100, 6}},
        {"past the right edge", {1100, 100, 60, 28}, {1100, 128}, {200, 150}, {974, 128}},
        {"past the left edge", {0, 100, 60, 28}, {-40, 128}, {200, 150}, {6, 128}},
        {"wider than the window", {100, 100, 60, 28}, {100, 128}, {1400, 150}, {6, 128}},
    };
    for (const auto &row : rows)
        EXPECT_EQ(popupPosition(row.opener, row.wanted, row.size, window, 6), row.placed) << row.name;
}

TEST(ComponentStyles, ToolbarRowWidthsByDensity)
{
    using ComponentStyles::ToolbarDensity;
    // Three 34-point buttons, a 40-point slot, the divider, a 120-point mode slot, three settings.
    const QList<double> regular{34, 34, 34, 40, ComponentStyles::toolbarDividerWidth, 120, 140, 160, 120};
    const QList<double> condensed{34, 34, 34, 40, ComponentStyles::toolbarDividerWidth, 120, 112, 130, 96};
    const double regularItems = 34 * 3 + 40 + 5 + 120 + 140 + 160 + 120 + 8 * 6;
    EXPECT_DOUBLE_EQ(ComponentStyles::toolbarRowWidth(ToolbarDensity::regular, regular), 184 + 16 + 1 + regularItems);
    const double condensedItems = 34 * 3 + 40 + 5 + 120 + 112 + 130 + 96 + 8 * 4;
    EXPECT_DOUBLE_EQ(ComponentStyles::toolbarRowWidth(ToolbarDensity::condensed, condensed), 148 + 12 + 1 + condensedItems);
    EXPECT_DOUBLE_EQ(ComponentStyles::toolbarRowWidth(ToolbarDensity::iconOnlyIdentity, condensed), 32 + 12 + 1 + condensedItems);
}

// Two buttons and a 140/112-point setting whose control needs `content` to show its value whole;
// rows at nominal widths: regular 184+16+1 + 34+34+140 + 12 = 421, condensed 148+12+1 + 34+34+112
// + 8 = 349, icon-only 32+12+1 + 188 = 233.
TEST(ComponentStyles, ToolbarSettingsWidenToTheirValuesWhereTheRowHasRoom)
{
    using ComponentStyles::ToolbarDensity;
    const QList<double> buttons{34, 34};
    const struct
    {
        const char *name;
        double content, offered;
        ToolbarDensity density;
        double width;
    } rows[] = {
        {"a short value keeps the nominal width", 60, 421, ToolbarDensity::regular, 140},
        {"a long value widens the regular row", 180, 500, ToolbarDensity::regular, 204},
        {"exactly the room for it", 180, 485, ToolbarDensity::regular, 204},
        {"the condensed row shows it whole sooner than the regular one cuts it", 180, 484, ToolbarDensity::condensed, 184},
        {"the icon-only row shows it whole", 180, 305, ToolbarDensity::iconOnlyIdentity, 184},
        {"too narrow for it anywhere: the room left is given to it", 180, 280, ToolbarDensity::iconOnlyIdentity, 159},
        {"no room left: the nominal width", 180, 200, ToolbarDensity::iconOnlyIdentity, 112},
    };
    for (const auto &row : rows) {
        const auto fit = ComponentStyles::fitToolbar(buttons, {{140, 112, row.content}}, row.offered);
        EXPECT_EQ(fit.density, row.density) << row.name;
        EXPECT_EQ(fit.settingWidths, QList<double>{row.width}) << row.name;
    }
    // Room is given to the settings in order, each up to what it needs.
    // (The icon-only row at nominal widths is 309 wide, with every value whole 403.)
    const auto shared = ComponentStyles::fitToolbar(buttons, {{92, 72, 90}, {140, 112, 180}}, 350);
    EXPECT_EQ(shared.density, ToolbarDensity::iconOnlyIdentity);
    EXPECT_EQ(shared.settingWidths, (QList<double>{94, 131}));
}

TEST(ComponentStyles, CardShadowButtonAndDialogMeasures)
{
    const auto light = ComponentStyles::cardShadow(12, false);
    EXPECT_DOUBLE_EQ(light.opacity, 0.055);
    EXPECT_DOUBLE_EQ(light.blur, 12);
    EXPECT_DOUBLE_EQ(light.offsetY, 5.04);
    EXPECT_DOUBLE_EQ(ComponentStyles::cardShadow(12, true).opacity, 0.22);
    EXPECT_DOUBLE_EQ(ComponentStyles::cardShadow(0, true).offsetY, 0);
    EXPECT_DOUBLE_EQ(ComponentStyles::cardStrokeOpacity(true), 0.11);
    EXPECT_DOUBLE_EQ(ComponentStyles::cardStrokeOpacity(false), 0.08);

    const struct
    {
        bool enabled, pressed;
        double fill, stroke, scale;
    } buttons[] = {
        {true, false, 1, 0.18, 1}, {true, true, 0.82, 0.18, 0.98}, {false, false, 0.42, 0.08, 1}, {false, true, 0.42, 0.08, 0.98},
    };
    for (const auto &row : buttons) {
        const auto look = ComponentStyles::primaryButtonLook(row.enabled, row.pressed);
        EXPECT_DOUBLE_EQ(look.fillOpacity, row.fill);
        EXPECT_DOUBLE_EQ(look.strokeOpacity, row.stroke);
        EXPECT_DOUBLE_EQ(look.scale, row.scale);
    }

    const auto regular = ComponentStyles::dialogMetrics(QStringLiteral("regular"));
    auto compact = ComponentStyles::dialogMetrics(QStringLiteral("compact"));
    const auto wide = ComponentStyles::dialogMetrics(QStringLiteral("wideCompact"));
    EXPECT_EQ(regular.width, 500);
    EXPECT_EQ(regular.padding, 24);
    EXPECT_EQ(regular.primaryMinWidth, 128);
    EXPECT_EQ(regular.buttonMinHeight, 38);
    EXPECT_EQ(compact.width, 420);
    EXPECT_EQ(wide.width, 580);
    compact.width = wide.width;
    EXPECT_EQ(std::tie(compact.padding, compact.spacing, compact.cornerRadius, compact.margin, compact.tile,
                       compact.symbolSize, compact.primaryMinWidth, compact.secondaryMinWidth, compact.buttonMinHeight),
              std::tie(wide.padding, wide.spacing, wide.cornerRadius, wide.margin, wide.tile, wide.symbolSize,
                       wide.primaryMinWidth, wide.secondaryMinWidth, wide.buttonMinHeight));
    EXPECT_EQ(ComponentStyles::dialogMetrics(QStringLiteral("unknown")).width, 500);
}

} // namespace
} // namespace lumerant
