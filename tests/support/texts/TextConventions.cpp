#include "support/texts/TextConventions.h"

#include <algorithm>

#include <QRegularExpression>

#include "localisation/LanguageJoins.h"

namespace lumerant::test {
namespace {

// How one language names a concept.
struct Wording
{
    AppLanguage language;
    // Appears in the language's text wherever the English text names the concept; empty when
    // the concept has no English pattern or the language needs no such check.
    QString term;
    // Regular expressions for the variants the texts settled against; no text of the language
    // may match one.
    QStringList variants;
    // Regular expressions that no text naming the concept may match, though other texts may
    // (a word for money is right where money is meant).
    QStringList variantsWhenNamed{};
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
          {ja, QStringLiteral("クレジット"), {QStringLiteral("ポイント"), QStringLiteral("利用枠")}}}},
        // Images use credits: said with a word for money, a text reads as a charge on the user's
        // card. Only a purchase is paid in money.
        {"charged in credits",
         QStringLiteral(R"(\b(is|are) charged\b)"),
         {{zhHans, QStringLiteral("扣除额度"), {}, {QStringLiteral("计费"), QStringLiteral("费用"), QStringLiteral("收费"),
                                                  QStringLiteral("扣款"), QStringLiteral("付款")}},
          {ko, QStringLiteral("차감"), {}, {QStringLiteral("청구"), QStringLiteral("결제")}},
          {ja, QStringLiteral("消費"), {}, {QStringLiteral("料金"), QStringLiteral("課金"), QStringLiteral("請求"),
                                          QStringLiteral("支払")}}}},
        {"charged in money",
         QStringLiteral(R"(\bwere charged\b)"),
         {{zhHans, QStringLiteral("扣款"), {}}, {ko, QStringLiteral("결제"), {}}, {ja, QStringLiteral("請求"), {}}}},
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
        // 待机 is a device's standby, not a job that waits its turn. A file waiting in a folder is
        // kept there (暂存), not waiting its turn.
        {"waiting", QStringLiteral(R"(\bwaiting\b(?! in “))"), {{zhHans, QStringLiteral("等待"), {QStringLiteral("待机")}}}},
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
        {"missing",
         QStringLiteral(R"(\bmissing\b)"),
         // 不在 says a person is away.
         {{zhHans, QStringLiteral("不存在"), {}}, {ja, QStringLiteral("見つから"), {QStringLiteral("不在")}}}},
        {"sign in",
         QStringLiteral(R"(\bsign(ed|ing)?[- ]in\b)"),
         {{zhHans, QStringLiteral("登录"), {QStringLiteral("登入"), QStringLiteral("登陆")}},
          {ko, QStringLiteral("로그인"), {QStringLiteral("사인인")}},
          {ja, QStringLiteral("ログイン"), {QStringLiteral("サインイン")}}}},
        // 退出 alone is quitting the app, and 注销 reads as closing the account for good.
        {"sign out",
         QStringLiteral(R"(\bsign(s|ed|ing)?[- ]?out\b)"),
         {{en, QString(), {QStringLiteral(R"((?i)\blog(s|ged|ging)?[- ]?out\b)")}},
          {zhHans, QStringLiteral("退出登录"), {QStringLiteral("注销"), QStringLiteral("登出")}},
          {ko, QStringLiteral("로그아웃"), {QStringLiteral("사인아웃"), QStringLiteral("로그 아웃")}},
          {ja, QStringLiteral("ログアウト"), {QStringLiteral("サインアウト")}}}},
        {"keyring",
         QStringLiteral(R"(\bkeyring\b)"),
         {{en, QString(), {QStringLiteral("(?i)keychain")}},
          {zhHans, QStringLiteral("密钥环"), {QStringLiteral("钥匙串")}},
          {ko, QStringLiteral("키링"), {QStringLiteral("키체인")}},
          {ja, QStringLiteral("キーリング"), {QStringLiteral("キーチェーン")}}}},
        // 桌面 alone is the desktop screen; the desktop as a system is 桌面环境 (its keyring is
        // the one compound that keeps the short form).
        {"desktop", QStringLiteral(R"(\bdesktop\b)"), {{zhHans, QStringLiteral("桌面"), {QStringLiteral("桌面(?!环境|密钥环)")}}}},
        // English writes it in lower case within a sentence, as every text that names it does.
        {"file manager",
         QStringLiteral("file manager"),
         {{en, QString(), {QStringLiteral(R"(\S File Manager\b)")}},
          {zhHans, QStringLiteral("文件管理器"), {}},
          {ko, QStringLiteral("파일 관리자"), {}},
          {ja, QStringLiteral("ファイルマネージャー"), {QStringLiteral("ファイルマネージャ(?!ー)")}}}},
        {"file opener",
         QStringLiteral(R"(\bfile opener\b)"),
         {{zhHans, QStringLiteral("打开文件的程序"), {QStringLiteral("文件打开程序")}},
          {ko, QStringLiteral("파일 열기 프로그램"), {}},
          {ja, QStringLiteral("ファイルを開くプログラム"), {}}}},
        {"this computer",
         QStringLiteral(R"(\bthis computer\b)"),
         {{zhHans, QStringLiteral("电脑"), {QStringLiteral("本机"), QStringLiteral("计算机")}},
          {ko, QStringLiteral("컴퓨터"), {}},
          {ja, QStringLiteral("コンピューター"), {QStringLiteral("コンピュータ(?!ー)")}}}},
        {"this build",
         QStringLiteral(R"(\bthis build\b)"),
         {{zhHans, QStringLiteral("此版本"), {}},
          {ko, QStringLiteral("이 버전"), {QStringLiteral("이 빌드")}},
          {ja, QStringLiteral("このバージョン"), {QStringLiteral("このビルド")}}}},
        {"update",
         QStringLiteral(R"(\bupdate\b)"),
         {{zhHans, QStringLiteral("更新"), {QStringLiteral("升级")}}, {ko, QStringLiteral("업데이트"), {}}}},
        {"server",
         QStringLiteral(R"(\bserver\b)"),
         {{zhHans, QStringLiteral("服务器"), {QStringLiteral("服务端")}}}},
        {"provider",
         QStringLiteral(R"(\bprovider\b)"),
         {{zhHans, QStringLiteral("供应商"), {QStringLiteral("服务商")}},
          {ko, QStringLiteral("공급자"), {}},
          {ja, QStringLiteral("プロバイダー"), {}}}},
        {"contact support",
         QStringLiteral(R"(\bcontact support\b)"),
         {{zhHans, QStringLiteral("联系客服"), {QStringLiteral("联系支持")}},
          {ko, QStringLiteral("지원팀에 문의"), {}},
          {ja, QStringLiteral("サポートへお問い合わせ"), {}}}},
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
         QStringLiteral(R"(\breference[- ]images?\b)"),
         {{zhHans, QStringLiteral("参考图"), {QStringLiteral("参照图"), QStringLiteral("参考图片")}},
          {ko, QStringLiteral("참조 이미지"), {QStringLiteral("레퍼런스"), QStringLiteral("참고 이미지")}},
          {ja, QStringLiteral("参考画像"), {QStringLiteral("参照画像"), QStringLiteral("リファレンス")}}}},
        {"face swap",
         QStringLiteral(R"(\bface[- ]?swaps?\b)"),
         {{zhHans, QStringLiteral("换脸"), {}},
          {ko, QStringLiteral("얼굴 교체"), {}},
          {ja, QStringLiteral("入れ替え"), {QStringLiteral("顔交換")}}}},
        {"task",
         QStringLiteral(R"(\btasks?\b)"),
         {{zhHans, QStringLiteral("任务"), {}},
          {ko, QStringLiteral("작업"), {QStringLiteral("태스크")}},
          {ja, QStringLiteral("タスク"), {}}}},
        {"retry",
         QStringLiteral(R"(\bretry|\bretrying\b|\btry again\b)"),
         {{ko, QStringLiteral("다시 시도"), {QStringLiteral("재시도")}},
          {ja, QStringLiteral("再試行"), {QStringLiteral("もう一度お?試")}}}},
        // A picture kept in a folder until it can be saved is kept there (보관), not waiting its
        // turn: 대기 is the queue's "Waiting".
        {"kept in a folder", QStringLiteral(R"(\bwaiting in “)"), {{ko, QStringLiteral("보관"), {}, {QStringLiteral("대기")}}}},
        // A picture that was not saved, and will not be, is kept where it is; it waits for nothing.
        {"not saved",
         QStringLiteral(R"(\bnot saved\b)"),
         {{en, QString(), {}, {QStringLiteral(R"((?i)\bwaiting\b)")}}, {ko, QString(), {}, {QStringLiteral("대기")}}}},
        // Chinese speaks to the user as 你 throughout; one 您 reads as another voice.
        {"addressing the user", QString(), {{zhHans, QString(), {QStringLiteral("您")}}}},
        // Korean writes the particle that suits the word before it: "을(를)" reads as machine text.
        // Where a name is put in, the words after it are ones any name takes ("‘%1’ 폴더를").
        {"particle pairs", QString(), {{ko, QString(), {QStringLiteral(R"(\((을|를|이|가|은|는|와|과|으로|로)\))")}}}},
        // Japanese lists with its own middle dot, never the narrow one of the other languages.
        {"list separator", QString(), {{ja, QString(), {QStringLiteral("·")}}}},
        // The prompts name real windows too, so only the spelling is checked.
        {"window", QString(), {{ja, QString(), {QStringLiteral("ウインドウ")}}}},
    };
    return list;
}

