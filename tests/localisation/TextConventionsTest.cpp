// Every finished text of the table keeps the conventions of every text the user reads
// (tests/support/texts/TextConventions.h); the texts written in code are held to the same rules
// where they are tested.
#include <gtest/gtest.h>

#include "localisation/LocalizationTable.h"
#include "support/texts/TextConventions.h"

using namespace lumerant;

namespace {

// Builds one shown text per key of the built-in table, so each key's texts in every language can
// be checked together. The lambda reads the key's text in whichever language it is given. A
// language without a text gives an empty string, so the key is still checked and is not dropped.
// Both table tests call this, and each call builds the list afresh.
QList<test::ShownText> tableTexts()
{
    const LocalizationTable &table = LocalizationTable::builtIn();
    QList<test::ShownText> texts;
    for (const QString &key : table.keys()) {
        texts.append(test::shownInEveryLanguage(
            key, [&](AppLanguage language) { return table.text(key, language).value_or(QString()); }));
    }
    return texts;
}

} // namespace

TEST(TextConventions, EveryTextOfTheTableKeepsThem)
{
    // Each key is checked on its own with EXPECT rather than ASSERT, so one failing key does not
    // stop the others from being reported.
    for (const test::ShownText &text : tableTexts()) {
        const QStringList breaches = test::conventionBreaches(text);
        // The breaches are joined one per line into the failure message, so a key that breaks
        // several rules shows all of them at once; an empty list passes.
        EXPECT_TRUE(breaches.isEmpty()) << qPrintable(breaches.join(QLatin1Char('\n')));
    }
}

// The table names every concept the rules know, so that each rule is seen to hold somewhere.
TEST(TextConventions, TheTableNamesEveryConcept)
{
    // Comparing against an empty list, rather than testing for emptiness, makes a failure print
    // the unnamed concepts themselves.
    EXPECT_EQ(test::conceptsNamedByNone(tableTexts()), QStringList());
}

