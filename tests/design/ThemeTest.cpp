/*
 * Covers how the theme chooses between dark and light and what it announces when that changes.
 * resolvesDark is tested as a pure function of the appearance mode and the desktop's scheme, the
 * portal value mapping on its own, and live switching through a ViewHarness whose fake stores own
 * the Theme, the desktop scheme source and the language. Signal spies count darkChanged,
 * colorsChanged, appearanceModeChanged and fontsChanged to pin down which change emits what.
 * Smaller tests fix the brand palette, the order of language choices, the backdrop disc's geometry
 * and the logo's corner radius.
 */
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QSignalSpy>

#include "base/Preferences.h"
#include "design/BackdropItem.h"
#include "design/LanguageChoices.h"
#include "design/LumerantPalette.h"
#include "design/Theme.h"
#include "localisation/Localizer.h"
#include "platform/ColorSchemeSource.h"
#include "platform/DesktopColorScheme.h"
#include "support/views/ViewHarness.h"

namespace lumerant {
namespace {

// Matching is case-sensitive: only exact 'dark' and 'light' override the desktop; 'Dark', 'LIGHT',
// '' and 'system' follow it, and with no desktop answer (nullopt) the result is light.
TEST(Theme, OnlyExactDarkAndLightOverrideTheDesktop)
{
    const struct
    {
        const char *mode;
        std::optional<ColorScheme> desktop;
        bool dark;
    } rows[] = {
        {"dark", ColorScheme::light, true},    {"light", ColorScheme::dark, false},
        {"system", ColorScheme::dark, true},   {"system", ColorScheme::light, false},
        {"system", std::nullopt, false},       {"", ColorScheme::dark, true},
        {"Dark", ColorScheme::light, false},   {"LIGHT", ColorScheme::dark, true},
    };
    for (const auto &row : rows)
        EXPECT_EQ(Theme::resolvesDark(QString::fromLatin1(row.mode), row.desktop), row.dark) << row.mode;
}

TEST(Theme, ThePortalsNumbersMapToSchemes)
{
    // Portal value 1 means dark and 2 light; 0, any other number and a non-numeric QVariant give
    // no preference.
    EXPECT_EQ(DesktopColorScheme::fromPortalValue(QVariant(1u)), ColorScheme::dark);
    EXPECT_EQ(DesktopColorScheme::fromPortalValue(QVariant(2u)), ColorScheme::light);
    EXPECT_EQ(DesktopColorScheme::fromPortalValue(QVariant(0u)), std::nullopt);
    EXPECT_EQ(DesktopColorScheme::fromPortalValue(QVariant(7u)), std::nullopt);
    EXPECT_EQ(DesktopColorScheme::fromPortalValue(QVariant(QStringLiteral("dark"))), std::nullopt);
}

TEST(Theme, SwitchesLiveWithThePreferenceTheDesktopAndTheLanguage)
{
    test::ViewHarness view(QSize(100, 100));
    test::FakeStores &stores = view.stores();
    stores.setAppearance(QStringLiteral("system"));
    view.loadSource("import QtQuick\nimport Lumerant.Design\n"
                    "Rectangle { objectName: 'swatch'; color: Theme.colors.windowBackground;"
                    " Text { objectName: 'label'; font: Theme.fonts.body; text: 'x' } }\n");
    QSignalSpy dark(&stores.theme(), &Theme::darkChanged);
    QSignalSpy colors(&stores.theme(), &Theme::colorsChanged);
    QSignalSpy mode(&stores.theme(), &Theme::appearanceModeChanged);
    QSignalSpy fonts(&stores.theme(), &Theme::fontsChanged);
    const auto swatch = [&] { return view.property(QStringLiteral("swatch"), "color").value<QColor>(); };
    EXPECT_EQ(swatch(), ThemeColors::light().windowBackground);

    stores.desktop().setPreferredScheme(ColorScheme::dark);
    EXPECT_EQ(swatch(), ThemeColors::dark().windowBackground);
    stores.setAppearance(QStringLiteral("light"));
    EXPECT_EQ(swatch(), ThemeColors::light().windowBackground);
    stores.desktop().setPreferredScheme(ColorScheme::light);
    stores.setAppearance(QStringLiteral("dark"));
    EXPECT_EQ(swatch(), ThemeColors::dark().windowBackground);
    // Trace: the desktop turning dark switches light to dark, 'light' switches back, the desktop
    // turning light changes nothing, 'dark' switches again; three scheme changes give three
    // darkChanged and colorsChanged, and the mode going system, light, dark gives two
    // appearanceModeChanged.
    EXPECT_EQ(dark.size(), 3) << "a change that keeps the scheme announces nothing";
    EXPECT_EQ(colors.size(), 3);
    EXPECT_EQ(mode.size(), 2);
    EXPECT_EQ(fonts.size(), 0);

    // Switching to Korean changes only the fonts: one fontsChanged, the body font lists the Korean
    // CJK family, and darkChanged stays at three.
    stores.setLanguage(QStringLiteral("ko"));
    const QFont font = view.property(QStringLiteral("label"), "font").value<QFont>();
    EXPECT_TRUE(font.families().contains(QStringLiteral("Noto Sans CJK KR")));
    EXPECT_EQ(fonts.size(), 1);
    EXPECT_EQ(dark.size(), 3);
}

TEST(Palette, BrandColoursAndLanguageChoicesAreFixed)
{
    EXPECT_EQ(LumerantPalette::coral(), QColor::fromRgbF(0.91f, 0.31f, 0.2f));
    EXPECT_EQ(LumerantPalette::coral(), LumerantPalette::coral());
    EXPECT_EQ(ThemeColors::dark().staffGold, ThemeColors::light().staffGold);
    const QList<AppLanguage> expected{AppLanguage::system, AppLanguage::zhHans, AppLanguage::ko, AppLanguage::en,
                                      AppLanguage::ja};
    EXPECT_EQ(lumerantLanguageChoices(), expected);
}

TEST(Backdrop, TheDiscKeepsItsSizeAtTheTopTrailingCorner)
{
    // For both widths the disc is 380 pixels square, begins 260 pixels left of the right edge and
    // overhangs it by 120, and spans y from -170 to 210 whatever the width.
    for (const qreal width : {420.0, 939.0}) {
        const QRectF disc = BackdropItem::discFrame(width);
        EXPECT_EQ(disc.size(), QSizeF(380, 380));
        EXPECT_EQ(disc.left(), width - 260);
        EXPECT_EQ(disc.right(), width + 120);
        EXPECT_EQ(disc.top(), -170);
        EXPECT_EQ(disc.bottom(), 210);
    }
}

TEST(AppLogo, CornersAreAFixedShareOfTheSize)
{
    test::ViewHarness view(QSize(120, 120));
    view.loadSource("import QtQuick\nimport Lumerant.Design\n"
                    "Row { AppLogo { objectName: 'small'; size: 40 } AppLogo { objectName: 'large'; size: 100 } }\n");
    // The radius is 22% of the size: 40 gives 8.8 and 100 gives 22.
    EXPECT_DOUBLE_EQ(view.property(QStringLiteral("small"), "radius").toReal(), 8.8);
    EXPECT_DOUBLE_EQ(view.property(QStringLiteral("large"), "radius").toReal(), 22);
    const QImage image = view.grab();
    // The tile's middle is painted, its very corner is not.
    EXPECT_GT(qRed(image.pixel(20, 20)), 200);
    EXPECT_NE(image.pixelColor(0, 0), image.pixelColor(20, 20));
}

} // namespace
} // namespace lumerant