QString breach(const ShownText &text, AppLanguage language, const QString &what)
{
    return QStringLiteral("%1 / %2: %3").arg(text.name, rawValue(language), what);
}

QRegularExpression englishPattern(const Concept &row)
{
    return QRegularExpression(row.english, QRegularExpression::CaseInsensitiveOption);
}

bool namesConcept(const Concept &row, const ShownText &text)
{
    return !row.english.isEmpty() && englishPattern(row).match(text.texts.value(en)).hasMatch();
}

void checkTerms(const ShownText &text, QStringList &breaches)
{
    for (const Concept &row : concepts()) {
        const bool named = namesConcept(row, text);
        for (const Wording &wording : row.wordings) {
            const QString translated = text.texts.value(wording.language);
            if (named && !wording.term.isEmpty() && !translated.contains(wording.term)) {
                breaches << breach(text, wording.language,
                                   QStringLiteral("%1 lacks %2: %3").arg(QLatin1String(row.name), wording.term,
                                                                         translated.left(120)));
            }
            QStringList variants = wording.variants;
            if (named)
                variants += wording.variantsWhenNamed;
            for (const QString &variant : std::as_const(variants)) {
                const QRegularExpression pattern(variant);
                if (!pattern.isValid() || pattern.match(translated).hasMatch())
                    breaches << breach(text, wording.language,
                                       QStringLiteral("%1 uses %2").arg(QLatin1String(row.name), variant));
            }
        }
    }
}

