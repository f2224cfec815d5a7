// How each language joins a label and its value, as every menu button's spoken name does, and
// those names held to the conventions of the texts the user reads.
#include <gtest/gtest.h>

#include "localisation/LanguageJoins.h"
#include "localisation/LocalizationTable.h"
#include "support/texts/TextConventions.h"

using namespace lumerant;

namespace {

TEST(LanguageJoins, ALabelAndItsValueAreJoinedAsEachLanguageDoes)
{
    struct Row
    {
        AppLanguage language;
        const char16_t *label;
        const char16_t *value;
        const char16_t *joined;
    };
    const Row rows[] = {
        {AppLanguage::en, u"Sort", u"Newest first", u"Sort: Newest first"},
        {AppLanguage::ko, u"정렬", u"최신순", u"정렬: 최신순"},
        {AppLanguage::zhHans, u"排序", u"从新到旧", u"排序：从新到旧"},
        {AppLanguage::ja, u"並べ替え", u"新しい順", u"並べ替え：新しい順"},
        // A ratio's title keeps its own colon and dot.
        {AppLanguage::en, u"Ratio", u"16:9 · Widescreen", u"Ratio: 16:9 · Widescreen"},
        {AppLanguage::ja, u"比率", u"16:9・ワイド", u"比率：16:9・ワイド"},
        // A button that shows no title, or has no label, reads what it has.
        {AppLanguage::en, u"", u"Newest first", u"Newest first"},
        {AppLanguage::zhHans, u"语言", u"", u"语言"},
        {AppLanguage::ja, u"", u"", u""},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(LanguageJoins::labelled(row.language, QString::fromUtf16(row.label), QString::fromUtf16(row.value)),
                  QString::fromUtf16(row.joined))
            << rawValue(row.language).toStdString();
    }
}

TEST(LanguageJoins, ANumberedMessageTakesTheSameColon)
{
    EXPECT_EQ(LanguageJoins::numbered(AppLanguage::en, 2, QStringLiteral("Timed out")), QStringLiteral("#2: Timed out"));
    EXPECT_EQ(LanguageJoins::numbered(AppLanguage::ko, 2, QStringLiteral("시간 초과")), QStringLiteral("#2: 시간 초과"));
    EXPECT_EQ(LanguageJoins::numbered(AppLanguage::zhHans, 12, QStringLiteral("超时")), QStringLiteral("#12：超时"));
    EXPECT_EQ(LanguageJoins::numbered(AppLanguage::ja, 3, QStringLiteral("タイムアウト")), QStringLiteral("#3：タイムアウト"));
}

// The spoken names of the window's menu buttons, each a setting's label and a title it may show,
// keep every convention of the table's own texts in all four languages.
TEST(LanguageJoins, EveryMenuButtonsSpokenNameKeepsTheTextConventions)
{
    const LocalizationTable &table = LocalizationTable::builtIn();
    const std::pair<const char *, const char *> buttons[] = {
        {"historySort", "historyNewest"},  {"historySort", "historyOldest"},   {"appearance", "appearanceSystem"},
        {"appearance", "appearanceDark"},  {"imageProvider", "imageProvider"}, {"imageQuality", "qualityHigh"},
        {"imageFormat", "formatPng"},      {"language", "appearanceSystem"},  {"concurrency", "concurrency"},
        {"ratio", "ratio"},                {"commercePlatform", "ratio"},     {"variationProfile", "ratio"},
        {"queuePresentation", "queueListView"}, {"queuePresentation", "queueGalleryView"},
    };
    for (const auto &[label, value] : buttons) {
        const QString labelKey = QString::fromLatin1(label);
        const QString valueKey = QString::fromLatin1(value);
        ASSERT_TRUE(table.text(labelKey, AppLanguage::en) && table.text(valueKey, AppLanguage::en)) << label << value;
        const QStringList breaches = test::conventionBreaches(
            test::shownInEveryLanguage(labelKey + QLatin1Char('/') + valueKey, [&](AppLanguage language) {
                return LanguageJoins::labelled(language, table.text(labelKey, language).value_or(QString()),
                                               table.text(valueKey, language).value_or(QString()));
            }));
        EXPECT_TRUE(breaches.isEmpty()) << qPrintable(breaches.join(QLatin1Char('\n')));
    }
}

} // namespace
