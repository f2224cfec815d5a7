/*
 * These tests check the user-facing texts of AppError in each app language. They cover fixed
 * texts, the API reason that status, backend code and message words select, the delay rounding of
 * rate-limited errors, and the matching of transport failure messages. Tables of errors covering
 * every case and every reason are run through shared checks on text conventions, sentence stops,
 * distinctness and wording about other platforms. A fixture stores a language preference and a
 * system language list so that errorDescription can be checked against the language chosen when it
 * is called; TearDown clears both afterwards.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include <QSet>

#include "base/Preferences.h"
#include "model/AppError.h"
#include "model/SystemLanguages.h"
#include "support/OtherPlatformTerms.h"
#include "support/texts/TextConventions.h"

using namespace lumerant;

namespace {

// Wraps readableAPIReason with English fixed and UTF-8 literals converted, so each reason row
// stays one line of plain C strings.
QString reason(int status, const char *code, const char *message)
{
    return readableAPIReason(status, QString::fromUtf8(code), QString::fromUtf8(message), AppLanguage::en);
}

// Expected English reasons that several rows of the reason table share. row24 is what an unmatched
// 400 yields, and row25 is what any status from 500 up yields.
const char *const row12 = "The provider timed out before confirming this generation; try again later";
const char *const row20 = "Your credits are used up; try again later or contact support";
const char *const row21 = "The prompt or image triggered a content-safety rule; revise it and try again";
const char *const row22 = "The current account, project, or region is not permitted to use this feature";
const char *const row23 = "The uploaded image or request exceeds the size limit";
const char *const row24 = "A generation setting, image format, or prompt could not be processed";
const char *const row25 = "The AI service is temporarily unavailable; try again later";

} // namespace

// The AppLanguage::system row matches the English one: passed directly, system gives the English
// text.
TEST(AppError, FixedTextsInEveryLanguage)
{
    // make holds a factory such as AppError::signInRequired, so each row builds its error fresh
    // when the loop runs.
    struct Row { std::function<AppError()> make; AppLanguage language; const char *expected; };
    const Row rows[] = {
        {AppError::signInRequired, AppLanguage::en, "Sign in to your KOVRA account before generating images"},
        {AppError::signInRequired, AppLanguage::system, "Sign in to your KOVRA account before generating images"},
        {AppError::signInRequired, AppLanguage::zhHans, "请先登录 KOVRA 账户后再生成图片"},
        {AppError::invalidImage, AppLanguage::ko, "이미지가 잘못되었거나 손상되었거나 찾을 수 없거나 읽을 수 없습니다"},
        {AppError::invalidImage, AppLanguage::ja, "画像が無効または破損しているか、見つからないか、読み取れません"},
        {AppError::imageTooLarge, AppLanguage::en, "Image input is too large (25 MB per image, 30 MB combined)"},
        {AppError::imageTooLarge, AppLanguage::zhHans, "输入图片过大（单张最多 25 MB，合计最多 30 MB）"},
        {AppError::imageTooLarge, AppLanguage::ko, "입력 이미지가 너무 큽니다(장당 최대 25MB, 합계 최대 30MB)"},
        {AppError::imageTooLarge, AppLanguage::ja, "入力画像が大きすぎます（1枚25MB、合計30MBまで）"},
        {AppError::appVerificationFailed, AppLanguage::en,
         "This app installation could not be verified temporarily. Check the network and try again; update the "
         "app if it continues."},
        {AppError::unsafeOutputLocation, AppLanguage::zhHans, "输出位置位于回收站或不可安全写入的位置，请重新选择正常文件夹"},
        {AppError::outputUnavailable, AppLanguage::ja, "出力フォルダを利用できないか、アクセス権が失効しました"},
        {AppError::invalidResponse, AppLanguage::ko, "AI 서비스 응답이 올바르지 않습니다"},
    };
    // The expected text is streamed on failure so the failing row can be found.
    for (const Row &row : rows)
        EXPECT_EQ(row.make().localizedDescription(row.language), QString::fromUtf8(row.expected)) << row.expected;
}

namespace {

// One error per kind. The API error uses 404 with no code or message, which per the reason table
// selects no reason, so only its base text shows.
QList<AppError> oneErrorOfEveryCase()
{
    return {
        AppError::api(404, {}, {}),       AppError::rateLimited({}, 1),     AppError::network({}),
        AppError::signInRequired(),       AppError::dataConsentRequired(), AppError::appVerificationFailed(),
        AppError::invalidImage(),         AppError::imageTooLarge(),        AppError::responseTooLarge(),
        AppError::invalidResponse(),      AppError::outputUnavailable(),    AppError::unsafeOutputLocation(),
    };
}

// One error for each text an error can show: a backend error with each reason and with none, a
// transport failure with each reason, and every other case.
QList<AppError> oneErrorOfEveryText()
{
    // Starts from the one-per-kind list and then adds every variant that changes the shown text.
    QList<AppError> errors = oneErrorOfEveryCase();
    // Each code is sent with status 200 so that the code alone, not the status, picks the reason.
    const char *const codes[] = {
        "client_update_required",    "content_not_available_in_app_store", "service_daily_budget_reached",
        "cost_breaker_open",         "service_busy",                       "provider_model_unavailable",
        "provider_invalid_image",    "provider_input_too_large",           "provider_invalid_request",
        "provider_operation_not_supported", "provider_billing",            "provider_timeout",
        "provider_authentication_failed",   "provider_rate_limited",       "provider_error",
        "result_recovery_expired",   "result_recovery_unavailable",        "app_attestation_required",
        "authentication_required",   "content_rejected",
    };
    for (const char *code : codes)
        errors.append(AppError::api(200, QString::fromLatin1(code), {}));
    // No code and only the message word quota: this selects the credits reason, as the "policy
    // quota" row of the reason table shows.
    errors.append(AppError::api(200, {}, QStringLiteral("quota")));
    // Statuses that pick a reason by themselves: 400 the unprocessable-setting text, 403 the
    // not-permitted text, 413 the size-limit text, 500 the temporarily-unavailable text.
    for (const int status : {400, 403, 413, 500})
        errors.append(AppError::api(status, {}, {}));
    // One message per network reason: timeout, offline, lost connection and unreachable host.
    for (const char *message : {"timed out", "offline", "connection was lost", "host"})
        errors.append(AppError::network(QString::fromLatin1(message)));
    return errors;
}

} // namespace

// The texts kept here keep the conventions of the text table's, as the user reads them: with the
// reason appended.
TEST(AppError, EveryTextKeepsTheTextConventions)
{
    // The English text and a per-language lookup go to the shared convention checks; any breaches
    // are printed one per line so a single failure lists them all.
    for (const AppError &error : oneErrorOfEveryText()) {
        const QStringList breaches = test::conventionBreaches(test::shownInEveryLanguage(
            error.localizedDescription(AppLanguage::en),
            [&error](AppLanguage language) { return error.localizedDescription(language); }));
        EXPECT_TRUE(breaches.isEmpty()) << qPrintable(breaches.join(QLatin1Char('\n')));
    }
}

// Every Japanese and Korean reason ends with its stop, the one-sentence ones too, so no two
// reasons of a language end differently.
TEST(AppError, EveryJapaneseAndKoreanReasonEndsWithItsStop)
{
    for (const AppError &error : oneErrorOfEveryText()) {
        // Only API errors are checked, and the 404 one is left out because that status gives no
        // reason sentence to end.
        if (error.kind() != AppError::Kind::api || error.httpStatus() == 404)
            continue;
        const QString ja = error.localizedDescription(AppLanguage::ja);
        const QString ko = error.localizedDescription(AppLanguage::ko);
        // U+3002 is the ideographic full stop that Japanese sentences end with.
        EXPECT_TRUE(ja.endsWith(QChar(0x3002))) << qPrintable(ja);
        EXPECT_TRUE(ko.endsWith(QLatin1Char('.'))) << qPrintable(ko);
    }
}

TEST(AppError, EveryCaseHasADistinctTextPerLanguage)
{
    // Only the per-kind list is used here: variants of one kind may share a text without breaking
    // this rule.
    for (const AppError &error : oneErrorOfEveryCase()) {
        QSet<QString> texts;
        for (const AppLanguage language : AppLanguages::supported())
            texts.insert(error.localizedDescription(language));
        // With four supported languages, any two that shared a text would shrink the set below
        // four.
        EXPECT_EQ(texts.size(), 4) << static_cast<int>(error.kind());
        // An empty text would still count once in the set, so it is ruled out separately.
        EXPECT_FALSE(texts.contains(QString()));
        EXPECT_EQ(error.localizedDescription(AppLanguage::system), error.localizedDescription(AppLanguage::en));
    }
}

// otherPlatformTerm returns the offending term if there is one, and the failure message names the
// kind, the language and that term.
TEST(AppError, NoTextNamesAnotherPlatform)
{
    for (const AppError &error : oneErrorOfEveryText()) {
        for (const AppLanguage language : AppLanguages::supported()) {
            const auto term = test::otherPlatformTerm(error.localizedDescription(language));
            EXPECT_FALSE(term) << static_cast<int>(error.kind()) << " " << qPrintable(rawValue(language)) << " names "
                               << term.value_or(QString()).toStdString();
        }
    }
}

// The reason reads as the sentence after the base, both ended with the language's stop: English
// and Korean space the next sentence off, Chinese and Japanese set it against their full stop.
// Without a reason the base text ends with the status.
TEST(AppError, ApiTextAppendsTheReasonAsItsOwnSentence)
{
    // Rows give status, backend code, language and the full expected text, base and reason
    // together.
    const struct
    {
        int status;
        const char *code;
        AppLanguage language;
        const char *expected;
    } rows[] = {
        {400, "provider_timeout", AppLanguage::en,
         "AI service request failed (code 400). The provider timed out before confirming this generation; try again "
         "later."},
        {400, "provider_timeout", AppLanguage::ko,
         "AI 서비스 요청에 실패했습니다(코드 400). 공급자 응답 시간이 초과되었습니다. 서비스가 이번 생성 결과를 확인하지 "
         "못했습니다. 잠시 후 다시 시도하세요."},
        {400, "provider_timeout", AppLanguage::zhHans,
         "AI 服务请求失败（错误码 400）。供应商响应超时，服务未确认本次生成结果，请稍后重试。"},
        {400, "provider_timeout", AppLanguage::ja,
         "AIサービスへのリクエストに失敗しました（コード400）。プロバイダーの応答がタイムアウトし、今回の生成結果を確認できませんでした。"
         "しばらくしてから再試行してください。"},
        {500, "", AppLanguage::en,
         "AI service request failed (code 500). The AI service is temporarily unavailable; try again later."},
        {500, "", AppLanguage::ja,
         "AIサービスへのリクエストに失敗しました（コード500）。AIサービスに一時的な問題があります。しばらくしてから再試行してください。"},
        {400, "cost_breaker_open", AppLanguage::zhHans,
         "AI 服务请求失败（错误码 400）。服务器的成本保护暂时开启（与你的个人额度无关），请稍后再试。"},
        {404, "not_listed", AppLanguage::en, "AI service request failed (code 404)"},
        {404, "not_listed", AppLanguage::zhHans, "AI 服务请求失败（错误码 404）"},
        {404, "not_listed", AppLanguage::ko, "AI 서비스 요청에 실패했습니다(코드 404)."},
    };
    for (const auto &row : rows) {
        // The message is left empty so that only the code and the status select the reason.
        const AppError error = AppError::api(row.status, QString::fromLatin1(row.code), QString());
        EXPECT_EQ(error.localizedDescription(row.language), QString::fromUtf8(row.expected))
            << row.status << " " << row.code << " " << qPrintable(rawValue(row.language));
    }
}

// Row order follows the precedence being tested: exact codes first, then message words, then
// status. An empty expectation means no reason, as for 401, 404, 429 and 499 without a matching
// code or message, and for status 0.
TEST(AppError, ApiReasonTestsRunInOrder)
{
    struct Row { int status; const char *code; const char *message; const char *expected; };
    // Message words match regardless of case ("Unsupported Country", "Maximum upload SIZE"), but
    // "hard  limit" with two spaces and "maximum" or "size" alone fall through to the 400 text.
    const Row rows[] = {
        {200, "client_update_required", "", "Update to the latest version for the best service"},
        {200, "service_rate_limited", "", "The service is busy; wait for capacity and try again shortly"},
        {200, "provider_rejected_request", "",
         "The AI provider returned an uncategorized error; try again later and contact support if it persists"},
        {200, "result_recovery_unavailable", "",
         "The safety or result-recovery service is temporarily unavailable. No credit was used; try again later."},
        {401, "invalid_app_attestation", "",
         "This app installation could not be verified; update the app and try again"},
        // Codes are exact: capitals or spaces match nothing.
        {400, "PROVIDER_TIMEOUT", "", row24},
        {400, " provider_timeout", "", row24},
        // A listed code wins over message words and status.
        {500, "provider_timeout", "quota exceeded", row12},
        {401, "account_disabled", "", "Your sign-in session expired; sign in again"},
        {401, "", "Error: INVALID_TOKEN", "Your sign-in session expired; sign in again"},
        // The credit words come before the content list and words.
        {400, "", "policy quota", row20},
        {400, "content_rejected", "hard limit reached", row20},
        {400, "content_rejected", "", row21},
        {400, "", "Moderation blocked", row21},
        {400, "", "hard  limit", row24},
        {403, "", "", row22},
        {400, "", "Unsupported Country", row22},
        {413, "", "", row23},
        {400, "", "Maximum upload SIZE", row23},
        {400, "", "maximum", row24},
        {400, "", "size", row24},
        {404, "", "file too large", row23},
        {429, "unlisted", "slow down", ""},
        {401, "", "", ""},
        {404, "", "", ""},
        {499, "", "", ""},
        {500, "", "", row25},
        {503, "", "", row25},
        {600, "", "", row25},
        {0, "", "", ""},
    };
    for (const Row &row : rows) {
        // Status, code and message are printed on failure because many rows share the same
        // expectation.
        EXPECT_EQ(reason(row.status, row.code, row.message), QString::fromUtf8(row.expected))
            << row.status << " " << row.code << " " << row.message;
    }
}

TEST(AppError, ApiReasonsInOtherLanguages)
{
    // Status 500 with no code or message selects the temporarily-unavailable reason, here in
    // Chinese.
    EXPECT_EQ(readableAPIReason(500, {}, {}, AppLanguage::zhHans), QString::fromUtf8("AI 服务暂时异常，请稍后重试"));
    EXPECT_EQ(readableAPIReason(403, {}, {}, AppLanguage::ko),
              QString::fromUtf8("현재 계정, 프로젝트 또는 지역에는 이 기능을 사용할 권한이 없습니다."));
    EXPECT_EQ(readableAPIReason(400, QStringLiteral("cost_breaker_open"), {}, AppLanguage::ja),
              QString::fromUtf8("サーバーのコスト安全保護が一時的に作動しています。お客様のクレジット残高とは関係ありません。"
                                "しばらくしてから再試行してください。"));
    // system yields the English text, the same as row24.
    EXPECT_EQ(readableAPIReason(400, {}, {}, AppLanguage::system), row24);
}

// The delay is rounded up to whole seconds and kept between 1 and the largest signed 64-bit value.
// For example, 1.0000001 becomes 2, NaN becomes 1, and infinity or 1e300 become the upper bound.
TEST(AppError, RateLimitedTextRoundsTheDelayUp)
{
    struct Row { double delay; const char *seconds; };
    const Row rows[] = {
        {1.0, "1"},
        {1.0000001, "2"},
        {2.5, "3"},
        {15.0, "15"},
        // Outside what the backend client produces: written as the nearest bound.
        {0.2, "1"},
        {-4.0, "1"},
        {std::numeric_limits<double>::quiet_NaN(), "1"},
        {std::numeric_limits<double>::infinity(), "9223372036854775807"},
        {1e300, "9223372036854775807"},
    };
    for (const Row &row : rows) {
        // The message given to rateLimited never shows: only the delay goes into the text.
        const AppError error = AppError::rateLimited(QStringLiteral("backend says slow down"), row.delay);
        EXPECT_EQ(error.localizedDescription(AppLanguage::en),
                  QStringLiteral("The service is busy; retrying automatically in %1s").arg(QLatin1String(row.seconds)))
            << row.delay;
    }
    // 2.5 seconds rounds up to 3 in every language.
    const AppError error = AppError::rateLimited(QStringLiteral("ignored"), 2.5);
    EXPECT_EQ(error.localizedDescription(AppLanguage::zhHans), QString::fromUtf8("请求较多，将在 3 秒后自动重试"));
    EXPECT_EQ(error.localizedDescription(AppLanguage::ko), QString::fromUtf8("요청이 많아 3초 후 자동으로 다시 시도합니다"));
    EXPECT_EQ(error.localizedDescription(AppLanguage::ja),
              QString::fromUtf8("サービスが混雑しています。3秒後に自動で再試行します。"));
}

// Chinese, Korean and Japanese name the cause before the advice to check the connection.
TEST(AppError, NetworkTextNamesTheFirstMatchingReason)
{
    // Messages are matched regardless of case ("OFFLINE"). The empty message falls back to the
    // no-valid-response sentence.
    struct Row { const char *message; AppLanguage language; const char *expected; };
    const Row rows[] = {
        {"The request timed out.", AppLanguage::ja,
         "ネットワーク接続に失敗しました。接続がタイムアウトしました。接続を確認して再試行してください。"},
        {"The request timed out.", AppLanguage::zhHans, "网络连接失败（连接超时），请检查网络后重试"},
        {"", AppLanguage::en,
         "Network connection failed. Check your connection and try again. No valid network response was received."},
        {"The Internet connection appears to be OFFLINE.", AppLanguage::zhHans,
         "网络连接失败（设备当前似乎没有联网），请检查网络后重试"},
        {"The network connection was lost.", AppLanguage::ko,
         "네트워크 연결에 실패했습니다. 전송 중 네트워크 연결이 끊어졌습니다. 연결을 확인한 후 다시 시도하세요."},
        {"A server with the specified hostname could not be found.", AppLanguage::en,
         "Network connection failed. Check your connection and try again. The image generation service could not be "
         "reached."},
        // Earlier rows win: a timeout while resolving the host is a timeout.
        {"DNS lookup timeout", AppLanguage::en,
         "Network connection failed. Check your connection and try again. The connection timed out."},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(AppError::network(QString::fromUtf8(row.message)).localizedDescription(row.language),
                  QString::fromUtf8(row.expected))
            << row.message;
    }
}

// TearDown removes the stored preference and clears the system language override, so no other test
// sees the language one of these set.
class AppErrorRuntimeLanguage : public ::testing::Test
{
protected:
    void TearDown() override
    {
        Preferences::standard().remove(AppLanguages::preferenceKey);
        SystemLanguages::setOverride(std::nullopt);
    }

    // Stores the selected language as its raw string and replaces the system language list that
    // language resolution reads.
    static void use(const char *selected, QStringList system)
    {
        Preferences::standard().setString(AppLanguages::preferenceKey, QString::fromLatin1(selected));
        SystemLanguages::setOverride(std::move(system));
    }
};

// errorDescription is computed each time it is called, so one error shows different texts as the
// settings change between calls.
TEST_F(AppErrorRuntimeLanguage, ErrorDescriptionFollowsTheLanguageAtTheMomentItIsRead)
{
    const AppError error = AppError::invalidResponse();
    use("system", {QStringLiteral("ko-KR")});
    EXPECT_EQ(error.errorDescription(), QString::fromUtf8("AI 서비스 응답이 올바르지 않습니다"));
    // With pt-BR listed first, English is shown even though ja-JP is listed second.
    use("system", {QStringLiteral("pt-BR"), QStringLiteral("ja-JP")});
    EXPECT_EQ(error.errorDescription(), "The AI service returned an invalid response");
    // An explicit selection wins over the system list.
    use("ja", {QStringLiteral("ko-KR")});
    EXPECT_EQ(error.errorDescription(), QString::fromUtf8("AIサービスから無効な応答が返されました"));
    // An unrecognised selection falls back to the system list, and zh-Hant-TW gets the Simplified
    // Chinese text.
    use("klingon", {QStringLiteral("zh-Hant-TW")});
    EXPECT_EQ(error.errorDescription(), QString::fromUtf8("AI 服务返回了无效响应"));
}
