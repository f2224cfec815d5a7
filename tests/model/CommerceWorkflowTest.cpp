/*
 * Checks that CommercePlatform and SuiteShot parse only their exact lowercase raw values, that
 * every platform's title key is "platform_" followed by its raw value, and the order in which both
 * enumerations declare their cases.
 */
#include <gtest/gtest.h>

#include "model/CommerceWorkflow.h"

using namespace lumerant;

TEST(CommerceWorkflow, PlatformParsesExactlyAndNamesItsTitleKey)
{
    EXPECT_EQ(fromRawValue<CommercePlatform>(u"amazon"), CommercePlatform::amazon);
    // Parsing is case-sensitive: any other capitalisation gives nullopt.
    EXPECT_EQ(fromRawValue<CommercePlatform>(u"Amazon"), std::nullopt);
    EXPECT_EQ(fromRawValue<CommercePlatform>(u"AMAZON"), std::nullopt);
    EXPECT_EQ(CommercePlatforms::titleKey(CommercePlatform::amazon), "platform_amazon");
    for (const CommercePlatform platform : allCases<CommercePlatform>())
        EXPECT_EQ(CommercePlatforms::titleKey(platform), "platform_" + rawValue(platform));
    EXPECT_EQ(allCases<CommercePlatform>().first(), CommercePlatform::general);
}

// Hero must come first and social last among the six shots.
TEST(CommerceWorkflow, SuiteHasSixShotsHeroFirstSocialLast)
{
    const QList<SuiteShot> &shots = allCases<SuiteShot>();
    ASSERT_EQ(shots.size(), 6);
    EXPECT_EQ(shots.first(), SuiteShot::hero);
    EXPECT_EQ(shots.last(), SuiteShot::social);
    EXPECT_EQ(fromRawValue<SuiteShot>(u"lifestyle"), SuiteShot::lifestyle);
    EXPECT_EQ(fromRawValue<SuiteShot>(u"Hero"), std::nullopt);
}
