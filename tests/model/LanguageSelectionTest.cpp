/*
 * Tests how the language list is read from locale environment variables, and how the app's
 * language is chosen from a stored preference or else the first system language.
 */
#include <gtest/gtest.h>

#include "base/Preferences.h"
#include "model/AppLanguage.h"
#include "model/SystemLanguages.h"

using namespace lumerant;

namespace {

// Builds an environment holding only the given pairs, so no variable of the host machine reaches
// the parser; an empty list gives an empty environment.
QProcessEnvironment environment(std::initializer_list<std::pair<const char *, const char *>> values)
{
    QProcessEnvironment env;
    for (const auto &[name, value] : values)
        env.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    return env;
}

} // namespace

TEST(SystemLanguages, ReadsLanguageListBeforeTheLocaleVariables)
{
    // The LANGUAGE list comes first and LANG is appended; underscores become hyphens and the
    // ".UTF-8" codeset is dropped.
    EXPECT_EQ(SystemLanguages::fromEnvironment(environment({{"LANGUAGE", "zh_TW:en"}, {"LANG", "ko_KR.UTF-8"}})),
              QStringList({"zh-TW", "en", "ko-KR"}));
    // LC_ALL outranks LANG, which is then not appended.
    EXPECT_EQ(SystemLanguages::fromEnvironment(environment({{"LC_ALL", "ja_JP.UTF-8"}, {"LANG", "ko_KR.UTF-8"}})),
              QStringList({"ja-JP"}));
    EXPECT_EQ(SystemLanguages::fromEnvironment(environment({{"LC_MESSAGES", "fr_FR@euro"}})), QStringList({"fr-FR"}));
    // A C locale turns the LANGUAGE list off, as gettext does.
    EXPECT_EQ(SystemLanguages::fromEnvironment(environment({{"LANGUAGE", "ja"}, {"LANG", "C.UTF-8"}})), QStringList());
    EXPECT_EQ(SystemLanguages::fromEnvironment(environment({})), QStringList());
}

TEST(AppLanguage, EffectiveLanguageFollowsThePreferenceThenTheFirstSystemLanguage)
{
    struct Row { const char *selected; QStringList system; AppLanguage expected; };
    // "fr" and an empty choice fall back to the first system language; "fr-FR" first gives en
    // although "ja-JP" follows; "ZH" is not taken, yet "JA-jp" still resolves to ja.
    const Row rows[] = {
        {"ja", {"zh-Hans-CN"}, AppLanguage::ja},
        {"fr", {"ko-KR"}, AppLanguage::ko},
        {"", {"ko-KR"}, AppLanguage::ko},
        {"system", {"zh-Hant-TW", "en-US"}, AppLanguage::zhHans},
        {"system", {"fr-FR", "ja-JP"}, AppLanguage::en},
        {"system", {}, AppLanguage::en},
        {"ZH", {"JA-jp"}, AppLanguage::ja},
    };
    for (const Row &row : rows)
        EXPECT_EQ(AppLanguages::resolve(QString::fromLatin1(row.selected), row.system), row.expected) << row.selected;
}

TEST(AppLanguage, CurrentReadsTheStoredPreference)
{
    // The override keeps the result independent of the host's locale, and removing the key makes
    // current() fall back to it.
    SystemLanguages::setOverride(QStringList{QStringLiteral("ko-KR")});
    Preferences::standard().remove(AppLanguages::preferenceKey);
    EXPECT_EQ(AppLanguages::current(), AppLanguage::ko);
    Preferences::standard().setString(AppLanguages::preferenceKey, QStringLiteral("en"));
    EXPECT_EQ(AppLanguages::current(), AppLanguage::en);
    // Clears the shared override so later tests read the real environment.
    SystemLanguages::setOverride(std::nullopt);
}
