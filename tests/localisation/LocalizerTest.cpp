// Language choice, lookup fallbacks, the application title and the summaries, and the
// notifications that let QML bindings follow a change of language.
#include <optional>

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonDocument>
#include <QLibraryInfo>
#include <QLocale>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>

#include "base/AppInfo.h"
#include "base/Preferences.h"
#include "localisation/LocalizationTable.h"
#include "localisation/Localizer.h"
#include "model/SystemLanguages.h"
#include "support/texts/TextConventions.h"

using namespace lumerant;

namespace {

// The preference key that holds the language choice. The fixture clears it in both the test's
// store and the standard store, so no choice carries over between tests.
const QString languageKey = AppLanguages::preferenceKey;

// A small table with texts for every language, one key known only in English and the summaries'
// placeholders repeated, so that "every occurrence" is visible.
LocalizationTable smallTable()
{
    // One object per key, mapping language codes to texts. "englishOnly" lacks the other languages
    // so the English fallback can be seen. The Chinese summaries repeat %1 and %d so that each
    // occurrence must be filled: "%1 张（%1）" with 3 gives "3 张（3）". The English summaries read
    // "unused" because English summaries are built in code.
    const QByteArray source = R"({
        "app": {"zhHans": "KOVRA 露梅朗", "ko": "KOVRA 루메란트", "en": "KOVRA LUMERANT", "ja": "KOVRA ルメラント"},
        "greeting": {"zhHans": "你好", "ko": "안녕하세요", "en": "Hello", "ja": "こんにちは"},
        "englishOnly": {"en": "Only English"},
        "removeNamed": {"zhHans": "移除 %1", "ko": "%1 제거", "en": "Remove %1", "ja": "%1を外す"},
        "revealNamed": {"zhHans": "在 %1 中显示", "ko": "%1 보기", "en": "Show %1", "ja": "%1を表示"},
        "downloadNamed": {"zhHans": "下载 %1（%2）", "ko": "%1(%2) 다운로드", "en": "Download %1, %2",
                          "ja": "%1（%2）をダウンロード"},
        "generationEstimateSummary": {"zhHans": "%1 张（%1）· 约 %2 点", "ko": "%1장 · 약 %2 크레딧",
                                      "en": "unused", "ja": "%1 枚 · 約 %2 クレジット"},
        "generationCreditCost": {"zhHans": "预计 %d 点（%d）", "ko": "예상 %d 크레딧",
                                 "en": "unused", "ja": "予想 %d クレジット"}
    })";
    // If the literal stopped being valid JSON, fromJson would return a null document whose
    // object() is empty, and every lookup test below would fail.
    return LocalizationTable::assemble({QJsonDocument::fromJson(source).object()});
}

// A nullopt channel leaves the key out of the map entirely. Any QVariant is inserted as given, so
// the channel test can keep "absent" and "not text" as separate cases.
AppInfo infoWithChannel(std::optional<QVariant> channel)
{
    QVariantMap info;
    if (channel)
        info.insert(AppInfo::distributionChannelKey, *channel);
    return AppInfo(info, false);
}

// Members are initialised in declaration order, so the folder exists before the preferences use
// its path. The preferences and table also exist before the Localizer that is built from them.
class LocalizerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, so no test runs with preferences that have
        // no folder.
        ASSERT_TRUE(m_folder.isValid());
        // Pins the system language list to en-US, so "system" means English in every test unless a
        // test overrides it. The notification counts and the fallback to English rely on this.
        SystemLanguages::setOverride(QStringList{QStringLiteral("en-US")});
        Preferences::standard().remove(languageKey);
    }

    void TearDown() override
    {
        // Removing the override returns to the real system list, so later suites do not see en-US
        // forced.
        SystemLanguages::setOverride(std::nullopt);
        Preferences::standard().remove(languageKey);
    }

    QTemporaryDir m_folder;
    // A domain of its own inside the temporary folder, so every write a test makes lands there.
    Preferences m_preferences{QStringLiteral("test.localizer"), m_folder.path()};
    LocalizationTable m_table = smallTable();
    Localizer m_localizer{m_preferences, m_table};
    // The fixture's default app info has no distribution channel. The application title is
    // therefore unmarked unless a test installs other info.
    AppInfoOverride m_info{infoWithChannel(std::nullopt)};
};

