/*
 * Builds the user-facing text of AppError in one of four languages each time the text is read.
 * Each message is a Texts set of four UTF-8 strings, and text() picks one. The factories store
 * only the kind and the raw backend data. localizedDescription sends api errors through apiText:
 * apiReason classifies the status, service code and lowered message, apiReasonTexts turns the
 * reason into a sentence, and withReason joins that sentence to the base. Rate-limit and network
 * errors fill a %1 slot, and every other kind reads a fixed text. readableAPIReason is exported
 * for callers that want the reason alone.
 */
#include "model/AppError.h"

#include <cmath>
#include <limits>

namespace lumerant {

namespace {

// One message in the four text languages as UTF-8 literals; every table in this file lists them in
// the order en, zhHans, ko, ja, which is not the order of the AppLanguage enumerators.
struct Texts
{
    // Also serves AppLanguage::system, which has no column of its own.
    const char *en;
    const char *zhHans;
    const char *ko;
    const char *ja;
};

// Picks the column for the language and decodes it from UTF-8; system and en leave the switch and
// reach the English return, which also catches any value outside the enumerators.
QString text(const Texts &texts, AppLanguage language)
{
    switch (language) {
    case AppLanguage::zhHans:
        return QString::fromUtf8(texts.zhHans);
    case AppLanguage::ko:
        return QString::fromUtf8(texts.ko);
    case AppLanguage::ja:
        return QString::fromUtf8(texts.ja);
    case AppLanguage::en:
    case AppLanguage::system:
        break;
    }
    return QString::fromUtf8(texts.en);
}

// `sentence` ended with the language's stop, unless it ends with one already.
QString withStop(const QString &sentence, AppLanguage language)
{
    // Counts both the ASCII stops and the full-width ideographic stop, exclamation and question
    // marks, so a Japanese sentence ending in 。 is kept as it is while one ending in a full-width
    // bracket gains a 。.
    static const QString stops = QStringLiteral(".!?\u3002\uFF01\uFF1F");
    // The isEmpty test guards back(), which needs a non-empty string; an empty sentence comes back
    // as the stop alone.
    if (!sentence.isEmpty() && stops.contains(sentence.back()))
        return sentence;
    // Korean takes the ASCII period; Chinese and Japanese take the ideographic full stop.
    static constexpr Texts stop{".", "\u3002", ".", "\u3002"};
    return sentence + text(stop, language);
}

// The base and its reason read as two sentences, each ended with its stop: "…failed (code 500).
// The AI service…"; Chinese and Japanese set the next sentence against the full stop.
QString withReason(const QString &base, const QString &reason, AppLanguage language)
{
    // An empty reason, as for ApiReason::none, returns the base exactly as given, with no stop
    // added.
    if (reason.isEmpty())
        return base;
    // Korean and English put a space between the two sentences; Chinese and Japanese put none. In
    // English, base "AI service request failed (code 500)" and reason "The AI service is
    // temporarily unavailable; try again later" give "…(code 500). The AI service … later.".
    static constexpr Texts space{" ", "", " ", ""};
    return withStop(base, language) + text(space, language) + withStop(reason, language);
}

// The delay in whole seconds, rounded up. The backend client guarantees at least one second; a
// value outside that (or not a number, or too large to count) is written as its nearest bound
// rather than as an undefined conversion.
QString wholeSeconds(double delaySeconds)
{
    // qint64's maximum has no exact double form and converts to 2^63, so the test below uses >=:
    // any rounded value that reaches it would overflow the cast.
    constexpr double largest = static_cast<double>(std::numeric_limits<qint64>::max());
    // NaN compares false with everything, so it is tested on its own; it prints as 1, as does
    // anything under one second, including zero and negatives.
    if (std::isnan(delaySeconds) || delaySeconds < 1.0)
        return QStringLiteral("1");
    // Rounding up keeps the shown count at least as long as the real wait: 2.1 gives 3, and 3.0
    // stays 3.
    const double rounded = std::ceil(delaySeconds);
    // Positive infinity is also caught here.
    if (rounded >= largest)
        return QString::number(std::numeric_limits<qint64>::max());
    return QString::number(static_cast<qint64>(rounded));
}

// The reasons of readableAPIReason, in the order of their tests.
enum class ApiReason {
    none,
    clientUpdateRequired,
    directVersionOnly,
    dailyBudgetReached,
    costBreakerOpen,
    serviceBusy,
    modelUnavailable,
    providerInvalidImage,
    providerInputTooLarge,
    providerInvalidRequest,
    operationNotSupported,
    providerBilling,
    providerTimeout,
    providerAuthenticationFailed,
    providerRateLimited,
    providerError,
    recoveryExpired,
    safetyOrRecoveryUnavailable,
    appAttestation,
    signInExpired,
    creditsUsedUp,
    contentSafety,
    notPermitted,
    tooLarge,
    badRequest,
    serviceUnavailable,
};

// One row of the exact-match table: a backend error code and the reason it stands for; several
// codes may share one reason.
struct CodeReason
{
    const char *code;
    ApiReason reason;
};

// apiReason tests these rows first, in this order, comparing each code exactly and
// case-sensitively, so a listed code decides the reason whatever the message or status say. For
// example, "provider_billing" gives providerBilling even when the message also contains "billing",
// which without the code would mean creditsUsedUp.
constexpr CodeReason codeReasons[] = {
    {"client_update_required", ApiReason::clientUpdateRequired},
    {"content_not_available_in_app_store", ApiReason::directVersionOnly},
    {"service_daily_budget_reached", ApiReason::dailyBudgetReached},
    {"cost_breaker_open", ApiReason::costBreakerOpen},
    {"service_busy", ApiReason::serviceBusy},
    {"service_rate_limited", ApiReason::serviceBusy},
    {"provider_model_unavailable", ApiReason::modelUnavailable},
    {"provider_invalid_image", ApiReason::providerInvalidImage},
    {"provider_input_too_large", ApiReason::providerInputTooLarge},
    {"provider_invalid_request", ApiReason::providerInvalidRequest},
    {"provider_operation_not_supported", ApiReason::operationNotSupported},
    {"provider_billing", ApiReason::providerBilling},
    {"provider_timeout", ApiReason::providerTimeout},
    {"provider_authentication_failed", ApiReason::providerAuthenticationFailed},
    {"provider_rate_limited", ApiReason::providerRateLimited},
    {"provider_error", ApiReason::providerError},
    {"provider_rejected_request", ApiReason::providerError},
    {"result_recovery_expired", ApiReason::recoveryExpired},
    {"content_policy_unavailable", ApiReason::safetyOrRecoveryUnavailable},
    {"result_recovery_unavailable", ApiReason::safetyOrRecoveryUnavailable},
    {"app_attestation_required", ApiReason::appAttestation},
    {"invalid_app_attestation", ApiReason::appAttestation},
};

// Codes that all mean the sign-in must be renewed; they are matched exactly, after codeReasons.
constexpr const char *signInCodes[] = {
    "authentication_required", "invalid_authentication", "authentication_expired",
    "authentication_revoked",  "account_disabled",
};

// Codes that mean the content was refused; they are checked together with the safety words, after
// the sign-in and credit tests.
constexpr const char *contentCodes[] = {
    "content_rejected",
    "content_policy_violation",
    "provider_content_rejected",
};

// Compares the code exactly and case-sensitively with each ASCII literal; the array is taken by
// reference, so its length N is deduced and the loop needs no terminator.
template <std::size_t N>
bool isListed(const QString &code, const char *const (&list)[N])
{
    for (const char *listed : list) {
        if (code == QLatin1String(listed))
            return true;
    }
    return false;
}

// A substring test. QString::contains is case-sensitive by default, so callers pass an already
// lowered message and lowercase words.
template <std::size_t N>
bool containsAny(const QString &lowerMessage, const char *const (&words)[N])
{
    for (const char *word : words) {
        if (lowerMessage.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

// Runs the tests from most specific to least and returns the first hit, so the order of the if
// statements is the precedence: exact codes, sign-in, credit words, safety, permission, size, then
// status 400 and 5xx. For example, 429 with code "service_rate_limited" gives serviceBusy, 402
// with message "billing hard limit" gives creditsUsedUp, 400 with "invalid size" gives badRequest,
// and 429 with no code or words gives none.
ApiReason apiReason(int httpStatus, const QString &serviceCode, const QString &lowerMessage)
{
    for (const CodeReason &entry : codeReasons) {
        if (serviceCode == QLatin1String(entry.code))
            return entry.reason;
    }
    // invalid_token is searched for in the message, not the code, so a message carrying it reads
    // as an expired sign-in even when its code is unlisted.
    if (isListed(serviceCode, signInCodes) || lowerMessage.contains(QLatin1String("invalid_token")))
        return ApiReason::signInExpired;
    constexpr const char *creditWords[] = {"quota", "billing", "credit", "hard limit"};
    // The words are plain substrings, so "credit" also matches "credits", and "hard limit" needs
    // its space.
    if (containsAny(lowerMessage, creditWords))
        return ApiReason::creditsUsedUp;
    constexpr const char *safetyWords[] = {"content_policy", "safety", "moderation", "policy"};
    // This test comes after the credit test, so a message mentioning both "quota" and "policy"
    // counts as credits used up.
    if (isListed(serviceCode, contentCodes) || containsAny(lowerMessage, safetyWords))
        return ApiReason::contentSafety;
    constexpr const char *permissionWords[] = {"forbidden", "unsupported country", "region"};
    // Status 403 alone is enough here, but only after the content tests, so a 403 whose message
    // says "moderation" still reads as contentSafety.
    if (httpStatus == 403 || containsAny(lowerMessage, permissionWords))
        return ApiReason::notPermitted;
    // Matches 413, a message saying "too large", or one holding both "maximum" and "size"
    // anywhere, as in "exceeds maximum file size"; "invalid size" alone does not match.
    if (httpStatus == 413 || lowerMessage.contains(QLatin1String("too large"))
        || (lowerMessage.contains(QLatin1String("maximum")) && lowerMessage.contains(QLatin1String("size"))))
        return ApiReason::tooLarge;
    // A plain 400 reaches here only when no code or word above matched.
    if (httpStatus == 400)
        return ApiReason::badRequest;
    // Every status from 500 up, 502 and 503 included, shares one reason.
    if (httpStatus >= 500)
        return ApiReason::serviceUnavailable;
    // With no reason, the api text is the base sentence alone.
    return ApiReason::none;
}

// Maps each reason to its four sentences. Most English and Chinese texts end without a stop and
// get one from withStop; texts that already end in one are left as they are.
Texts apiReasonTexts(ApiReason reason)
{
    switch (reason) {
    case ApiReason::none:
        // Empty in every language, which withReason treats as no sentence to append.
        return {"", "", "", ""};
    case ApiReason::clientUpdateRequired:
        return {"Update to the latest version for the best service", "请更新到最新版本，以获得更好的服务",
                "최신 버전으로 업데이트하면 더 나은 서비스를 이용할 수 있습니다.",
                "より良いサービスを利用するには最新版へアップデートしてください。"};
    case ApiReason::directVersionOnly:
        return {"This content is available only in the Direct version distributed from the official website",
                "该内容仅在官网下载的 Direct 版本中提供",
                "이 콘텐츠는 공식 웹사이트에서 배포하는 Direct 버전에서만 사용할 수 있습니다.",
                "このコンテンツは公式サイト配布のDirect版でのみ利用できます。"};
    case ApiReason::dailyBudgetReached:
        return {"The server's daily request safety guard was reached; this is not your personal credit balance. "
                "Try again later.",
                "服务器的每日安全请求保护已触发（与你的个人额度无关），请稍后再试",
                "서비스의 일일 안전 요청 보호가 작동했습니다(개인 크레딧 문제가 아님). 잠시 후 다시 시도하세요.",
                "サーバーの1日リクエスト安全保護が作動しました。お客様のクレジット残高とは関係ありません。しばらくしてから再試行してください。"};
    case ApiReason::costBreakerOpen:
        return {"The server's cost safety guard is temporarily active; this is not your personal credit balance. "
                "Try again later.",
                "服务器的成本保护暂时开启（与你的个人额度无关），请稍后再试",
                "서비스의 비용 보호가 일시적으로 작동했습니다(개인 크레딧 문제가 아님). 잠시 후 다시 시도하세요.",
                "サーバーのコスト安全保護が一時的に作動しています。お客様のクレジット残高とは関係ありません。しばらくしてから再試行してください。"};
    case ApiReason::serviceBusy:
        return {"The service is busy; wait for capacity and try again shortly", "服务当前繁忙，正在等待可用容量，请稍后再试",
                "서비스가 현재 혼잡합니다. 사용 가능한 용량을 기다린 후 다시 시도하세요.",
                "サービスが混雑しています。利用可能な容量を待ってから再試行してください。"};
    case ApiReason::modelUnavailable:
        return {"The selected image model is unavailable or does not support this operation; try again later",
                "当前生成模型不可用或不支持这项操作，请稍后重试",
                "현재 생성 모델을 사용할 수 없거나 이 작업을 지원하지 않습니다. 잠시 후 다시 시도하세요.",
                "選択した生成モデルを利用できないか、この操作に対応していません。しばらくしてから再試行してください。"};
    case ApiReason::providerInvalidImage:
        return {"The provider rejected the input image or its format; replace the image and try again",
                "供应商拒绝了输入图片或图片格式，请更换图片后重试",
                "공급자가 입력 이미지 또는 이미지 형식을 거부했습니다. 이미지를 바꾼 후 다시 시도하세요.",
                "プロバイダーが入力画像または画像形式を拒否しました。画像を替えて再試行してください。"};
    case ApiReason::providerInputTooLarge:
        return {"The input image or request exceeds the provider limit; reduce it and try again",
                "输入图片或请求内容超过供应商限制，请缩小后重试",
                "입력 이미지 또는 요청 내용이 공급자 제한을 초과했습니다. 크기를 줄인 후 다시 시도하세요.",
                "入力画像またはリクエストがプロバイダーの上限を超えています。小さくして再試行してください。"};
    case ApiReason::providerInvalidRequest:
        return {"A generation parameter or format does not match the provider API requirements; check the settings "
                "and try again",
                "生成参数或格式不符合当前供应商接口要求，请检查设置后重试",
                "생성 매개변수 또는 형식이 현재 공급자 API 요구 사항에 맞지 않습니다. 설정을 확인한 후 다시 시도하세요.",
                "生成パラメーターまたは形式が現在のプロバイダーAPI要件に合いません。設定を確認して再試行してください。"};
    case ApiReason::operationNotSupported:
        return {"The selected image service does not support face swaps or reference-image edits",
                "当前图像服务不支持换脸或参考图编辑",
                "현재 이미지 서비스는 얼굴 교체 또는 참조 이미지 편집을 지원하지 않습니다.",
                "選択した画像サービスは顔の入れ替えや参考画像の編集に対応していません。"};
    case ApiReason::providerBilling:
        return {"The selected image provider has insufficient balance; check the provider account and try again",
                "当前图像服务余额不足，请检查供应商账户后重试",
                "현재 이미지 서비스의 잔액이 부족합니다. 공급자 계정을 확인한 후 다시 시도하세요.",
                "選択した画像サービスの残高が不足しています。プロバイダーのアカウントを確認して再試行してください。"};
    case ApiReason::providerTimeout:
        return {"The provider timed out before confirming this generation; try again later",
                "供应商响应超时，服务未确认本次生成结果，请稍后重试",
                "공급자 응답 시간이 초과되었습니다. 서비스가 이번 생성 결과를 확인하지 못했습니다. 잠시 후 다시 시도하세요.",
                "プロバイダーの応答がタイムアウトし、今回の生成結果を確認できませんでした。しばらくしてから再試行してください。"};
    case ApiReason::providerAuthenticationFailed:
        return {"The server could not authenticate with the AI provider; try again later or contact support",
                "服务器的 AI 供应商认证暂时失败，请稍后重试或联系客服",
                "서버의 AI 공급자 인증에 일시적으로 실패했습니다. 잠시 후 다시 시도하거나 지원팀에 문의하세요.",
                "サーバーのAIプロバイダー認証に失敗しました。しばらくしてから再試行するか、サポートへお問い合わせください。"};
    case ApiReason::providerRateLimited:
        return {"The AI provider is temporarily rate-limiting requests; try again shortly", "AI 供应商暂时限流，请稍后重试",
                "AI 공급자가 일시적으로 요청을 제한했습니다. 잠시 후 다시 시도하세요.",
                "AIプロバイダーが一時的にリクエストを制限しています。しばらくしてから再試行してください。"};
    case ApiReason::providerError:
        return {"The AI provider returned an uncategorized error; try again later and contact support if it persists",
                "AI 供应商返回了未分类的错误，请稍后重试；若持续发生，请联系客服",
                "AI 공급자가 분류되지 않은 오류를 반환했습니다. 잠시 후 다시 시도하고 계속되면 지원팀에 문의하세요.",
                "AIプロバイダーが未分類のエラーを返しました。しばらくしてから再試行し、続く場合はサポートへお問い合わせください。"};
    case ApiReason::recoveryExpired:
        return {"The previously completed image is past its 24-hour recovery window; generate it again as a new task",
                "上次已完成的图片已超过 24 小时恢复期，请作为新任务重新生成",
                "이전에 완료된 이미지는 24시간 복구 기간이 지났습니다. 새 작업으로 다시 생성하세요.",
                "以前に完了した画像は24時間の復元期間を過ぎています。新しいタスクとして再生成してください。"};
    case ApiReason::safetyOrRecoveryUnavailable:
        return {"The safety or result-recovery service is temporarily unavailable. No credit was used; try again later.",
                "安全检查或结果恢复服务暂时不可用，本次未扣除额度，请稍后重试",
                "안전 확인 또는 결과 복구 서비스를 일시적으로 사용할 수 없습니다. 크레딧은 차감되지 않았으니 잠시 후 다시 "
                "시도하세요.",
                "安全確認または結果復元サービスを一時的に利用できません。クレジットは消費されていないため、しばらくしてから再試行してください。"};
    case ApiReason::appAttestation:
        return {"This app installation could not be verified; update the app and try again",
                "无法验证此应用安装，请更新应用后重试", "이 앱 설치를 확인할 수 없습니다. 앱을 업데이트한 후 다시 시도하세요.",
                "このアプリのインストールを確認できません。アプリを更新して再試行してください。"};
    case ApiReason::signInExpired:
        return {"Your sign-in session expired; sign in again", "登录状态已失效，请重新登录",
                "로그인 세션이 만료되었습니다. 다시 로그인하세요.", "ログインの有効期限が切れました。再度ログインしてください。"};
    case ApiReason::creditsUsedUp:
        return {"Your credits are used up; try again later or contact support", "额度已用完，请稍后重试或联系客服",
                "크레딧을 모두 사용했습니다. 나중에 다시 시도하거나 지원팀에 문의하세요.",
                "クレジットを使い切りました。しばらくしてから再試行するか、サポートへお問い合わせください。"};
    case ApiReason::contentSafety:
        return {"The prompt or image triggered a content-safety rule; revise it and try again",
                "提示词或图片触发内容安全规则，请调整内容后重试",
                "프롬프트 또는 이미지가 콘텐츠 안전 규칙에 걸렸습니다. 내용을 수정한 후 다시 시도하세요.",
                "プロンプトまたは画像がコンテンツ安全規則に該当しました。内容を調整して再試行してください。"};
    case ApiReason::notPermitted:
        return {"The current account, project, or region is not permitted to use this feature",
                "当前账户、项目或地区没有使用此功能的权限", "현재 계정, 프로젝트 또는 지역에는 이 기능을 사용할 권한이 없습니다.",
                "現在のアカウント、プロジェクト、または地域ではこの機能を利用できません。"};
    case ApiReason::tooLarge:
        return {"The uploaded image or request exceeds the size limit", "上传图片或请求内容超过大小限制",
                "업로드 이미지 또는 요청 내용이 크기 제한을 초과했습니다.",
                "アップロード画像またはリクエストがサイズ上限を超えています。"};
    case ApiReason::badRequest:
        return {"A generation setting, image format, or prompt could not be processed",
                "生成设置、图片格式或提示词不符合处理要求",
                "생성 설정, 이미지 형식 또는 프롬프트가 처리 요구 사항에 맞지 않습니다.",
                "生成設定、画像形式、またはプロンプトが処理要件を満たしていません。"};
    case ApiReason::serviceUnavailable:
        return {"The AI service is temporarily unavailable; try again later", "AI 服务暂时异常，请稍后重试",
                "AI 서비스에 일시적인 문제가 있습니다. 잠시 후 다시 시도하세요.",
                "AIサービスに一時的な問題があります。しばらくしてから再試行してください。"};
    }
    // Reached only for a value outside the enumerators, and read as no reason.
    return {"", "", "", ""};
}

// Never empty: the last reason holds for every text.
QString readableNetworkReason(const QString &message, AppLanguage language)
{
    // Lowered once so the ASCII word tests below match the system text in any case.
    const QString lower = message.toLower();
    constexpr const char *timeoutWords[] = {"timed out", "timeout"};
    constexpr const char *offlineWords[] = {"not connected", "offline"};
    constexpr const char *lostWords[] = {"connection was lost", "network connection lost"};
    constexpr const char *hostWords[] = {"host", "dns"};
    // The tests run in this order, so "Host timed out" reads as a timeout, not as an unreachable
    // host.
    if (containsAny(lower, timeoutWords))
        return text({"The connection timed out.", "连接超时", "연결 시간이 초과되었습니다.", "接続がタイムアウトしました。"},
                    language);
    if (containsAny(lower, offlineWords))
        return text({"The device appears to be offline.", "设备当前似乎没有联网", "기기가 현재 오프라인 상태입니다.",
                     "デバイスがオフラインのようです。"},
                    language);
    if (containsAny(lower, lostWords))
        return text({"The network connection was interrupted during transfer.", "传输过程中网络连接中断",
                     "전송 중 네트워크 연결이 끊어졌습니다.", "転送中にネットワーク接続が切断されました。"},
                    language);
    // "host" and "dns" are substrings, so texts such as "Host not found" or "DNS lookup failed"
    // land here.
    if (containsAny(lower, hostWords))
        return text({"The image generation service could not be reached.", "无法连接到图片生成服务",
                     "이미지 생성 서비스에 연결할 수 없습니다.", "画像生成サービスに接続できません。"},
                    language);
    // The fallback for an empty or unrecognised text, so the network sentence always has a cause.
    return text({"No valid network response was received.", "未收到有效的网络响应", "올바른 네트워크 응답을 받지 못했습니다.",
                 "有効なネットワーク応答を受信できませんでした。"},
                language);
}

// Fixed sentences for the kinds whose text needs no data. api, rateLimited and network get empty
// texts here; localizedDescription builds their texts in other functions and never calls this one
// for them.
Texts fixedTexts(AppError::Kind kind)
{
    using Kind = AppError::Kind;
    switch (kind) {
    case Kind::signInRequired:
        return {"Sign in to your KOVRA account before generating images", "请先登录 KOVRA 账户后再生成图片",
                "이미지를 생성하려면 먼저 KOVRA 계정에 로그인하세요",
                "画像を生成する前にKOVRAアカウントへログインしてください"};
    case Kind::dataConsentRequired:
        return {"Review and accept the AI data-processing disclosure first", "请先查看并同意 AI 数据处理说明",
                "먼저 AI 데이터 처리 안내를 확인하고 동의하세요", "最初にAIデータ処理の説明を確認し、同意してください"};
    case Kind::appVerificationFailed:
        return {"This app installation could not be verified temporarily. Check the network and try again; update "
                "the app if it continues.",
                "暂时无法验证此应用安装，请检查网络并重试；若问题持续，请更新应用",
                "앱 설치를 일시적으로 확인할 수 없습니다. 네트워크를 확인하고 다시 시도하세요. 문제가 계속되면 앱을 "
                "업데이트하세요.",
                "このアプリのインストールを一時的に確認できません。ネットワークを確認して再試行し、続く場合はアプリを更新してください。"};
    case Kind::invalidImage:
        return {"The image is invalid, damaged, missing, or unreadable", "图片无效、损坏、不存在或无法读取",
                "이미지가 잘못되었거나 손상되었거나 찾을 수 없거나 읽을 수 없습니다",
                "画像が無効または破損しているか、見つからないか、読み取れません"};
    case Kind::imageTooLarge:
        // The limits the edit upload enforces: 25,000,000 bytes per image, 30,000,000 together.
        return {"Image input is too large (25 MB per image, 30 MB combined)",
                "输入图片过大（单张最多 25 MB，合计最多 30 MB）",
                "입력 이미지가 너무 큽니다(장당 최대 25MB, 합계 최대 30MB)",
                "入力画像が大きすぎます（1枚25MB、合計30MBまで）"};
    case Kind::responseTooLarge:
        return {"The AI response exceeded the safe size limit", "AI 返回的数据超过安全上限",
                "AI 응답이 안전 용량 한도를 초과했습니다", "AI応答が安全なサイズ上限を超えました"};
    case Kind::invalidResponse:
        return {"The AI service returned an invalid response", "AI 服务返回了无效响应", "AI 서비스 응답이 올바르지 않습니다",
                "AIサービスから無効な応答が返されました"};
    case Kind::outputUnavailable:
        return {"The output folder is unavailable or access has expired", "输出文件夹不可用或访问权限已失效",
                "출력 폴더를 사용할 수 없거나 접근 권한이 만료되었습니다",
                "出力フォルダを利用できないか、アクセス権が失効しました"};
    case Kind::unsafeOutputLocation:
        return {"The output location is in the Trash or is not safe to write to. Choose a normal folder again.",
                "输出位置位于回收站或不可安全写入的位置，请重新选择正常文件夹",
                "출력 위치가 휴지통에 있거나 안전하게 쓸 수 없습니다. 일반 폴더를 다시 선택하세요.",
                "出力先がゴミ箱内、または安全に書き込めない場所です。通常のフォルダを選び直してください。"};
    case Kind::api:
    case Kind::rateLimited:
    case Kind::network:
        break;
    }
    return {"", "", "", ""};
}

// replace() inserts the status digits as given, so 500 gives "AI service request failed (code
// 500)". The Korean base already ends with a period, which withStop keeps; the Chinese and
// Japanese bases end with a full-width bracket and gain 。.
QString apiText(int httpStatus, const QString &serviceCode, const QString &message, AppLanguage language)
{
    const QString n = QString::number(httpStatus);
    const QString base = text({"AI service request failed (code %1)", "AI 服务请求失败（错误码 %1）",
                               "AI 서비스 요청에 실패했습니다(코드 %1).", "AIサービスへのリクエストに失敗しました（コード%1）"},
                              language)
                             .replace(QLatin1String("%1"), n);
    // The message is passed unlowered; readableAPIReason does the lowering.
    return withReason(base, readableAPIReason(httpStatus, serviceCode, message, language), language);
}

// Only the delay shapes this text. With 2.1 seconds in English, the result is "The service is
// busy; retrying automatically in 3s".
QString rateLimitedText(double delaySeconds, AppLanguage language)
{
    return text({"The service is busy; retrying automatically in %1s", "请求较多，将在 %1 秒后自动重试",
                 "요청이 많아 %1초 후 자동으로 다시 시도합니다", "サービスが混雑しています。%1秒後に自動で再試行します。"},
                language)
        .replace(QLatin1String("%1"), wholeSeconds(delaySeconds));
}

// Chinese, Korean and Japanese give the cause before the advice; English adds it after.
QString networkText(const QString &systemErrorText, AppLanguage language)
{
    // The cause sentence fills %1, giving for example "Network connection failed. Check your
    // connection and try again. The connection timed out."; the Chinese cause has no stop because
    // it sits inside brackets.
    return text({"Network connection failed. Check your connection and try again. %1", "网络连接失败（%1），请检查网络后重试",
                 "네트워크 연결에 실패했습니다. %1 연결을 확인한 후 다시 시도하세요.",
                 "ネットワーク接続に失敗しました。%1接続を確認して再試行してください。"},
                language)
        .replace(QLatin1String("%1"), readableNetworkReason(systemErrorText, language));
}

} // namespace

// Stores only the raw backend data; the sentence is built again on each localizedDescription call.
AppError AppError::api(int httpStatus, QString serviceCode, QString message)
{
    AppError error(Kind::api);
    error.m_httpStatus = httpStatus;
    error.m_serviceCode = std::move(serviceCode);
    error.m_message = std::move(message);
    return error;
}

// Keeps the delay as given; wholeSeconds clamps and rounds it only when the text is made.
AppError AppError::rateLimited(QString message, double delaySeconds)
{
    AppError error(Kind::rateLimited);
    error.m_message = std::move(message);
    error.m_delaySeconds = delaySeconds;
    return error;
}

// The system error text is kept in m_message, which message() also returns for this kind.
AppError AppError::network(QString systemErrorText)
{
    AppError error(Kind::network);
    error.m_message = std::move(systemErrorText);
    return error;
}

// Applies the language here rather than at construction, so the same stored error reads
// differently after the language changes.
QString AppError::localizedDescription(AppLanguage language) const
{
    switch (m_kind) {
    case Kind::api:
        return apiText(m_httpStatus, m_serviceCode, m_message, language);
    case Kind::rateLimited:
        return rateLimitedText(m_delaySeconds, language);
    case Kind::network:
        return networkText(m_message, language);
    // Covers the nine fixed kinds, whose texts come from fixedTexts.
    default:
        return text(fixedTexts(m_kind), language);
    }
}

// Resolves the language from the standard preferences on every call; the error does not store a
// language.
QString AppError::errorDescription() const
{
    return localizedDescription(AppLanguages::current());
}

// Lowers the message once before classification, while the service code is compared as given;
// returns an empty string for ApiReason::none.
QString readableAPIReason(int httpStatus, const QString &serviceCode, const QString &message, AppLanguage language)
{
    return text(apiReasonTexts(apiReason(httpStatus, serviceCode, message.toLower())), language);
}

} // namespace lumerant
