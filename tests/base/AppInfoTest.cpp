/*
 * Tests that app info reads only text values, so a numeric channel reads as absent, and that a
 * scoped override replaces AppInfo::current() until it leaves scope, after which the built-in
 * values return.
 */
#include <gtest/gtest.h>

#include "base/AppInfo.h"

using namespace lumerant;

TEST(AppInfo, ReadsOnlyTextValuesAndRestoresTheBuildValuesAfterAnOverride)
{
    const QString builtInChannel = AppInfo::current().distributionChannel().value_or(QStringLiteral("<absent>"));
    {
        AppInfoOverride info(AppInfo({{AppInfo::distributionChannelKey, 42},
                                      {AppInfo::bundleIdentifierKey, QStringLiteral("com.example")}},
                                     false));
        EXPECT_EQ(AppInfo::current().distributionChannel(), std::nullopt);
        EXPECT_EQ(AppInfo::current().bundleIdentifier(), QStringLiteral("com.example"));
    }
    EXPECT_EQ(AppInfo::current().distributionChannel().value_or(QStringLiteral("<absent>")), builtInChannel);
    EXPECT_FALSE(AppInfo::current().marketingVersion().isEmpty());
}
