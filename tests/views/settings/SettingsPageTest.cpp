/*
 * Tests the settings page's read-outs against the fixture's preferences and app info. They cover
 * defaults for missing or wrongly typed values, announcements when preferences or the language
 * change elsewhere, normalisation on appearing, and the per-channel keep-signed-in key. They also
 * cover version texts, section scrolling, the history line, and the periodic service check driven
 * by the virtual clock. Most cases build a fresh page; changes written through m_preferences reach
 * an existing page directly.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>

#include "auth/KeychainAuthenticationSessionStore.h"
#include "support/NotifySignals.h"
#include "views/settings/SettingsPageFixture.h"

namespace lumerant::test {
namespace {

using namespace std::chrono_literals;

struct StoredValueCase
{
    const char *name;
    QString key;
    QVariant stored; // invalid: nothing stored
    // The Qt property name, read through QObject::property so each row can address a different
    // read-out.
    const char *property;
    QVariant expected;
};

TEST_F(SettingsPageTest, PreferencesReadTheirDefaultsForMissingOrMistypedValues)
{
    // A value of the wrong type reads as the default: quality stored as the number 2 reads
    // "medium", and safe mode stored as the text "false" still reads true. Only a real boolean
    // false, in the last row, turns safe mode off.
    const QList<StoredValueCase> cases{
        {"appearance missing", SettingsPage::appearanceKey, {}, "appearanceMode", QStringLiteral("system")},
        {"quality missing", SettingsPage::qualityKey, {}, "qualityRawValue", QStringLiteral("medium")},
        {"quality as a number", SettingsPage::qualityKey, qint64(2), "qualityRawValue", QStringLiteral("medium")},
        {"format missing", SettingsPage::formatKey, {}, "formatRawValue", QStringLiteral("jpeg")},
        {"provider missing", SettingsPage::providerKey, {}, "providerRawValue", QStringLiteral("openai")},
        {"open-on-finish missing", SettingsPage::openOutputKey, {}, "openOutputOnFinish", false},
        {"safe mode missing", SettingsPage::safeModeKey, {}, "customerSafeMode", true},
        {"safe mode as text", SettingsPage::safeModeKey, QStringLiteral("false"), "customerSafeMode", true},
        {"notifications as text", SettingsPage::notificationsKey, QStringLiteral("true"), "generationNotificationsEnabled", false},
        {"notifications as a number", SettingsPage::notificationsKey, qint64(1), "generationNotificationsEnabled", false},
        {"keep signed in missing", SettingsPage::keepSignedInPreferenceKey(), {}, "keepSignedIn", true},
        {"keep signed in as text", SettingsPage::keepSignedInPreferenceKey(), QStringLiteral("no"), "keepSignedIn", true},
        {"safe mode stored off", SettingsPage::safeModeKey, false, "customerSafeMode", false},
    };
    // A single page serves every row, so each property read must reflect the preferences as they
    // are at that moment.
    const auto page = makePage();
    for (const StoredValueCase &row : cases) {
        SCOPED_TRACE(row.name);
        // Removing first means a row that stores nothing sees no value left by an earlier row.
        m_preferences.remove(row.key);
        if (row.stored.isValid())
            m_preferences.setValue(row.key, row.stored);
        EXPECT_EQ(page->property(row.property), row.expected);
    }
}

TEST_F(SettingsPageTest, TheOverviewFollowsPreferencesAndLanguageChangedElsewhere)
{
    const auto page = makePage();
    EXPECT_EQ(page->qualityTitle(), m_localizer.t(QStringLiteral("qualityMedium")));
    EXPECT_EQ(page->formatTitle(), m_localizer.t(QStringLiteral("formatJpeg")));
    EXPECT_EQ(page->providerTitle(), Localizer::tableText(QStringLiteral("imageProviderOpenAI"), AppLanguage::en));

    AnnouncedChanges announced(*page);
    // A provider change made elsewhere announces every read-out that depends on the provider, here
    // five, and each once.
    m_preferences.setString(SettingsPage::providerKey, QStringLiteral("grok")); // the root view's provider menu
    EXPECT_EQ(announced.take(), (QStringList{"providerChoicesChanged", "providerIndexChanged", "providerRawValueChanged",
                                             "providerTitleChanged", "selectedImageProviderChanged"}));
    EXPECT_EQ(page->selectedImageProvider(), QStringLiteral("grok"));
    m_preferences.setString(SettingsPage::qualityKey, QStringLiteral("high"));
    EXPECT_EQ(page->qualityTitle(), m_localizer.t(QStringLiteral("qualityHigh")));

    // Discards the announcements from the quality change so the next take() sees only the language
    // switch.
    announced.take();
    m_localizer.setSelected(QStringLiteral("ja"));
    EXPECT_TRUE(announced.take().contains(QStringLiteral("qualityTitleChanged")));
    EXPECT_EQ(page->qualityTitle(), Localizer::tableText(QStringLiteral("qualityHigh"), AppLanguage::ja));
    m_preferences.setString(QStringLiteral("unrelated"), QStringLiteral("x"));
    // Neither an unrelated key nor a value equal to the stored one moves any read-out.
    m_preferences.setString(SettingsPage::qualityKey, QStringLiteral("high"));
    EXPECT_EQ(announced.take(), QStringList()) << "an unrelated key and a value stored again move nothing";

    // The language menu: the automatic entry in the interface language, the others by their own names.
    EXPECT_EQ(page->languageIndex(), 4);
    EXPECT_EQ(page->languageChoices().first().toMap().value("title"), Localizer::tableText(QStringLiteral("appearanceSystem"), AppLanguage::ja));
    EXPECT_EQ(page->languageChoices().at(2).toMap().value("title"), QStringLiteral("한국어"));
    m_preferences.setString(QStringLiteral("appLanguage"), QStringLiteral("fr"));
    EXPECT_EQ(page->languageIndex(), -1) << "an unknown language selects nothing";
}

struct UnknownValueCase
{
    const char *name;
    QString key;
    QString stored;
    // The stored value expected after appeared(): an unknown format or provider is rewritten to
    // the default, while an unknown quality or appearance is kept.
    QString afterAppearing;
    const char *index;
    // -1 means no menu entry is selected.
    int expectedIndex;
    QString overview; // the sidebar line's key
};

TEST_F(SettingsPageTest, AppearingNormalisesFormatAndProviderButNotQuality)
{
    // Matching is case-sensitive: "PNG" becomes jpeg and "Grok" becomes openai. An unknown quality
    // keeps its value but the overview still shows the medium title.
    const QList<UnknownValueCase> cases{
        {"upper-case format", SettingsPage::formatKey, QStringLiteral("PNG"), QStringLiteral("jpeg"), "formatIndex", 0, "formatJpeg"},
        {"png stays", SettingsPage::formatKey, QStringLiteral("png"), QStringLiteral("png"), "formatIndex", 1, "formatPng"},
        {"unknown provider", SettingsPage::providerKey, QStringLiteral("Grok"), QStringLiteral("openai"), "providerIndex", 0,
         "imageProviderOpenAI"},
        {"grok stays", SettingsPage::providerKey, QStringLiteral("grok"), QStringLiteral("grok"), "providerIndex", 1, "imageProviderGrok"},
        {"animeapi stays", SettingsPage::providerKey, QStringLiteral("animeapi"), QStringLiteral("animeapi"), "providerIndex", 2,
         "imageProviderAnimeAPI"},
        {"unknown quality stays, nothing selected", SettingsPage::qualityKey, QStringLiteral("ultra"), QStringLiteral("ultra"),
         "qualityIndex", -1, "qualityMedium"},
        {"unknown appearance stays, nothing selected", SettingsPage::appearanceKey, QStringLiteral("sepia"), QStringLiteral("sepia"),
         "appearanceIndex", -1, {}},
    };
    for (const UnknownValueCase &row : cases) {
        SCOPED_TRACE(row.name);
        m_preferences.setString(row.key, row.stored);
        const auto page = makePage();
        page->appeared();
        EXPECT_EQ(m_preferences.string(row.key), row.afterAppearing);
        EXPECT_EQ(page->property(row.index).toInt(), row.expectedIndex);
        const QStringList overview{page->qualityTitle(), page->formatTitle(), page->providerTitle()};
        if (!row.overview.isEmpty()) {
            EXPECT_TRUE(overview.contains(m_localizer.t(row.overview))) << overview.join(u',').toStdString();
        }
        // Cleans up so the next row's page does not start from this row's value.
        m_preferences.remove(row.key);
    }
}

TEST_F(SettingsPageTest, KeepSignedInIsStoredPerChannelAndHandedToTheSignInService)
{
    // The key ends in the channel trimmed, lower-cased and with spaces turned to hyphens, e.g. "
    // Developer ID " gives "developer-id". With no channel the suffix is "development".
    const QList<std::pair<std::optional<QString>, QString>> channels{
        {std::nullopt, QStringLiteral("authenticationKeepSignedIn.development")},
        {QStringLiteral(" Developer ID "), QStringLiteral("authenticationKeepSignedIn.developer-id")},
        {QStringLiteral("app-store"), QStringLiteral("authenticationKeepSignedIn.app-store")},
    };
    for (const auto &[channel, key] : channels) {
        QVariantMap info{{AppInfo::marketingVersionKey, QStringLiteral("1.4")}};
        if (channel)
            info.insert(AppInfo::distributionChannelKey, *channel);
        const AppInfoOverride installed(appInfoWith(info));
        EXPECT_EQ(makePage()->keepSignedInKey(), key);
    }

    const auto page = makePage();
    // One call stores the choice under the channel key and passes it once to the account's session
    // persistence.
    page->setKeepSignedIn(false);
    EXPECT_EQ(m_preferences.boolean(page->keepSignedInKey()), false);
    EXPECT_FALSE(page->keepSignedIn());
    EXPECT_EQ(m_account.persistenceCalls, QList<bool>{false});
}

TEST_F(SettingsPageTest, VersionsShowADashWhenMissingAndAreOtherwiseUnchanged)
{
    // Anything but text reads as a dash, while text is shown exactly as stored, even when empty or
    // padded with spaces.
    const QList<std::tuple<const char *, QVariant, QString>> cases{
        {"missing", QVariant(), QStringLiteral("\u2014")},
        {"not text", QVariant(qint64(14)), QStringLiteral("\u2014")},
        {"empty stays empty", QString(), QString()},
        {"untrimmed", QStringLiteral(" 2.0 "), QStringLiteral(" 2.0 ")},
    };
    for (const auto &[name, value, expected] : cases) {
        SCOPED_TRACE(name);
        QVariantMap info;
        if (value.isValid()) {
            info.insert(AppInfo::marketingVersionKey, value);
            info.insert(AppInfo::buildNumberKey, value);
        }
        const AppInfoOverride installed(appInfoWith(info));
        EXPECT_EQ(SettingsPage::marketingVersion(), expected);
        EXPECT_EQ(SettingsPage::buildVersion(), expected);
        // The version line puts the marketing version in place of %1.
        EXPECT_EQ(makePage()->currentVersionText(),
                  m_localizer.t(QStringLiteral("currentVersion")).replace(QStringLiteral("%1"), expected));
    }
}

TEST_F(SettingsPageTest, ChoosingAnotherSectionScrollsToItOnce)
{
    const auto page = makePage();
    QSignalSpy scrolls(page.get(), &SettingsPage::scrollToSection);
    AnnouncedChanges announced(*page);
    EXPECT_EQ(page->selectedSection(), SettingsPage::Section::General);
    // Choosing the section already selected neither scrolls nor announces.
    page->selectSection(SettingsPage::Section::General);
    EXPECT_EQ(scrolls.count(), 0);
    page->selectSection(SettingsPage::Section::Data);
    // Repeating the same choice is ignored, so one scroll and one announcement remain.
    page->selectSection(SettingsPage::Section::Data);
    ASSERT_EQ(scrolls.count(), 1);
    EXPECT_EQ(scrolls.first().first().value<SettingsPage::Section>(), SettingsPage::Section::Data);
    EXPECT_EQ(announced.take(), QStringList{"selectedSectionChanged"});
    EXPECT_EQ(makePage()->selectedSection(), SettingsPage::Section::General) << "a new page starts at the top";
}

TEST_F(SettingsPageTest, TheHistoryLineCountsRecordsAndTheClearButtonNeedsSome)
{
    const auto page = makePage();
    // The count line is the label followed by a space and the record count.
    EXPECT_EQ(page->localHistoryCountText(), m_localizer.t(QStringLiteral("localHistoryCount")) + QStringLiteral(" 0"));
    EXPECT_FALSE(page->clearHistoryEnabled());
    // With no history, requesting clearing shows no dialog at all.
    page->requestClearHistory();
    EXPECT_TRUE(page->dialogs().isEmpty());
}

// Service check ----------------------------------------------------------------------------

TEST_F(SettingsPageTest, ASlowHealthCheckSkipsRoundsInsteadOfQueueingThem)
{
    // With a 75 s delay, the check started at 0 s ends at 75 s, so the 60 s round is skipped. The
    // 120 s round starts a check ending at 195 s, so the 180 s round is skipped as well.
    m_status->delay = 75s;
    const auto page = makePage();
    page->appeared();
    EXPECT_EQ(m_status->requests, 1) << "a check at once on appearing";
    EXPECT_TRUE(page->checkingService());
    EXPECT_FALSE(page->hasServiceResult());
    EXPECT_TRUE(page->lastServiceCheckText().isEmpty()) << "nothing before the first check ends";

    page->checkCloudService();
    EXPECT_EQ(m_status->requests, 1) << "a press during a check changes nothing";

    // settle lets the continuations scheduled by the clock's advance run before the count is read.
    m_clock.advance(180s);
    settle();
    EXPECT_EQ(m_status->requests, 2) << "at 0 s and 120 s; the rounds at 60 s and 180 s met a running check";
    EXPECT_TRUE(page->hasServiceResult());

    // Leaving the page stops the rounds, so no further check starts while the clock moves another
    // 600 s.
    page->disappeared();
    m_clock.advance(600s);
    settle();
    EXPECT_EQ(m_status->requests, 2) << "leaving the page stops the rounds";

    m_status->delay = 0s;
    page->appeared();
    EXPECT_EQ(m_status->requests, 3) << "coming back checks at once";
}

TEST_F(SettingsPageTest, RoundsEndWithThePageAndAnUnfinishedCheckIsDropped)
{
    // The page is destroyed while its first check is still waiting on the clock. No round or
    // sleeper may survive the page, as the final two checks confirm.
    m_status->delay = 10s;
    auto page = makePage();
    page->appeared();
    settle();
    page.reset();
    m_clock.advance(300s);
    settle();
    EXPECT_EQ(m_status->requests, 1);
    EXPECT_EQ(m_clock.pendingSleepers(), 0);
}

struct StatusCase
{
    const char *name;
    bool enabled;
    std::optional<AppError> failure;
    QString text;
    // Whether the status line is shown as a warning: every outcome except an enabled service.
    bool warning;
};

TEST_F(SettingsPageTest, TheStatusLineShowsTheOutcomeAndTheShortTimeOfTheLanguage)
{
    const QList<StatusCase> cases{
        {"enabled", true, std::nullopt, Localizer::tableText(QStringLiteral("serviceAvailable"), AppLanguage::en), false},
        {"not enabled", false, std::nullopt, Localizer::tableText(QStringLiteral("serviceNotEnabled"), AppLanguage::en), true},
        {"failed", true, AppError::invalidResponse(), AppError::invalidResponse().localizedDescription(AppLanguage::en), true},
        {"transport", true, AppError::network(QStringLiteral("Connection refused")),
         AppError::network(QStringLiteral("Connection refused")).localizedDescription(AppLanguage::en), true},
    };
    // The wall clock is fixed at 14:05 local time so the last-check line can be predicted: English
    // shows 2:05 followed by PM.
    m_clock.setWallNow(QDateTime(QDate(2025, 3, 1), QTime(14, 5), Qt::LocalTime).toUTC());
    for (const StatusCase &row : cases) {
        SCOPED_TRACE(row.name);
        m_status->enabled = row.enabled;
        m_status->failure = row.failure;
        const auto page = makePage();
        page->checkCloudService();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page->checkingService(); }));
        EXPECT_EQ(page->serviceStatusText(), row.text);
        EXPECT_EQ(page->serviceStatusIsWarning(), row.warning);
        const QString checked = page->lastServiceCheckText();
        // Only the start and end are checked, so any separator the locale puts before PM passes.
        EXPECT_TRUE(checked.startsWith(QStringLiteral("Last checked 2:05")) && checked.endsWith(QStringLiteral("PM")))
            << checked.toStdString();
    }

    m_status->failure.reset();
    const auto page = makePage();
    page->checkCloudService();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->checkingService(); }));
    // Switching the language reformats the existing last-check line, here in 24-hour form, without
    // a new check.
    m_localizer.setSelected(QStringLiteral("ja"));
    EXPECT_EQ(page->lastServiceCheckText(), QStringLiteral("最終確認：14:05"));
    EXPECT_EQ(page->serviceStatusText(), Localizer::tableText(QStringLiteral("serviceAvailable"), AppLanguage::ja));
}

} // namespace
} // namespace lumerant::test
