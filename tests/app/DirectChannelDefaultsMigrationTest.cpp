/*
 * Tests the migration that copies preferences from the store build's domain into the direct
 * build's defaults. storeBuildHas writes the source domain into the fixture's temporary folder and
 * migrate runs perform against it, so each test sets the source, runs once and reads the
 * destination. The cases cover the allow-list with its type and range checks, the one-to-three
 * concurrency rule, destination values winning over source ones, the bundle and version gate, and
 * the version being written even when there is nothing to copy.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "base/Preferences.h"
#include "app/DirectChannelDefaultsMigration.h"

using namespace lumerant;

namespace {

const QString direct = QStringLiteral("com.talverin.lumerant.direct");
const QString keepSignedIn = QStringLiteral("authenticationKeepSignedIn.developer-id");

class DirectChannelDefaultsMigrationTest : public ::testing::Test
{
protected:
    // The store build's preferences, written where the migration looks for them.
    void storeBuildHas(const QVariantMap &values)
    {
        Preferences source(DirectChannelDefaultsMigration::sourceDomain, m_folder.path());
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            ASSERT_TRUE(source.setValue(it.key(), it.value()));
    }

    void migrate(const std::optional<QString> &bundle = direct)
    {
        // With nullopt as the third argument the values come from the source domain in this
        // folder; the concurrency test passes a map instead.
        DirectChannelDefaultsMigration::perform(bundle, m_defaults, std::nullopt, m_folder.path());
    }

    QTemporaryDir m_folder;
    Preferences m_defaults{direct, m_folder.path()};
};

TEST_F(DirectChannelDefaultsMigrationTest, CopiesOnlyAllowListedValuesOfTheRightTypeAndRange)
{
    storeBuildHas({
        {QStringLiteral("appLanguage"), QStringLiteral("ko")},
        {QStringLiteral("aiImageQuality"), QStringLiteral("ultra")},
        {QStringLiteral("lastLumerantPage"), QStringLiteral("recharge")},
        {QStringLiteral("sharedGenerationConcurrency"), qint64(5)},
        {QStringLiteral("aiImageProvider"), QStringLiteral("grok")},
        {QStringLiteral("aiImageModel"), QStringLiteral("ultra")},
        {QStringLiteral("customerSafeMode"), QStringLiteral("true")},
        {QStringLiteral("aiOpenOutputOnFinish"), true},
        {keepSignedIn, false},
        {QStringLiteral("authenticationKeepSignedIn.app-store"), true},
    });
    // Of the ten entries only four are copied: language, provider, open-output and this channel's
    // keep-signed-in flag; "ultra" quality, the "recharge" page, concurrency 5, the model, the
    // string "true" and the other channel's flag are dropped.
    migrate();

    EXPECT_EQ(m_defaults.string(QStringLiteral("appLanguage")), QStringLiteral("ko"));
    EXPECT_EQ(m_defaults.string(QStringLiteral("aiImageProvider")), QStringLiteral("grok"));
    EXPECT_EQ(m_defaults.boolean(QStringLiteral("aiOpenOutputOnFinish")), true);
    EXPECT_EQ(m_defaults.boolean(keepSignedIn), false);
    for (const char *key : {"aiImageQuality", "lastLumerantPage", "sharedGenerationConcurrency", "aiImageModel",
                            "customerSafeMode", "authenticationKeepSignedIn.app-store"})
        EXPECT_FALSE(m_defaults.contains(QString::fromLatin1(key))) << key;
    // A completed run leaves the version key at 2.
    EXPECT_EQ(m_defaults.integer(DirectChannelDefaultsMigration::versionKey), 2);

    // The values survive a reopen of the domain.
    const Preferences reopened(direct, m_folder.path());
    EXPECT_EQ(reopened.string(QStringLiteral("appLanguage")), QStringLiteral("ko"));
}

TEST_F(DirectChannelDefaultsMigrationTest, ConcurrencyIsCopiedOnlyAsAWholeNumberFromOneToThree)
{
    // Each row pairs a stored value with the expected copy: only the integers 1, 2 and 3 are kept,
    // while 0, 4, the string "2", 2.5 and true are rejected.
    const QList<std::pair<QVariant, std::optional<qint64>>> rows{
        {qint64(0), std::nullopt}, {qint64(1), 1},   {qint64(2), 2},           {qint64(3), 3},
        {qint64(4), std::nullopt}, {QStringLiteral("2"), std::nullopt}, {2.5, std::nullopt}, {true, std::nullopt},
    };
    for (const auto &[value, expected] : rows) {
        // A separate domain, emptied on each pass, so one row's value cannot leak into the next.
        Preferences destination(direct + QStringLiteral(".concurrency"), m_folder.path());
        for (const QString &key : destination.keys())
            destination.remove(key);
        DirectChannelDefaultsMigration::perform(direct, destination,
                                                QVariantMap{{QStringLiteral("sharedGenerationConcurrency"), value}});
        EXPECT_EQ(destination.integer(QStringLiteral("sharedGenerationConcurrency")), expected)
            << value.toString().toStdString();
    }
}

TEST_F(DirectChannelDefaultsMigrationTest, ExistingDestinationValuesWin)
{
    m_defaults.setString(QStringLiteral("appearanceMode"), QStringLiteral("dark"));
    m_defaults.setInteger(QStringLiteral("appLanguage"), 7); // another type still counts as a value
    storeBuildHas({{QStringLiteral("appearanceMode"), QStringLiteral("light")},
                   {QStringLiteral("appLanguage"), QStringLiteral("ja")}});
    // Both keys keep their destination values, including the integer that sits where the source
    // has a string.
    migrate();
    EXPECT_EQ(m_defaults.string(QStringLiteral("appearanceMode")), QStringLiteral("dark"));
    EXPECT_EQ(m_defaults.integer(QStringLiteral("appLanguage")), 7);
}

TEST_F(DirectChannelDefaultsMigrationTest, RunsOnlyOnTheDirectBuildWhileTheVersionIsBelowTwo)
{
    storeBuildHas({{QStringLiteral("appLanguage"), QStringLiteral("ja")}});
    struct Row
    {
        std::optional<QString> bundle;
        std::optional<qint64> version;
        bool copies;
    };
    // Copies only with the direct bundle identifier and a missing version or one below 2; another
    // bundle, or none, copies nothing.
    const QList<Row> rows{
        {direct, std::nullopt, true},
        {direct, 0, true},
        {direct, 1, true},
        {direct, 2, false},
        {direct, 7, false},
        {QStringLiteral("com.talverin.lumerant"), std::nullopt, false},
        {std::nullopt, std::nullopt, false},
    };
    for (const Row &row : rows) {
        // Each row starts with no language and no version in the destination.
        m_defaults.remove(QStringLiteral("appLanguage"));
        m_defaults.remove(DirectChannelDefaultsMigration::versionKey);
        if (row.version)
            m_defaults.setInteger(DirectChannelDefaultsMigration::versionKey, *row.version);
        migrate(row.bundle);
        EXPECT_EQ(m_defaults.contains(QStringLiteral("appLanguage")), row.copies);
        // The version becomes 2 only when the direct build copied; otherwise it stays as the row
        // set it, e.g. 7 remains 7.
        const bool direct = row.bundle == DirectChannelDefaultsMigration::directBundleIdentifier;
        EXPECT_EQ(m_defaults.integer(DirectChannelDefaultsMigration::versionKey),
                  direct && row.copies ? std::optional<qint64>(2) : row.version);
    }
}

TEST_F(DirectChannelDefaultsMigrationTest, MissingStoreBuildPreferencesStillSetTheVersion)
{
    migrate();
    // With no source preferences the version is the only key written.
    EXPECT_EQ(m_defaults.keys(), QStringList{DirectChannelDefaultsMigration::versionKey});
    EXPECT_EQ(m_defaults.integer(DirectChannelDefaultsMigration::versionKey), 2);
}

} // namespace