// A nullopt in stored means the key is removed. Any QVariant, including a non-string, is written
// as it stands.
struct LanguageRow
{
    const char *name;
    std::optional<QVariant> stored;
    QStringList system;
    AppLanguage expected;
};

// A stored supported code wins. An unsupported code, an empty string, "system", a missing value or
// a number falls back to the first system language only. An unsupported first entry gives English,
// Traditional Chinese gives zhHans, tag case is ignored, and an empty list gives English.
TEST_F(LocalizerTest, EffectiveLanguageFollowsChoiceThenFirstSystemLanguage)
{
    const QString system = QStringLiteral("system");
    const LanguageRow rows[] = {
        {"ja beats the system", QStringLiteral("ja"), {QStringLiteral("zh-Hans-CN")}, AppLanguage::ja},
        {"zhHans chosen", QStringLiteral("zhHans"), {QStringLiteral("en-US")}, AppLanguage::zhHans},
        {"fr follows the system", QStringLiteral("fr"), {QStringLiteral("ko-KR")}, AppLanguage::ko},
        {"empty follows the system", QString(), {QStringLiteral("ko-KR")}, AppLanguage::ko},
        {"system follows the system", system, {QStringLiteral("ja-JP")}, AppLanguage::ja},
        {"nothing stored", std::nullopt, {QStringLiteral("ja-JP")}, AppLanguage::ja},
        {"a number stored", QVariant(3), {QStringLiteral("ko")}, AppLanguage::ko},
        {"Traditional Chinese first", system, {QStringLiteral("zh-Hant-TW"), QStringLiteral("en-US")},
         AppLanguage::zhHans},
        {"only the first entry counts", system, {QStringLiteral("fr-FR"), QStringLiteral("ja-JP")},
         AppLanguage::en},
        {"upper-case tag", system, {QStringLiteral("KO-KR")}, AppLanguage::ko},
        {"empty system list", system, {}, AppLanguage::en},
    };
    for (const LanguageRow &row : rows) {
        SCOPED_TRACE(row.name);
        SystemLanguages::setOverride(row.system);
        // The row is written to both stores so that the three lookups below see the same choice,
        // whichever store each reads.
        for (Preferences *preferences : {&m_preferences, &Preferences::standard()}) {
            if (row.stored)
                preferences->setValue(languageKey, *row.stored);
            else
                preferences->remove(languageKey);
        }
        // The instance, the static preferences reader and the global current language must agree
        // on each row.
        EXPECT_EQ(m_localizer.language(), row.expected);
        EXPECT_EQ(Localizer::languageFor(m_preferences), row.expected);
        EXPECT_EQ(AppLanguages::current(), row.expected);
    }
}

