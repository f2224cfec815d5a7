// Conventions every finished text of the table keeps: one term per concept in each language,
// sentences that end with their stop, the spacing of full-width punctuation, and no fragment
// marker left over from assembly.
#include <algorithm>

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "localisation/LocalizationTable.h"

using namespace lumerant;

namespace {

const LocalizationTable &table()
{
    return LocalizationTable::builtIn();
}

QString text(const QString &key, AppLanguage language)
{
    return table().text(key, language).value_or(QString());
}

// How one language names a concept.
struct Wording
{
    AppLanguage language;
    // Appears in the language's text wherever the English text names the concept; empty when
    // the concept has no English pattern or the language needs no such check.
    QString term;
    // Regular expressions for the variants the table settled against; no text of the language
    // may match one.
    QStringList variants;
};

struct Concept
{
    const char *name;
    // A case-insensitive regular expression matching an English text that names the concept;
    // empty when only the variants are checked.
    QString english;
    QList<Wording> wordings;
};

using enum AppLanguage;

const QList<Concept> &concepts()
{
    static const QList<Concept> list{
        {"credits",
         QStringLiteral(R"(\bcredits?\b)"),
         // Chinese counts the uncountable 额度 in 点, never in 个, nor with a bare 个.
         {{zhHans,
           QStringLiteral("额度"),
           {QStringLiteral("积分"), QStringLiteral("点数"), QStringLiteral(R"((\d|%d) ?个\S{0,5}额度)"),
            QStringLiteral(R"((\d|%d) ?个(?=[。，；、或]))")}},
          {ko,
           QStringLiteral("크레딧"),
           {QStringLiteral("포인트"), QStringLiteral(R"(크레딧 ?(\d+|%d) ?개)"), QStringLiteral(R"((\d|%d) 크레딧)")}},
          {ja, QStringLiteral("クレジット"), {QStringLiteral("ポイント")}}}},
        {"dialog confirmation",
         QStringLiteral("^OK$"),
         {{zhHans, QStringLiteral("确定"), {QStringLiteral("^好$")}},
          {ko, QStringLiteral("확인"), {}},
          {ja, QStringLiteral("OK"), {}}}},
        {"queue",
         QStringLiteral(R"(\bqueue\b)"),
         {{zhHans, QStringLiteral("队列"), {}},
          {ko, QStringLiteral("대기열"), {}},
          {ja, QStringLiteral("キュー"), {QStringLiteral("待ち行列")}}}},
        {"add to the queue",
         QStringLiteral(R"(\badd to (the )?queue\b)"),
         {{zhHans, QStringLiteral("加入队列"), {QStringLiteral("添加到队列")}},
          {ko, QStringLiteral("대기열에 추가"), {}},
          {ja, QStringLiteral("キューに追加"), {}}}},
        {"preset",
         QStringLiteral(R"(\bpresets?\b)"),
         {{zhHans, QStringLiteral("预设"), {QStringLiteral("预置")}},
          {ko, QStringLiteral("프리셋"), {QStringLiteral("사전 설정")}},
          {ja, QStringLiteral("プリセット"), {}}}},
        {"output folder",
         QStringLiteral("output folder"),
         {{zhHans, QStringLiteral("输出文件夹"), {QStringLiteral("输出目录")}},
          {ko, QStringLiteral("출력 폴더"), {}},
          {ja, QStringLiteral("出力フォルダ"), {QStringLiteral("保存先フォルダ")}}}},
        {"folder",
         QStringLiteral(R"(\bfolders?\b)"),
         {{zhHans, QStringLiteral("文件夹"), {}},
          {ko, QStringLiteral("폴더"), {}},
          {ja, QStringLiteral("フォルダ"), {QStringLiteral("フォルダー")}}}},
        {"sign in",
         QStringLiteral(R"(\bsign(ed|ing)?[- ]in\b)"),
         {{zhHans, QStringLiteral("登录"), {QStringLiteral("登入"), QStringLiteral("登陆")}},
          {ko, QStringLiteral("로그인"), {QStringLiteral("사인인")}},
          {ja, QStringLiteral("ログイン"), {QStringLiteral("サインイン")}}}},
        {"keyring",
         QStringLiteral(R"(\bkeyring\b)"),
         {{en, QString(), {QStringLiteral("(?i)keychain")}},
          {zhHans, QStringLiteral("密钥环"), {QStringLiteral("钥匙串")}},
          {ko, QStringLiteral("키링"), {QStringLiteral("키체인")}},
          {ja, QStringLiteral("キーリング"), {QStringLiteral("キーチェーン")}}}},
        {"file manager",
         QStringLiteral("file manager"),
         {{zhHans, QStringLiteral("文件管理器"), {}},
          {ko, QStringLiteral("파일 관리자"), {}},
          {ja, QStringLiteral("ファイルマネージャー"), {QStringLiteral("ファイルマネージャ(?!ー)")}}}},
        {"this computer",
         QStringLiteral(R"(\bthis computer\b)"),
         {{zhHans, QStringLiteral("电脑"), {QStringLiteral("本机"), QStringLiteral("计算机")}},
          {ko, QStringLiteral("컴퓨터"), {}},
          {ja, QStringLiteral("コンピューター"), {QStringLiteral("コンピュータ(?!ー)")}}}},
        {"global safety and capacity limits",
         QStringLiteral("safety and capacity limits"),
         {{zhHans, QStringLiteral("全局安全和容量限制"), {}},
          {ko, QStringLiteral("전체 안전 및 용량 제한"), {}},
          {ja, QStringLiteral("全体の安全対策と処理能力の制限"), {QStringLiteral("安全上限"), QStringLiteral("容量上限")}}}},
        {"source image",
         QStringLiteral(R"(\bsource images?\b)"),
         {{zhHans, QStringLiteral("原图"), {QStringLiteral("源图")}},
          {ko, QStringLiteral("원본 이미지"), {QStringLiteral("소스 이미지")}},
          {ja, QStringLiteral("元画像"), {QStringLiteral("ソース画像")}}}},
        {"reference image",
         QStringLiteral(R"(\breference images?\b)"),
         {{zhHans, QStringLiteral("参考图"), {QStringLiteral("参照图"), QStringLiteral("参考图片")}},
          {ko, QStringLiteral("참조 이미지"), {QStringLiteral("레퍼런스"), QStringLiteral("참고 이미지")}},
          {ja, QStringLiteral("参考画像"), {QStringLiteral("参照画像"), QStringLiteral("リファレンス")}}}},
        {"task",
         QStringLiteral(R"(\btasks?\b)"),
         {{zhHans, QStringLiteral("任务"), {}},
          {ko, QStringLiteral("작업"), {QStringLiteral("태스크")}},
          {ja, QStringLiteral("タスク"), {}}}},
        {"retry",
         QStringLiteral(R"(\bretry|\bretrying\b|\btry again\b)"),
         {{ko, QStringLiteral("다시 시도"), {QStringLiteral("재시도")}},
          {ja, QStringLiteral("再試行"), {QStringLiteral("もう一度お試し")}}}},
        // The prompts name real windows too, so only the spelling is checked.
        {"window", QString(), {{ja, QString(), {QStringLiteral("ウインドウ")}}}},
    };
    return list;
}

QString describe(const Concept &row, const QString &key, AppLanguage language)
{
    return QStringLiteral("%1 / %2 / %3").arg(QLatin1String(row.name), key, rawValue(language));
}

} // namespace