// Each rule catches the fault it is there for: a planted text breaks that rule and no other, and
// the text as the table writes it keeps every rule.
TEST(TextConventions, PlantedFaultsBreakTheirRule)
{
    // One planted case: a label, one text per language, and the rule its breaches must name.
    struct Case
    {
        const char *name;
        // The texts are UTF-16 literals, so Han, Hangul and kana reach QString::fromUtf16 without
        // passing through a narrow encoding.
        const char16_t *zh;
        const char16_t *ko;
        const char16_t *en;
        const char16_t *ja;
        // What each breach names; empty where the text keeps every rule.
        QString rule;
    };
    // Most faults sit next to a passing twin that differs in one language only. For example,
    // "English log out" changes only the English "Sign out" to "Log out" and must break the "sign
    // out" rule alone. "a count against the Han after it" removes one space from "共 3 张" and must
    // break the spacing rule alone.
    const Case cases[] = {
        {"sign-out as the table says it", u"退出登录", u"로그아웃", u"Sign out", u"ログアウト", {}},
        {"Chinese 注销 reads as closing the account", u"注销", u"로그아웃", u"Sign out", u"ログアウト", "sign out"},
        {"Chinese 退出 alone is quitting", u"请退出后重新登录。", u"로그아웃한 뒤 다시 로그인하세요.",
         u"Sign out, then sign in again.", u"ログアウトしてから再ログインしてください。", "sign out"},
        {"Korean 사인아웃", u"已退出登录", u"사인아웃됨", u"Signed out", u"ログアウト済み", "sign out"},
        {"Japanese サインアウト", u"退出登录", u"로그아웃", u"Sign out", u"サインアウト", "sign out"},
        {"English log out", u"退出登录", u"로그아웃", u"Log out", u"ログアウト", "sign out"},
        {"Chinese numbers spaced from Han", u"共 3 张，第 %d 版，版本 %1", u"총 3장", u"3 in all", u"合計3枚", {}},
        {"a count against the Han after it", u"共 3张", u"총 3장", u"3 in all", u"合計3枚", "a number without a space"},
        {"a count against the Han before it", u"共3 张", u"총 3장", u"3 in all", u"合計3枚", "a number without a space"},
        {"a count marker against Han", u"计划生成 %d张图片", u"이미지 %d장 생성 예정", u"%d images planned",
         u"%d枚を生成予定", "a number without a space"},
        {"a value marker against Han", u"当前版本%1", u"현재 버전 %1", u"Current version %1", u"現在のバージョン%1",
         "a number without a space"},
        {"Chinese full-width comma", u"成功 1 张，失败 2 张", u"성공 1장, 실패 2장", u"1 succeeded, 2 failed",
         u"成功1枚、失敗2枚", {}},
        {"a half-width comma in Chinese", u"成功 1 张, 失败 2 张", u"성공 1장, 실패 2장", u"1 succeeded, 2 failed",
         u"成功1枚、失敗2枚", "a half-width comma"},
        {"a digit group keeps its comma", u"共 1,000 张", u"총 1,000장", u"1,000 in all", u"合計1,000枚", {}},
        {"a half-width comma in Japanese", u"a.png，已完成", u"a.png, 완료", u"a.png, Completed", u"a.png, 完了",
         "a half-width comma"},
        {"Japanese reading comma", u"a.png，已完成", u"a.png, 완료", u"a.png, Completed", u"a.png、完了", {}},
        {"a Latin name spaced from Han", u"移除 a.png", u"a.png 제거", u"Remove a.png", u"a.pngを外す", {}},
        {"Han words spaced apart", u"移除 参考图 2", u"참조 이미지 2 제거", u"Remove reference image 2",
         u"参考画像2を外す", "a space between CJK characters"},
        {"a name in CJK brackets set against Han", u"移除【新品】外套.jpg", u"【新品】외투.jpg 제거",
         u"Remove 【新品】外套.jpg", u"【新品】外套.jpgを外す", {}},
        {"Han spaced from a CJK bracket", u"移除 【新品】外套.jpg", u"【新品】외투.jpg 제거",
         u"Remove 【新品】外套.jpg", u"【新品】外套.jpgを外す", "a space between CJK characters"},
        {"a Han name spaced from its Han action", u"下载 商品写真.jpg（首页）", u"商品写真.jpg(首页) 다운로드",
         u"Download 商品写真.jpg, 首页", u"商品写真.jpg（首页）をダウンロード", "a space between CJK characters"},
        {"a name beyond the basic plane set against Han", u"移除𠀀.png", u"𠀀.png 제거", u"Remove 𠀀.png",
         u"𠀀.pngを外す", {}},
        {"Han spaced from a name beyond the basic plane", u"移除 𠀀.png", u"𠀀.png 제거", u"Remove 𠀀.png",
         u"𠀀.pngを外す", "a space between CJK characters"},
        {"the file manager in lower case", u"在文件管理器中显示 %1", u"파일 관리자에서 %1 보기",
         u"Show %1 in the file manager", u"%1をファイルマネージャーで表示", {}},
        {"the file manager capitalised mid-phrase", u"在文件管理器中显示 %1", u"파일 관리자에서 %1 보기",
         u"Show %1 in File Manager", u"%1をファイルマネージャーで表示", "file manager uses"},
        {"File manager opening a sentence", u"文件管理器不可用", u"파일 관리자를 사용할 수 없음",
         u"File manager unavailable", u"ファイルマネージャーを利用できません", {}},
        {"a Japanese name set against its words", u"打开文件夹 %1", u"%1 폴더 열기", u"Open folder %1",
         u"%1フォルダを開く", {}},
        {"a Japanese name spaced from the words after it", u"打开文件夹 %1", u"%1 폴더 열기", u"Open folder %1",
         u"%1 フォルダを開く", "a name spaced from Japanese"},
        {"a Japanese name spaced from the words before it", u"共 %d 张", u"총 %d장", u"%d in all", u"合計 %d枚",
         "a name spaced from Japanese"},
        {"a Japanese name set against its place", u"%1 第 %2 张", u"%1 이미지 %2", u"%1 (image %2)", u"%1の%2枚目", {}},
        {"a Japanese name spaced from its place", u"%1 第 %2 张", u"%1 이미지 %2", u"%1 (image %2)", u"%1 %2枚目",
         "a name spaced from Japanese"},
        {"a label and its value with full-width colons", u"排序：从新到旧", u"정렬: 최신순", u"Sort: Newest first",
         u"並べ替え：新しい順", {}},
        {"a half-width colon in Chinese", u"排序: 从新到旧", u"정렬: 최신순", u"Sort: Newest first", u"並べ替え：新しい順",
         "a half-width colon"},
        {"a half-width colon in Japanese", u"排序：从新到旧", u"정렬: 최신순", u"Sort: Newest first", u"並べ替え: 新しい順",
         "a half-width colon"},
        {"a ratio and a time keep their colons", u"比例 16:9，12:30", u"비율 16:9", u"Ratio 16:9", u"比率16:9、12:30", {}},
        {"a middle dot between Chinese phrases keeps its spaces", u"运行中 · 等待 2", u"실행 중 · 대기 2",
         u"Running · waiting 2", u"実行中・待機2", {}},
        {"a picture kept in a folder", u"之前的图片暂存在“%1”中。", u"이전 이미지가 ‘%1’에 임시 보관되어 있습니다.",
         u"Earlier images are waiting in “%1”.", u"以前の画像が「%1」に一時保存されています。", {}},
        {"a picture in a folder said as waiting its turn", u"之前的图片暂存在“%1”中。", u"이전 이미지가 ‘%1’에서 대기 중입니다.",
         u"Earlier images are waiting in “%1”.", u"以前の画像が「%1」に一時保存されています。", "kept in a folder"},
        {"a picture not saved, kept", u"图片未保存，仍保留在“%1”中。", u"이미지를 저장하지 않았습니다. 이미지는 ‘%1’에 보관되어 있습니다.",
         u"The image was not saved. It is kept in “%1”.", u"画像は保存していません。「%1」に残してあります。", {}},
        {"a picture not saved, said to wait", u"图片未保存，正在等待。", u"이미지를 저장하지 않았으며 대기 중입니다.",
         u"The image was not saved; it is waiting.", u"画像は保存されず、待機しています。", "not saved"},
        {"Chinese addresses the user as 你", u"你未选择的位置", u"선택하지 않은 위치", u"A place you did not choose",
         u"選ばれていない場所", {}},
        {"Chinese addresses the user as 您", u"您未选择的位置", u"선택하지 않은 위치", u"A place you did not choose",
         u"選ばれていない場所", "addressing the user"},
        {"a Korean particle for the word before it", u"无法读取“%1”", u"‘%1’ 폴더를 읽을 수 없음", u"“%1” can't be read",
         u"「%1」を読めません", {}},
        {"a Korean particle pair", u"无法读取“%1”", u"‘%1’을(를) 읽을 수 없음", u"“%1” can't be read", u"「%1」を読めません",
         "particle pairs"},
    };
    for (const Case &c : cases) {
        // Only the four shown languages are filled; AppLanguage::system gets no entry.
        const QHash<AppLanguage, QString> texts{{AppLanguage::zhHans, QString::fromUtf16(c.zh)},
                                                {AppLanguage::ko, QString::fromUtf16(c.ko)},
                                                {AppLanguage::en, QString::fromUtf16(c.en)},
                                                {AppLanguage::ja, QString::fromUtf16(c.ja)}};
        // The case name stands as the text's key, so the name is what labels this text among the
        // breaches.
        const QStringList breaches = test::conventionBreaches({QString::fromLatin1(c.name), texts});
        // An empty rule marks a text as the table writes it, which must keep every rule.
        if (c.rule.isEmpty()) {
            EXPECT_EQ(breaches, QStringList()) << c.name;
            continue;
        }
        // This check comes first because filtering an empty list returns an empty list. Without
        // it, the next line would pass on a fault that no rule catches.
        EXPECT_FALSE(breaches.isEmpty()) << c.name;
        // filter keeps the breaches that contain the rule as a substring. Equality with the whole
        // list therefore means every breach names that rule, so the planted text breaks it and no
        // other. For example, "a half-width colon in Japanese" passes only if each breach mentions
        // "a half-width colon".
        EXPECT_EQ(breaches.filter(c.rule), breaches) << c.name;
    }
}