// A text of several sentences ends each with its stop, the last one too; a single phrase (a
// status line, a label) may go without. Documents are checked line by line.
void checkStops(const ShownText &text, QStringList &breaches)
{
    static const QHash<AppLanguage, QRegularExpression> innerStop{
        {en, QRegularExpression(QStringLiteral(R"([.!?] [A-Z])"))},
        {ko, QRegularExpression(QStringLiteral(R"([.!?] \S)"))},
        {zhHans, QRegularExpression(QStringLiteral(R"([。！？].)"))},
        {ja, QRegularExpression(QStringLiteral(R"([。！？].)"))},
    };
    static const QRegularExpression finalStop(QStringLiteral(R"re([.!?。！？…:：][」』）)"”’]*$)re"));
    for (AppLanguage language : AppLanguages::supported()) {
        for (const QString &line : text.texts.value(language).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (innerStop.value(language).match(line).hasMatch() && !finalStop.match(line).hasMatch())
                breaches << breach(text, language, QStringLiteral("the last sentence lacks its stop: ") + line);
        }
    }
}

// Chinese and Japanese full-width punctuation carries its own spacing; a half-width space after
// it (as when two sentences are joined with one) shows as a gap.
void checkFullWidthSpacing(const ShownText &text, QStringList &breaches)
{
    static const QRegularExpression spaced(QStringLiteral("[。，、；：！？）」』] "));
    for (AppLanguage language : {zhHans, ja}) {
        const QString translated = text.texts.value(language);
        const auto match = spaced.match(translated);
        if (match.hasMatch()) {
            const qsizetype from = std::max<qsizetype>(match.capturedStart() - 20, 0);
            breaches << breach(text, language, QStringLiteral("a space after full-width punctuation: ")
                                                   + translated.mid(from, 40));
        }
    }
}

// Where the first run of spaces of `text` stands between two characters Chinese sets together
// (the joiner's own rule, LanguageJoins::joinsUnspaced); -1 where none does.
qsizetype spaceBetweenUnspaced(const QString &text)
{
    static const QRegularExpression spaces(QStringLiteral(" +"));
    for (auto runs = spaces.globalMatch(text); runs.hasNext();) {
        const QRegularExpressionMatch run = runs.next();
        if (LanguageJoins::joinsUnspaced(QStringView(text).left(run.capturedStart()), QStringView(text).mid(run.capturedEnd())))
            return run.capturedStart();
    }
    return -1;
}