TEST(TextConventions, EachLanguageNamesAConceptWithItsOneTerm)
{
    for (const Concept &row : concepts()) {
        const QRegularExpression english(row.english, QRegularExpression::CaseInsensitiveOption);
        ASSERT_TRUE(english.isValid()) << row.name;
        int named = 0;
        for (const QString &key : table().keys()) {
            const bool namesConcept = !row.english.isEmpty() && english.match(text(key, en)).hasMatch();
            named += namesConcept ? 1 : 0;
            for (const Wording &wording : row.wordings) {
                const QString translated = text(key, wording.language);
                if (namesConcept && !wording.term.isEmpty()) {
                    EXPECT_TRUE(translated.contains(wording.term))
                        << qPrintable(describe(row, key, wording.language)) << " lacks "
                        << qPrintable(wording.term) << ": " << qPrintable(translated.left(120));
                }
                for (const QString &variant : wording.variants) {
                    const QRegularExpression pattern(variant);
                    ASSERT_TRUE(pattern.isValid()) << qPrintable(variant);
                    EXPECT_FALSE(pattern.match(translated).hasMatch())
                        << qPrintable(describe(row, key, wording.language)) << " uses "
                        << qPrintable(variant);
                }
            }
        }
        // A pattern that matches nothing checks nothing.
        if (!row.english.isEmpty()) {
            EXPECT_GT(named, 0) << row.name;
        }
    }
}

// A text of several sentences ends each with its stop, the last one too; a single phrase (a
// status line, a label) may go without. Documents are checked line by line.
TEST(TextConventions, EverySentenceOfATextOfSeveralEndsWithItsStop)
{
    const QHash<AppLanguage, QRegularExpression> innerStop{
        {en, QRegularExpression(QStringLiteral(R"([.!?] [A-Z])"))},
        {ko, QRegularExpression(QStringLiteral(R"([.!?] \S)"))},
        {zhHans, QRegularExpression(QStringLiteral(R"([。！？].)"))},
        {ja, QRegularExpression(QStringLiteral(R"([。！？].)"))},
    };
    const QRegularExpression finalStop(QStringLiteral(R"re([.!?。！？…:：][」』）)"”’]*$)re"));
    for (const QString &key : table().keys()) {
        for (AppLanguage language : AppLanguages::supported()) {
            for (const QString &line : text(key, language).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                if (innerStop.value(language).match(line).hasMatch()) {
                    EXPECT_TRUE(finalStop.match(line).hasMatch())
                        << qPrintable(key) << " " << qPrintable(rawValue(language)) << ": " << qPrintable(line);
                }
            }
        }
    }
}

// Chinese and Japanese full-width punctuation carries its own spacing; a half-width space after
// it (as when two sentences are joined with one) shows as a gap.
TEST(TextConventions, FullWidthPunctuationIsNotFollowedByASpace)
{
    const QRegularExpression spaced(QStringLiteral("[。，、；：！？）」』] "));
    for (const QString &key : table().keys()) {
        for (AppLanguage language : {zhHans, ja}) {
            const QString translated = text(key, language);
            const auto match = spaced.match(translated);
            const qsizetype from = std::max<qsizetype>(match.capturedStart() - 20, 0);
            EXPECT_FALSE(match.hasMatch())
                << qPrintable(key) << " " << qPrintable(rawValue(language)) << ": " << qPrintable(translated.mid(from, 40));
        }
    }
}

// Assembly replaces every paragraph that names a fragment; one left over would show the key.
TEST(TextConventions, NoFragmentMarkerIsLeftInAText)
{
    const QRegularExpression marker(QStringLiteral(R"((^|\n)@\w)"));
    for (const QString &key : table().keys()) {
        for (AppLanguage language : AppLanguages::supported()) {
            EXPECT_FALSE(marker.match(text(key, language)).hasMatch())
                << qPrintable(key) << " " << qPrintable(rawValue(language));
        }
    }
}
