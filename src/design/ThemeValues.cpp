/*
 * Builds the concrete colour sets for the light and dark appearances and the text styles for a
 * language. light() and dark() each fill the system colour roles themselves and then pass through
 * withPalette, which overwrites the brand colours, shadow and white, so both appearances share
 * those. forLanguage builds one family list and gives it to every text style, varying only the
 * pixel size and, for headline, the weight.
 */
#include "design/ThemeValues.h"

#include "design/LumerantPalette.h"

namespace lumerant {
namespace {

QColor rgb(int red, int green, int blue, qreal alpha = 1.0)
{
    // Alpha is a 0–1 fraction applied after the opaque colour is built: rgb(0, 0, 0, 0.62) is
    // black at 62 % opacity.
    QColor color(red, green, blue);
    color.setAlphaF(float(alpha));
    return color;
}

// Applied last in both light() and dark(), so any brand, shadow or white value set earlier in them
// would be replaced here.
ThemeColors withPalette(ThemeColors colors)
{
    colors.ink = LumerantPalette::ink();
    colors.coral = LumerantPalette::coral();
    colors.sand = LumerantPalette::sand();
    colors.cream = LumerantPalette::cream();
    colors.staffGold = LumerantPalette::staffGold();
    colors.shadow = rgb(0, 0, 0);
    colors.white = rgb(255, 255, 255);
    return colors;
}

// The order of families is the fallback order: a character the first family lacks is looked up in
// the next one.
QFont textStyle(const QStringList &families, int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

} // namespace

ThemeColors ThemeColors::light()
{
    ThemeColors colors;
    colors.windowBackground = rgb(236, 236, 236);
    colors.controlBackground = rgb(255, 255, 255);
    colors.textBackground = rgb(255, 255, 255);
    // The sidebar is the palette's sand at 52 % opacity, so the window background shows through
    // it.
    QColor sidebar = LumerantPalette::sand();
    sidebar.setAlphaF(0.52f);
    colors.sidebarBackground = sidebar;
    colors.label = rgb(0, 0, 0, 0.85);
    // Secondary and tertiary texts stay readable (4.5:1) on the palest cards and panels.
    colors.secondaryLabel = rgb(0, 0, 0, 0.62);
    colors.tertiaryLabel = rgb(0, 0, 0, 0.56);
    colors.accentText = rgb(188, 56, 32);
    // The focus ring reuses the accent text colour in both appearances, so the two always match.
    colors.focusRing = colors.accentText;
    colors.successText = rgb(22, 112, 45);
    colors.warningText = rgb(150, 74, 0);
    colors.failureText = rgb(200, 30, 20);
    colors.switchKnob = rgb(255, 255, 255);
    colors.quaternaryLabel = rgb(0, 0, 0, 0.1);
    colors.separator = rgb(0, 0, 0, 0.1);
    colors.fill = rgb(0, 0, 0, 0.1);
    colors.secondaryFill = rgb(0, 0, 0, 0.08);
    colors.red = rgb(255, 59, 48);
    colors.orange = rgb(255, 149, 0);
    colors.yellow = rgb(255, 204, 0);
    colors.green = rgb(40, 205, 65);
    colors.blue = rgb(0, 122, 255);
    colors.purple = rgb(175, 82, 222);
    colors.gray = rgb(142, 142, 147);
    return withPalette(colors);
}

ThemeColors ThemeColors::dark()
{
    ThemeColors colors;
    colors.windowBackground = rgb(50, 50, 50);
    colors.controlBackground = rgb(30, 30, 30);
    colors.textBackground = rgb(30, 30, 30);
    // fromRgbF takes 0–1 components; 0.125 is about 32 of 255, a warm near-black.
    colors.sidebarBackground = QColor::fromRgbF(0.125f, 0.115f, 0.105f);
    colors.label = rgb(255, 255, 255, 0.85);
    colors.secondaryLabel = rgb(255, 255, 255, 0.62);
    colors.tertiaryLabel = rgb(255, 255, 255, 0.55);
    colors.accentText = rgb(255, 138, 112);
    colors.focusRing = colors.accentText;
    colors.successText = rgb(50, 215, 75);
    colors.warningText = rgb(255, 159, 10);
    colors.failureText = rgb(255, 120, 110);
    // The text background would draw a black knob on the dark track.
    colors.switchKnob = rgb(222, 222, 222);
    colors.quaternaryLabel = rgb(255, 255, 255, 0.1);
    colors.separator = rgb(255, 255, 255, 0.1);
    colors.fill = rgb(255, 255, 255, 0.1);
    colors.secondaryFill = rgb(255, 255, 255, 0.08);
    colors.red = rgb(255, 69, 58);
    colors.orange = rgb(255, 159, 10);
    colors.yellow = rgb(255, 214, 10);
    colors.green = rgb(50, 215, 75);
    colors.blue = rgb(10, 132, 255);
    colors.purple = rgb(191, 90, 242);
    colors.gray = rgb(152, 152, 157);
    return withPalette(colors);
}

ThemeFonts ThemeFonts::forLanguage(const QString &languageCode)
{
    // Every code other than "zhHans" and "ko" gets the Japanese forms, an empty code included;
    // "en" gives the JP family.
    QString cjk = QStringLiteral("Noto Sans CJK JP");
    if (languageCode == QLatin1String("zhHans"))
        cjk = QStringLiteral("Noto Sans CJK SC");
    else if (languageCode == QLatin1String("ko"))
        cjk = QStringLiteral("Noto Sans CJK KR");
    // DejaVu Sans comes first, so Latin text draws with it and only the characters it lacks fall
    // through to the CJK family.
    const QStringList families{QStringLiteral("DejaVu Sans"), cjk, QStringLiteral("sans-serif")};

    ThemeFonts fonts;
    fonts.largeTitle = textStyle(families, 26);
    fonts.title = textStyle(families, 22);
    fonts.title2 = textStyle(families, 17);
    fonts.title3 = textStyle(families, 15);
    fonts.headline = textStyle(families, 13, QFont::DemiBold);
    fonts.body = textStyle(families, 13);
    fonts.callout = textStyle(families, 12);
    fonts.subheadline = textStyle(families, 11);
    // footnote, caption and caption2 are identical 10-pixel regular styles here.
    fonts.footnote = textStyle(families, 10);
    fonts.caption = textStyle(families, 10);
    fonts.caption2 = textStyle(families, 10);
    return fonts;
}

} // namespace lumerant