// Chinese sets a number apart from the Han characters beside it with a space ("共 3 张", "第 %d 版"),
// and no space between two CJK characters ("移除参考图 2", not "移除 参考图 2"; "移除【新品】", not
// "移除 【新品】").
void checkChineseSpacing(const ShownText &text, QStringList &breaches)
{
    static const QRegularExpression tightNumber(QStringLiteral(R"(\p{Han}(\d|%[12d])|(\d|%d)\p{Han})"));
    const QString translated = text.texts.value(zhHans);
    const auto report = [&](qsizetype at, const QString &what) {
        if (at >= 0)
            breaches << breach(text, zhHans, what + translated.mid(std::max<qsizetype>(at - 10, 0), 30));
    };
    report(tightNumber.match(translated).capturedStart(), QStringLiteral("a number without a space beside Han characters: "));
    report(spaceBetweenUnspaced(translated), QStringLiteral("a space between CJK characters: "));
}

// Japanese sets a name against the words around it ("%1フォルダを開く", "%1の%2枚目"); a space
// between them, or between a name and the count that follows it, shows as a gap once the name is
// put in.
void checkJapaneseNameSpacing(const ShownText &text, QStringList &breaches)
{
    static const QRegularExpression spaced(QStringLiteral(
        R"(%[12d] [\p{Han}\p{Hiragana}\p{Katakana}%]|[\p{Han}\p{Hiragana}\p{Katakana}] %[12d])"));
    const QString translated = text.texts.value(ja);
    const auto match = spaced.match(translated);
    if (match.hasMatch())
        breaches << breach(text, ja, QStringLiteral("a name spaced from Japanese words: ") + match.captured());
}

// Chinese and Japanese write their commas and colons full width ("，", "、", "："): a half-width
// one among their words, as when code joins parts with ", " or ": ", shows as a stray mark. A
// digit group keeps its comma, a ratio or a time its colon.
void checkHalfWidthMarks(const ShownText &text, QStringList &breaches)
{
    static const QList<std::pair<QRegularExpression, QString>> marks{
        {QRegularExpression(
             QStringLiteral(R"([\p{Han}\p{Hiragana}\p{Katakana}]\s*,|,\s*[\p{Han}\p{Hiragana}\p{Katakana}])")),
         QStringLiteral("a half-width comma among full-width words: ")},
        {QRegularExpression(
             QStringLiteral(R"([\p{Han}\p{Hiragana}\p{Katakana}]\s*:|:\s*[\p{Han}\p{Hiragana}\p{Katakana}])")),
         QStringLiteral("a half-width colon among full-width words: ")},
    };
    for (AppLanguage language : {zhHans, ja}) {
        const QString translated = text.texts.value(language);
        for (const auto &[pattern, what] : marks) {
            const auto match = pattern.match(translated);
            if (match.hasMatch())
                breaches << breach(text, language, what + translated.mid(std::max<qsizetype>(match.capturedStart() - 10, 0), 30));
        }
    }
}

// Assembly replaces every paragraph that names a fragment; one left over would show the key.
void checkFragmentMarkers(const ShownText &text, QStringList &breaches)
{
    static const QRegularExpression marker(QStringLiteral(R"((^|\n)@\w)"));
    for (AppLanguage language : AppLanguages::supported()) {
        if (marker.match(text.texts.value(language)).hasMatch())
            breaches << breach(text, language, QStringLiteral("a fragment marker is left in the text"));
    }
}

} // namespace

ShownText shownInEveryLanguage(const QString &name, const std::function<QString(AppLanguage)> &textIn)
{
    ShownText shown{name, {}};
    for (AppLanguage language : AppLanguages::supported())
        shown.texts.insert(language, textIn(language));
    return shown;
}

QStringList conventionBreaches(const ShownText &text)
{
    QStringList breaches;
    checkTerms(text, breaches);
    checkStops(text, breaches);
    checkFullWidthSpacing(text, breaches);
    checkChineseSpacing(text, breaches);
    checkJapaneseNameSpacing(text, breaches);
    checkHalfWidthMarks(text, breaches);
    checkFragmentMarkers(text, breaches);
    return breaches;
}

QStringList conceptsNamedByNone(const QList<ShownText> &texts)
{
    QStringList unnamed;
    for (const Concept &row : concepts()) {
        const bool named = std::any_of(texts.begin(), texts.end(),
                                       [&row](const ShownText &text) { return namesConcept(row, text); });
        if (!row.english.isEmpty() && !named)
            unnamed << QLatin1String(row.name);
    }
    return unnamed;
}

} // namespace lumerant::test
