// Menu titles of the output aspect ratios, read from the built-in table.
#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>

#include "base/Preferences.h"
#include "localisation/AspectRatioTitles.h"
#include "localisation/LocalizationTable.h"
#include "localisation/Localizer.h"
#include "support/texts/TextConventions.h"

using namespace lumerant;

namespace {

// Each test gets a fresh fixture whose preferences live in their own temporary folder, so a
// language chosen with setSelected in one test is not seen by the next.
class AspectRatioTitlesTest : public ::testing::Test
{
protected:
    QTemporaryDir m_folder;
    // Members are built in declaration order: m_folder must exist before its path is handed to
    // m_preferences, and m_preferences before m_localizer is built on it.
    Preferences m_preferences{QStringLiteral("test.ratios"), m_folder.path()};
    Localizer m_localizer{m_preferences, LocalizationTable::builtIn()};
};

TEST_F(AspectRatioTitlesTest, OriginalIsTheUsageTitleAlone)
{
    m_localizer.setSelected(QStringLiteral("en"));
    // The original option has no ratio text, so its title is its usage title with nothing put
    // before it.
    EXPECT_EQ(ratioText(AspectRatioOption::original), QString());
    EXPECT_EQ(title(AspectRatioOption::original, m_localizer), QStringLiteral("Original ratio"));
    EXPECT_EQ(title(AspectRatioOption::original, m_localizer), usageTitle(AspectRatioOption::original, m_localizer));
}

TEST_F(AspectRatioTitlesTest, OtherRatiosPutTheRatioBeforeTheUsage)
{
    m_localizer.setSelected(QStringLiteral("en"));
    EXPECT_EQ(title(AspectRatioOption::sixteenNine, m_localizer), QStringLiteral("16:9 · Standard widescreen"));
    // Ratio texts are not limited to whole numbers; this one keeps its decimal part.
    EXPECT_EQ(ratioText(AspectRatioOption::nineNineteenFive), QStringLiteral("9:19.5"));
    m_localizer.setSelected(QStringLiteral("ja"));
    // Japanese joins ratio and usage with a full-width middle dot and no spaces, where English
    // puts a spaced dot between them.
    EXPECT_EQ(title(AspectRatioOption::sixteenNine, m_localizer), QStringLiteral("16:9・標準ワイド"));
}

// Every title joins its ratio and usage as the table's texts join in that language, and keeps the
// table's conventions.
TEST_F(AspectRatioTitlesTest, EveryTitleKeepsTheTextConventions)
{
    for (AspectRatioOption option : allCases<AspectRatioOption>()) {
        // The lambda switches the localizer to the language it is given and returns the option's
        // title in it; any breaches found are printed with the failure below.
        const QStringList breaches = test::conventionBreaches(test::shownInEveryLanguage(rawValue(option), [&](AppLanguage language) {
            m_localizer.setSelected(rawValue(language));
            return title(option, m_localizer);
        }));
        EXPECT_TRUE(breaches.isEmpty()) << qPrintable(breaches.join(QLatin1Char('\n')));
    }
}

TEST_F(AspectRatioTitlesTest, RatioTextsAndUsageKeys)
{
    struct Row { AspectRatioOption option; const char *ratio; const char *key; };
    const Row rows[] = {
        {AspectRatioOption::original, "", "original"},
        {AspectRatioOption::square, "1:1", "ratioSquare"},
        {AspectRatioOption::threeFour, "3:4", "ratioThreeFour"},
        {AspectRatioOption::fourFive, "4:5", "ratioFourFive"},
        {AspectRatioOption::sixteenNine, "16:9", "ratioSixteenNine"},
        {AspectRatioOption::sixteenTen, "16:10", "ratioSixteenTen"},
        {AspectRatioOption::twentyOneNine, "21:9", "ratioTwentyOneNine"},
        {AspectRatioOption::nineSixteen, "9:16", "ratioNineSixteen"},
        {AspectRatioOption::nineNineteenFive, "9:19.5", "ratioNineNineteenFive"},
        {AspectRatioOption::nineTwenty, "9:20", "ratioNineTwenty"},
    };
    // The rows must cover every case, so an option added to the enum without a row here fails
    // instead of going unchecked.
    ASSERT_EQ(std::size(rows), static_cast<std::size_t>(allCases<AspectRatioOption>().size()));
    for (const Row &row : rows) {
        // The usage key is streamed into the failure message to show which row failed.
        EXPECT_EQ(ratioText(row.option), QLatin1String(row.ratio)) << row.key;
        EXPECT_EQ(usageTitleKey(row.option), QLatin1String(row.key)) << row.key;
    }
}

// A mistyped usage key would show the key itself in the menu.
TEST_F(AspectRatioTitlesTest, EveryRatioHasItsOwnTextAndATableTitle)
{
    QSet<QString> ratios;
    QSet<QString> keys;
    for (AspectRatioOption option : allCases<AspectRatioOption>()) {
        SCOPED_TRACE(qPrintable(rawValue(option)));
        // Original is left out because its ratio text is empty; every other option must add a
        // distinct, non-empty text.
        if (option != AspectRatioOption::original)
            ratios.insert(ratioText(option));
        keys.insert(usageTitleKey(option));
        // A key missing from the built-in table fails here, before it could reach a menu.
        EXPECT_TRUE(LocalizationTable::builtIn().contains(usageTitleKey(option)));
    }
    const int count = int(allCases<AspectRatioOption>().size());
    // With ten options this expects nine distinct ratio texts and ten distinct keys; two options
    // sharing a text or key shrink the set and fail the count.
    EXPECT_EQ(ratios.size(), count - 1);
    EXPECT_FALSE(ratios.contains(QString()));
    EXPECT_EQ(keys.size(), count);
}

} // namespace