// One table serves the dates (ICU reads the name) and Qt's own texts of the file panels, which
// Qt finds from the locale's name: Simplified Chinese must not end in the Traditional texts.
TEST(LocalizerLocaleTest, EachLanguageHasOneLocaleForDatesAndQtTexts)
{
    // Each language's locale name, paired with the qtbase file Qt should pick for it. The system
    // language resolves through the en-US override to en_US.
    const struct
    {
        AppLanguage language;
        const char *name;
        const char *qtTexts;
    } rows[] = {
        {AppLanguage::zhHans, "zh_Hans_CN", "qtbase_zh_CN.qm"},
        {AppLanguage::ko, "ko_KR", "qtbase_ko.qm"},
        {AppLanguage::en, "en_US", "qtbase_en.qm"},
        {AppLanguage::ja, "ja_JP", "qtbase_ja.qm"},
        {AppLanguage::system, "en_US", "qtbase_en.qm"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Chinese carries its script in the name, "zh_Hans_CN", so that QTranslator, which tries
        // file names built from the locale's UI languages, ends at qtbase_zh_CN.qm.
        const QString name = Localizer::localeName(row.language);
        EXPECT_EQ(name, QLatin1String(row.name));
        QTranslator qtTexts;
        // The load result is asserted because filePath() would be empty if no file loaded. The
        // test needs Qt's translations at TranslationsPath.
        ASSERT_TRUE(qtTexts.load(QLocale(name), QStringLiteral("qtbase"), QStringLiteral("_"),
                                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        EXPECT_EQ(QFileInfo(qtTexts.filePath()).fileName(), QLatin1String(row.qtTexts));
    }
}

TEST_F(LocalizerTest, SelectedDefaultsToSystemAndIsStoredAsGiven)
{
    // With nothing stored, the choice reads as "system".
    EXPECT_EQ(m_localizer.selected(), QStringLiteral("system"));
    // The unsupported "fr" is kept verbatim as the choice, while the effective language falls back
    // to the system, as the first test shows.
    m_localizer.setSelected(QStringLiteral("fr"));
    EXPECT_EQ(m_localizer.selected(), QStringLiteral("fr"));
    EXPECT_EQ(m_preferences.string(languageKey), QStringLiteral("fr"));
    // The choice survives a restart because it lives in the preferences document.
    Preferences reopened(m_preferences.domain(), m_folder.path());
    // A fresh Preferences on the same domain and folder sees the value, so setSelected wrote it
    // through at once.
    EXPECT_EQ(reopened.string(languageKey), QStringLiteral("fr"));
}

TEST_F(LocalizerTest, LookupFallsBackToEnglishThenToTheKey)
{
    for (AppLanguage language : AppLanguages::supported()) {
        SCOPED_TRACE(qPrintable(rawValue(language)));
        // The choice is made by the language's raw code, the same strings the preferences hold.
        m_localizer.setSelected(rawValue(language));

        // The expected text comes from the table itself, so this line checks the lookup path and
        // not the wording.
        EXPECT_EQ(m_localizer.t(QStringLiteral("greeting")), *m_table.text(QStringLiteral("greeting"), language));
        // In every language, a key known only in English yields the English text.
        EXPECT_EQ(m_localizer.t(QStringLiteral("englishOnly")), QStringLiteral("Only English"));
        // An unknown key comes back as the key itself, which keeps a missing text visible in the
        // interface.
        EXPECT_EQ(m_localizer.t(QStringLiteral("noSuchKey")), QStringLiteral("noSuchKey"));
        // textFor reads the language from a preferences store instead of from a Localizer
        // instance.
        EXPECT_EQ(Localizer::textFor(m_preferences, QStringLiteral("noSuchKey")), QStringLiteral("noSuchKey"));
        // The overload without a table argument also returns the key for an unknown one.
        EXPECT_EQ(Localizer::tableText(QStringLiteral("noSuchKey"), language), QStringLiteral("noSuchKey"));
        EXPECT_EQ(Localizer::tableText(m_table, QStringLiteral("englishOnly"), language),
                  QStringLiteral("Only English"));
    }
}

TEST_F(LocalizerTest, QmlLookupTakesAnExplicitLanguageOrElseTheEffectiveOne)
{
    // An explicit "ja" overrides the chosen Korean. An explicit "system" and the unsupported "fr"
    // both mean the effective language, which here is the chosen ko rather than the en-US system.
    m_localizer.setSelected(QStringLiteral("ko"));
    EXPECT_EQ(m_localizer.t(QStringLiteral("greeting"), QStringLiteral("ja")), QStringLiteral("こんにちは"));
    EXPECT_EQ(m_localizer.t(QStringLiteral("greeting"), QStringLiteral("system")), QStringLiteral("안녕하세요"));
    EXPECT_EQ(m_localizer.t(QStringLiteral("greeting"), QStringLiteral("fr")), QStringLiteral("안녕하세요"));
}

// A text that names what it acts on puts the name where its language does; a name that holds a
// marker itself is named as it stands.
TEST_F(LocalizerTest, NamedActionsPutTheNameWhereEachLanguageDoes)
{
    m_localizer.setSelected(QStringLiteral("ko"));
    // The subject replaces %1 wherever the template has it. In Japanese that is before "を外す".
    EXPECT_EQ(m_localizer.named(QStringLiteral("removeNamed"), QStringLiteral("a.png"), QStringLiteral("ja")),
              QStringLiteral("a.pngを外す"));
    EXPECT_EQ(m_localizer.named(QStringLiteral("removeNamed"), QStringLiteral("a.png"), QStringLiteral("system")),
              QStringLiteral("a.png 제거"));
    // A subject that itself contains %1 and %2 comes out literally and is not filled again.
    EXPECT_EQ(m_localizer.named(QStringLiteral("removeNamed"), QStringLiteral("%1 %2.png"), QStringLiteral("en")),
              QStringLiteral("Remove %1 %2.png"));
}

// A heading and its message read as two sentences with the full stop each language writes.
TEST_F(LocalizerTest, AHeadingAndItsMessageReadAsTwoSentences)
{
    // Neither key is in the small table, so t() returns the keys themselves and only the joining
    // is checked. English gives "creditUsageRuleTitle. creditUsageRuleMessage".
    const QString heading = QStringLiteral("creditUsageRuleTitle");
    const QString message = QStringLiteral("creditUsageRuleMessage");
    for (const char *language : {"zhHans", "ko", "en", "ja"}) {
        const QString code = QLatin1String(language);
        // Chinese and Japanese close the heading with the ideographic full stop U+3002 and no
        // space. Korean and English use a full stop followed by a space.
        const QString stop = code == u"zhHans" || code == u"ja" ? QStringLiteral("\u3002") : QStringLiteral(". ");
        EXPECT_EQ(m_localizer.sentences(heading, message, code),
                  m_localizer.t(heading, code) + stop + m_localizer.t(message, code))
            << language;
    }
}

// Chinese spaces a name off from the text around it only where the name's edge or the text's is
// not CJK: Han, kana and Hangul, CJK brackets and punctuation, full-width forms. The name keeps
// its own spaces.
TEST_F(LocalizerTest, ChineseWritesNoSpaceBetweenCjkCharacters)
{
    // Worked cases: "a.png" starts with Latin, so 移除 is spaced off. "参考图 2" starts with Han, so
    // there is no space, and its inner space stays. "·a.png" starts with a middle dot, which is
    // not counted as CJK, so it is spaced. 𠀀 lies outside the BMP, so edges are judged by code
    // point, not by UTF-16 unit. An empty subject keeps both template spaces: "在  中显示".
    const struct
    {
        const char *key;
        const char16_t *subject;
        const char16_t *expected;
    } rows[] = {
        {"removeNamed", u"a.png", u"移除 a.png"},
        {"removeNamed", u"参考图 2", u"移除参考图 2"},
        {"removeNamed", u"AI 生成", u"移除 AI 生成"},
        {"removeNamed", u"【新品】外套.jpg", u"移除【新品】外套.jpg"},
        {"removeNamed", u"「春」.png", u"移除「春」.png"},
        {"removeNamed", u"（样品）.png", u"移除（样品）.png"},
        {"removeNamed", u"𠀀.png", u"移除𠀀.png"},
        {"removeNamed", u"かばん.png", u"移除かばん.png"},
        {"removeNamed", u"·a.png", u"移除 ·a.png"},
        {"revealNamed", u"a.png", u"在 a.png 中显示"},
        {"revealNamed", u"照片 一", u"在照片 一中显示"},
        {"revealNamed", u"照片.png", u"在照片.png 中显示"},
        {"revealNamed", u"a（1）", u"在 a（1）中显示"},
        {"revealNamed", u"照片𠀀", u"在照片𠀀中显示"},
        {"revealNamed", u"", u"在  中显示"},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(m_localizer.named(QLatin1String(row.key), QString::fromUtf16(row.subject), QStringLiteral("zhHans")),
                  QString::fromUtf16(row.expected))
            << QString::fromUtf16(row.subject).toStdString();
    }
    // Korean keeps its template's space unchanged, because the spacing rule applies only to
    // zhHans.
    EXPECT_EQ(m_localizer.named(QStringLiteral("revealNamed"), QStringLiteral("参考图 2"), QStringLiteral("ko")),
              QStringLiteral("参考图 2 보기"));
}

// A name the table writes itself reads in mid-phrase as English writes it there, without the
// capital it opens a line with; an abbreviation keeps its capitals, a file name is not such a
// phrase. A second detail of ours goes in before the name, which is never searched for markers.
TEST_F(LocalizerTest, NamesTheTableWritesReadInMidPhrase)
{
    // Each row has a phrase from the table, the removal line expected for it, a file name subject
    // and the download line expected for that subject with the detail "3月1日".
    const struct
    {
        const char *language;
        const char16_t *phrase;
        const char16_t *removed;
        const char16_t *subject;
        const char16_t *downloaded;
    } rows[] = {
        {"en", u"Reference image 2", u"Remove reference image 2", u"商品写真.jpg", u"Download 商品写真.jpg, 3月1日"},
        {"en", u"AI-generated", u"Remove AI-generated", u"%2.png", u"Download %2.png, 3月1日"},
        {"en", u"KOVRA image", u"Remove KOVRA image", u"Photo.png", u"Download Photo.png, 3月1日"},
        {"zhHans", u"参考图 2", u"移除参考图 2", u"商品写真.jpg", u"下载商品写真.jpg（3月1日）"},
        {"zhHans", u"Reference", u"移除 Reference", u"a.png", u"下载 a.png（3月1日）"},
        {"ko", u"참조 이미지 2", u"참조 이미지 2 제거", u"商品写真.jpg", u"商品写真.jpg(3月1日) 다운로드"},
        {"ja", u"参考画像2", u"参考画像2を外す", u"商品写真.jpg", u"商品写真.jpg（3月1日）をダウンロード"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.language);
        const QString language = QLatin1String(row.language);
        // namedWith takes no language argument, so the effective language is set first.
        m_localizer.setSelected(language);
        // In English, namedPhrase lowers the opening capital ("Reference image 2" becomes "Remove
        // reference image 2"). "AI-generated" and "KOVRA image" keep theirs because their first
        // word is all capitals.
        EXPECT_EQ(m_localizer.namedPhrase(QStringLiteral("removeNamed"), QString::fromUtf16(row.phrase), language),
                  QString::fromUtf16(row.removed));
        // The "%2.png" row proves the order: "Download %1, %2" gives "Download %2.png, 3月1日", so
        // the detail was filled before the name went in. The zhHans "a.png" row shows the
        // Latin-edge space: "下载 a.png（3月1日）".
        EXPECT_EQ(m_localizer.namedWith(QStringLiteral("downloadNamed"), QString::fromUtf16(row.subject),
                                        QStringLiteral("3月1日")),
                  QString::fromUtf16(row.downloaded));
    }
}

// Counts and credit figures are grouped as each language's locale groups them, wherever they go.
TEST_F(LocalizerTest, CountsOfFourDigitsAndMoreAreGroupedInEveryLanguage)
{
    // All four languages group thousands with commas and keep the minus sign in front: -1000 gives
    // "-1,000".
    const std::pair<qint64, const char *> figures[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {-1000, "-1,000"}, {1234567, "1,234,567"},
    };
    for (AppLanguage language : AppLanguages::supported()) {
        for (const auto &[value, expected] : figures) {
            EXPECT_EQ(Localizer::number(value, language), QLatin1String(expected)) << qPrintable(rawValue(language));
            // The instance overload takes the language as a code string instead of an AppLanguage.
            EXPECT_EQ(m_localizer.number(value, rawValue(language)), QLatin1String(expected));
        }
    }
    // The admission figures are 2000 requested, 0 running and a limit of 3. That means 3 start now
    // and 1,997 wait. Both appear grouped, as does each repeated Chinese placeholder.
    const struct
    {
        const char *language;
        const char16_t *estimate;
        const char16_t *cost;
        const char16_t *admission;
    } rows[] = {
        {"en", u"1,000 images · est. 2,500 credits", u"Estimated cost: 2,500 credits; only successful images are charged",
         u"Limit 3 · running 0 · this request 3 now, 1,997 waiting (2,000 images)"},
        {"zhHans", u"1,000 张（1,000）· 约 2,500 点", u"预计 2,500 点（2,500）",
         u"并发上限 3 · 运行中 0 · 本次立即开始 3 张，等待 1,997 张"},
        {"ko", u"1,000장 · 약 2,500 크레딧", u"예상 2,500 크레딧", u"동시 처리 한도 3 · 실행 중 0 · 바로 시작 3장, 대기 1,997장"},
        {"ja", u"1,000 枚 · 約 2,500 クレジット", u"予想 2,500 クレジット", u"同時実行上限3・実行中0・すぐに開始3枚、待機1,997枚"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.language);
        m_localizer.setSelected(QLatin1String(row.language));
        EXPECT_EQ(m_localizer.generationEstimateSummary(1000, 2500), QString::fromUtf16(row.estimate));
        EXPECT_EQ(m_localizer.generationCreditCost(2500), QString::fromUtf16(row.cost));
        EXPECT_EQ(m_localizer.queueAdmissionSummary(2000, 0, 3), QString::fromUtf16(row.admission));
    }
}

// development says whether the title is expected to end in " Dev".
struct ChannelRow
{
    const char *name;
    std::optional<QVariant> channel;
    bool development;
};

TEST_F(LocalizerTest, ApplicationTitleMarksDevelopmentChannels)
{
    // Only the exact lower-case "developer-id" and "ad-hoc" mark the title. "Developer-ID",
    // "app-store", a missing channel and a boolean channel all leave it plain.
    const ChannelRow rows[] = {
        {"developer-id", QStringLiteral("developer-id"), true},
        {"ad-hoc", QStringLiteral("ad-hoc"), true},
        {"store", QStringLiteral("app-store"), false},
        {"near miss", QStringLiteral("Developer-ID"), false},
        {"absent", std::nullopt, false},
        {"not text", QVariant(true), false},
    };
    const std::pair<AppLanguage, QString> titles[] = {
        {AppLanguage::en, QStringLiteral("KOVRA LUMERANT")},
        {AppLanguage::zhHans, QStringLiteral("KOVRA 露梅朗")},
    };
    for (const ChannelRow &row : rows) {
        // Installed after the Localizer exists: the channel is read on every lookup.
        AppInfoOverride info(infoWithChannel(row.channel));
        for (const auto &[language, title] : titles) {
            SCOPED_TRACE(std::string(row.name) + " " + qPrintable(rawValue(language)));
            m_localizer.setSelected(rawValue(language));
            // For example, the developer-id row expects "KOVRA LUMERANT Dev" in English and "KOVRA
            // 露梅朗 Dev" in Chinese.
            const QString expected = row.development ? title + QStringLiteral(" Dev") : title;

            EXPECT_EQ(m_localizer.t(QStringLiteral("app")), expected);
            EXPECT_EQ(Localizer::textFor(m_preferences, QStringLiteral("app")), expected);
            // The notification body's reader never marks the title, and no other key is marked.
            EXPECT_EQ(Localizer::tableText(QStringLiteral("app"), language), title);
            // Only the "app" key takes the mark, so a greeting never gains the suffix.
            EXPECT_FALSE(m_localizer.t(QStringLiteral("greeting")).endsWith(QStringLiteral(" Dev")));
        }
    }
}

TEST_F(LocalizerTest, EnglishSummariesAreBuiltInCode)
{
    m_localizer.setSelected(QStringLiteral("en"));
    // English picks the singular only for exactly one. 0 takes the plural, as the next lines show:
    // "0 images · est. 0 credits".
    EXPECT_EQ(m_localizer.generationEstimateSummary(3, 6), QStringLiteral("3 images · est. 6 credits"));
    EXPECT_EQ(m_localizer.generationEstimateSummary(1, 1), QStringLiteral("1 image · est. 1 credit"));
    EXPECT_EQ(m_localizer.generationEstimateSummary(0, 0), QStringLiteral("0 images · est. 0 credits"));
    EXPECT_EQ(m_localizer.generationCreditCost(1),
              QStringLiteral("Estimated cost: 1 credit; only successful images are charged"));
    EXPECT_EQ(m_localizer.generationCreditCost(12),
              QStringLiteral("Estimated cost: 12 credits; only successful images are charged"));
}

TEST_F(LocalizerTest, OtherLanguagesFillEveryPlaceholderOfTheTableText)
{
    // Each occurrence of a placeholder is filled. The Chinese "%1 张（%1）" with 3 becomes "3 张（3）",
    // and "预计 %d 点（%d）" with 6 becomes "预计 6 点（6）".
    const std::tuple<QString, QString, QString> rows[] = {
        {QStringLiteral("zhHans"), QStringLiteral("3 张（3）· 约 6 点"), QStringLiteral("预计 6 点（6）")},
        {QStringLiteral("ko"), QStringLiteral("3장 · 약 6 크레딧"), QStringLiteral("예상 6 크레딧")},
        {QStringLiteral("ja"), QStringLiteral("3 枚 · 約 6 クレジット"), QStringLiteral("予想 6 クレジット")},
    };
    for (const auto &[language, estimate, cost] : rows) {
        SCOPED_TRACE(qPrintable(language));
        m_localizer.setSelected(language);
        EXPECT_EQ(m_localizer.generationEstimateSummary(3, 6), estimate);
        EXPECT_EQ(m_localizer.generationCreditCost(6), cost);
    }
}

TEST_F(LocalizerTest, CountsTakeTheSingularFormOfTheTableForOne)
{
    // This test uses the built-in table, because the small table has no "presetTotalCount". The
    // localizer shares the fixture's preferences, so its choices are written there.
    Localizer localizer{m_preferences, LocalizationTable::builtIn()};
    // English is singular only at 1, and 0 is plural. The other languages have one form. 1000 is
    // grouped in every language.
    const std::tuple<const char *, qint64, const char *> rows[] = {
        {"en", 0, "0 saved presets"},
        {"en", 1, "1 saved preset"},
        {"en", 2, "2 saved presets"},
        {"zhHans", 1, "已保存 1 个预设"},
        {"ko", 1, "저장된 프리셋 1개"},
        {"ja", 1, "保存済みプリセット1件"},
        {"ja", 3, "保存済みプリセット3件"},
        {"en", 1000, "1,000 saved presets"},
        {"zhHans", 1000, "已保存 1,000 个预设"},
        {"ko", 1000, "저장된 프리셋 1,000개"},
        {"ja", 1000, "保存済みプリセット1,000件"},
    };
    for (const auto &[language, count, expected] : rows) {
        SCOPED_TRACE(expected);
        localizer.setSelected(QString::fromUtf8(language));
        EXPECT_EQ(localizer.countText(QStringLiteral("presetTotalCount"), count), QString::fromUtf8(expected));
    }
}

struct AdmissionRow
{
    const char *language;
    int requested;
    int running;
    int limit;
    const char *expected;
};

TEST_F(LocalizerTest, QueueAdmissionSummaryInEveryLanguage)
{
    // The limit is raised to at least 1, and negative requested or running counts become 0. Then
    // now = min(requested, max(limit − running, 0)) and waiting = requested − now. So 5 requested,
    // 2 running and a limit of 3 gives 1 now and 4 waiting. Running 4 over a limit of 3 gives 0
    // now.
    const AdmissionRow rows[] = {
        {"en", 5, 2, 3, "Limit 3 · running 2 · this request 1 now, 4 waiting (5 images)"},
        {"en", 1, 4, 3, "Limit 3 · running 4 · this request 0 now, 1 waiting (1 image)"},
        {"en", 2, 0, 0, "Limit 1 · running 0 · this request 1 now, 1 waiting (2 images)"},
        {"en", 2, 0, -4, "Limit 1 · running 0 · this request 1 now, 1 waiting (2 images)"},
        {"en", 2, 0, 3, "Limit 3 · running 0 · this request 2 now, 0 waiting (2 images)"},
        {"en", -3, -1, 2, "Limit 2 · running 0 · this request 0 now, 0 waiting (0 images)"},
        {"zhHans", 5, 2, 3, "并发上限 3 · 运行中 2 · 本次立即开始 1 张，等待 4 张"},
        {"ko", 5, 2, 3, "동시 처리 한도 3 · 실행 중 2 · 바로 시작 1장, 대기 4장"},
        {"ja", 5, 2, 3, "同時実行上限3・実行中2・すぐに開始1枚、待機4枚"},
        {"ja", 1, 0, 0, "同時実行上限1・実行中0・すぐに開始1枚、待機0枚"},
    };
    for (const AdmissionRow &row : rows) {
        SCOPED_TRACE(row.expected);
        m_localizer.setSelected(QString::fromUtf8(row.language));
        EXPECT_EQ(m_localizer.queueAdmissionSummary(row.requested, row.running, row.limit),
                  QString::fromUtf8(row.expected));
    }
}

// Written here, not in the table, the summary keeps the table's conventions all the same.
TEST_F(LocalizerTest, QueueAdmissionSummaryKeepsTheTextConventions)
{
    // The lambda changes the selection on each call, so the summary is produced in each language
    // in turn. The fixture's store is cleared in TearDown.
    const QStringList breaches = test::conventionBreaches(
        test::shownInEveryLanguage(QStringLiteral("queueAdmissionSummary"), [this](AppLanguage language) {
            m_localizer.setSelected(rawValue(language));
            return m_localizer.queueAdmissionSummary(5, 2, 3);
        }));
    EXPECT_TRUE(breaches.isEmpty()) << qPrintable(breaches.join(QLatin1Char('\n')));
}

TEST_F(LocalizerTest, ChangingTheChoiceNotifiesAfterItIsStored)
{
    QSignalSpy selectedSpy(&m_localizer, &Localizer::selectedChanged);
    QSignalSpy languageSpy(&m_localizer, &Localizer::languageChanged);
    std::optional<QString> storedWhenNotified;
    // The lambda runs during the emission and records what the store holds at that moment. This
    // proves the choice was stored before the signal fired.
    QObject::connect(&m_localizer, &Localizer::languageChanged, &m_localizer,
            [&] { storedWhenNotified = m_preferences.string(languageKey); });

    m_localizer.setSelected(QStringLiteral("ja"));
    EXPECT_EQ(selectedSpy.count(), 1);
    EXPECT_EQ(languageSpy.count(), 1);
    EXPECT_EQ(storedWhenNotified, QStringLiteral("ja"));
    // languageCode reports the effective language as its raw code.
    EXPECT_EQ(m_localizer.languageCode(), QStringLiteral("ja"));

    // The same choice again changes nothing.
    m_localizer.setSelected(QStringLiteral("ja"));
    // Repeating a choice emits neither signal.
    EXPECT_EQ(selectedSpy.count(), 1);
    EXPECT_EQ(languageSpy.count(), 1);

    // "en" and "system" on an English system are different choices with the same language.
    m_localizer.setSelected(QStringLiteral("en"));
    m_localizer.setSelected(QStringLiteral("system"));
    // selectedChanged fires for each distinct choice, 3 in total. languageChanged fires only when
    // the effective language moves: from ja to en, but not from en to system on the en-US system.
    EXPECT_EQ(selectedSpy.count(), 3);
    EXPECT_EQ(languageSpy.count(), 2);
}

TEST_F(LocalizerTest, ChangesMadeThroughThePreferencesStoreNotifyToo)
{
    QSignalSpy selectedSpy(&m_localizer, &Localizer::selectedChanged);
    QSignalSpy languageSpy(&m_localizer, &Localizer::languageChanged);

    // A direct write to the store fires both signals, so the Localizer follows the store and not
    // only its own setter.
    m_preferences.setString(languageKey, QStringLiteral("ko"));
    EXPECT_EQ(selectedSpy.count(), 1);
    EXPECT_EQ(languageSpy.count(), 1);
    EXPECT_EQ(m_localizer.language(), AppLanguage::ko);

    m_preferences.setString(QStringLiteral("someOtherKey"), QStringLiteral("ja"));
    m_preferences.remove(languageKey);
    // The unrelated key emitted nothing. Only the removal added the second notifications.
    EXPECT_EQ(selectedSpy.count(), 2);
    EXPECT_EQ(languageSpy.count(), 2);
    EXPECT_EQ(m_localizer.selected(), QStringLiteral("system"));
    // With the key gone, the choice reverts to "system", which under the en-US override is
    // English.
    EXPECT_EQ(m_localizer.language(), AppLanguage::en);
}

TEST_F(LocalizerTest, QmlBindingFollowsTheLanguage)
{
    QQmlEngine engine;
    // The context property name must match the identifier the QML text uses.
    engine.rootContext()->setContextProperty(QStringLiteral("Localizer"), &m_localizer);
    QQmlComponent component(&engine);
    // Passing Localizer.language as an argument makes the binding depend on that property, so it
    // re-evaluates when the language changes. A call to t() alone gives the binding nothing to
    // watch.
    component.setData(R"(
        import QtQml
        QtObject { property string title: Localizer.t("app", Localizer.language) }
    )", QUrl());
    // The unique_ptr is declared after the engine, so the object is deleted before the engine.
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << qPrintable(component.errorString());

    EXPECT_EQ(object->property("title").toString(), QStringLiteral("KOVRA LUMERANT"));
    m_localizer.setSelected(QStringLiteral("ja"));
    EXPECT_EQ(object->property("title").toString(), QStringLiteral("KOVRA ルメラント"));
    // A write straight to the store reaches the QML binding as well, through the same
    // notification.
    m_preferences.setString(languageKey, QStringLiteral("zhHans"));
    EXPECT_EQ(object->property("title").toString(), QStringLiteral("KOVRA 露梅朗"));
}

} // namespace
