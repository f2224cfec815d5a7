/*
 * Resolves which character a prompt names by posting the trimmed prompt as JSON to the backend's
 * subject endpoint and turning the reply into a PromptSubjectIdentity. resolve() hands a copy of
 * the resolver to the static coroutine run(). run() checks consent, gets an authorization context
 * from the session and holds a coordinator permit around each transport call. It tries a second
 * time only after a retryable 401. A 2xx body goes through APIIdentity::decode and then subject(),
 * which keeps a known character only when the selection type and the prompt's own wording support
 * it. The free helpers fold text for loose matching and for spotting generic mentions.
 */
#include "service/PromptSubjectResolver.h"

#include <array>

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include "base/Json.h"
#include "service/LumerantServiceClient.h"
#include "service/LumerantServiceConfiguration.h"
#include "service/LumerantServiceSession.h"
#include "service/ServiceError.h"

namespace lumerant {

namespace {

// The selection_type values a reply may carry; the RawValues specialisation below gives each one
// its wire string.
enum class SelectionType { explicitCharacter, randomFranchise, originalAnime };

} // namespace

// Wire strings for each SelectionType, used when JsonReader reads the reply's selection_type
// field.
template <>
struct RawValues<SelectionType>
{
    static constexpr std::array cases{
        std::pair{SelectionType::explicitCharacter, "explicit_character"},
        std::pair{SelectionType::randomFranchise, "random_franchise"},
        std::pair{SelectionType::originalAnime, "original_anime"},
    };
};

namespace {

// The reply's fields exactly as sent; subject() decides which of them survive.
struct APIIdentity
{
    PromptSubjectKind kind;
    SelectionType selectionType;
    QString sourceCharacterMention;
    QString franchiseName;
    QString characterName;
    QString generationIdentityPrompt;

    // Every parse, shape or field failure becomes AppError::network carrying the failure's
    // description, so a malformed reply surfaces as a network error rather than a decoded
    // identity.
    static Result<APIIdentity, AppError> decode(const QByteArray &body)
    {
        auto parsed = parseJsonDocument(body);
        if (!parsed)
            return AppError::network(parsed.error().description());
        if (!parsed.value().isObject())
            return AppError::network(JsonError{JsonError::Code::typeMismatch, {}, QStringLiteral("expected an object")}.description());
        const QJsonObject object = parsed.value().toObject();
        JsonReadContext context;
        JsonReader reader(object, context);
        // Field errors are gathered in the read context rather than per field, so all six reads
        // run and the context is checked once afterwards.
        APIIdentity identity{
            reader.required<PromptSubjectKind>("kind"),
            reader.required<SelectionType>("selection_type"),
            reader.required<QString>("source_character_mention"),
            reader.required<QString>("franchise_name"),
            reader.required<QString>("character_name"),
            reader.required<QString>("generation_identity_prompt"),
        };
        if (auto error = context.takeError())
            return AppError::network(error->description());
        return identity;
    }

    // Names and instruction are trimmed. An empty instruction is rebuilt from character and
    // franchise, e.g. character X and franchise Y give "Depict exactly X from Y, …". Any kind
    // other than a known character yields a default-constructed identity.
    PromptSubjectIdentity subject(const QString &trimmedPrompt) const
    {
        if (kind != PromptSubjectKind::knownCharacter)
            return {};
        const QString franchise = franchiseName.trimmed();
        const QString character = characterName.trimmed();
        QString instruction = generationIdentityPrompt.trimmed();
        if (instruction.isEmpty())
            instruction = QStringLiteral("Depict exactly %1 from %2, preserving the canonical recognizable character design.").arg(character, franchise);
        const auto identity = [&](PromptSubjectSelectionKind selection) {
            return PromptSubjectIdentity{PromptSubjectKind::knownCharacter, franchise, character, instruction, selection};
        };
        switch (selectionType) {
        case SelectionType::randomFranchise:
            return identity(PromptSubjectSelectionKind::random);
        // An explicit pick counts only if the backend's mention occurs loosely in the user's own
        // prompt. A mention that is merely generic (a word like "character", or the franchise's
        // name) turns the pick into a random one within the franchise.
        case SelectionType::explicitCharacter: {
            const QString mention = sourceCharacterMention.trimmed();
            if (mention.isEmpty() || !PromptSubjectResolver::containsLoosely(trimmedPrompt, mention))
                return {};
            return identity(PromptSubjectResolver::isGenericCharacterMention(mention, franchise) ? PromptSubjectSelectionKind::random
                                                                                              : PromptSubjectSelectionKind::explicit_);
        }
        // original_anime ends at the default identity, as does an explicit mention that is empty
        // or absent from the prompt.
        case SelectionType::originalAnime:
            break;
        }
        return {};
    }
};

// Lower-cased letters, marks and digits, in order.
QString alphanumerics(const QString &text)
{
    QString kept;
    for (const char32_t scalar : text.toLower().toUcs4()) {
        if (QChar::isLetterOrNumber(scalar) || QChar::isMark(scalar))
            kept.append(QString::fromUcs4(&scalar, 1));
    }
    return kept;
}

// Compatibility decomposition folds width (full-width letters, half-width kana) and splits off
// diacritics, which are then dropped; case folding does the rest.
QString looseForm(const QString &text)
{
    QString folded;
    // Example: "Ｃａｆé" decomposes to "Cafe" plus a combining accent; the accent is a mark and is
    // dropped, and case folding gives "cafe", which then matches "cafe" in any prompt.
    for (const char32_t scalar : text.normalized(QString::NormalizationForm_KD).toUcs4()) {
        if (!QChar::isMark(scalar))
            folded.append(QString::fromUcs4(&scalar, 1));
    }
    return folded.toCaseFolded();
}

// Whole-mention matches, compared against alphanumerics() output, so entries are lower-case and
// carry no spaces or punctuation ("Anime Character" arrives as "animecharacter").
const QStringList &genericWords()
{
    static const QStringList words{
        QStringLiteral("角色"), QStringLiteral("人物"), QStringLiteral("二次元角色"), QStringLiteral("动漫角色"),
        QStringLiteral("遊戲角色"), QStringLiteral("游戏角色"), QStringLiteral("女角色"), QStringLiteral("女性角色"),
        QStringLiteral("男角色"), QStringLiteral("男性角色"), QStringLiteral("主角"), QStringLiteral("随机角色"),
        QStringLiteral("隨機角色"), QStringLiteral("character"), QStringLiteral("characters"), QStringLiteral("animecharacter"),
        QStringLiteral("gamecharacter"), QStringLiteral("femalecharacter"), QStringLiteral("malecharacter"),
        QStringLiteral("randomcharacter"), QStringLiteral("hero"), QStringLiteral("heroine"), QStringLiteral("캐릭터"),
        QStringLiteral("캐릭터들"), QStringLiteral("인물"), QStringLiteral("애니캐릭터"), QStringLiteral("게임캐릭터"),
        QStringLiteral("여성캐릭터"), QStringLiteral("남성캐릭터"), QStringLiteral("랜덤캐릭터"), QStringLiteral("キャラクター"),
        QStringLiteral("アニメキャラクター"), QStringLiteral("ゲームキャラクター"), QStringLiteral("女性キャラクター"),
        QStringLiteral("男性キャラクター"), QStringLiteral("ランダムキャラクター"),
    };
    return words;
}

// Suffix matches. A mention that ends in any of these is generic, so a phrase made of some prefix
// plus "character" also counts.
const QStringList &genericEndings()
{
    static const QStringList endings{
        QStringLiteral("二次元角色"), QStringLiteral("动漫角色"), QStringLiteral("遊戲角色"), QStringLiteral("游戏角色"),
        QStringLiteral("女性角色"), QStringLiteral("男性角色"), QStringLiteral("女角色"), QStringLiteral("男角色"),
        QStringLiteral("角色"), QStringLiteral("人物"), QStringLiteral("animecharacter"), QStringLiteral("gamecharacter"),
        QStringLiteral("femalecharacter"), QStringLiteral("malecharacter"), QStringLiteral("randomcharacter"),
        QStringLiteral("character"), QStringLiteral("characters"), QStringLiteral("애니캐릭터"), QStringLiteral("게임캐릭터"),
        QStringLiteral("여성캐릭터"), QStringLiteral("남성캐릭터"), QStringLiteral("랜덤캐릭터"), QStringLiteral("캐릭터"),
        QStringLiteral("인물"), QStringLiteral("アニメキャラクター"), QStringLiteral("ゲームキャラクター"),
        QStringLiteral("女性キャラクター"), QStringLiteral("男性キャラクター"), QStringLiteral("ランダムキャラクター"),
        QStringLiteral("キャラクター"),
    };
    return endings;
}

} // namespace

// Session and coordinator are kept as QPointers, so run() sees null once either has been deleted.
PromptSubjectResolver::PromptSubjectResolver(QUrl baseURL, std::shared_ptr<HttpTransport> transport, LumerantServiceSession *session,
                                             GenerationRequestCoordinator *coordinator, ConsentCheck consent)
    : m_baseURL(std::move(baseURL))
    , m_transport(std::move(transport))
    , m_session(session)
    , m_coordinator(coordinator)
    , m_consent(std::move(consent))
{
}

// Checks run in order: empty after folding, equal to the folded franchise name, a whole generic
// word, then a generic ending. For example, "Female Character!" folds to "femalecharacter", which
// is in the word list.
bool PromptSubjectResolver::isGenericCharacterMention(const QString &mention, const QString &franchiseName)
{
    const QString m = alphanumerics(mention);
    if (m.isEmpty())
        return true;
    const QString f = alphanumerics(franchiseName);
    if (!f.isEmpty() && m == f)
        return true;
    if (genericWords().contains(m))
        return true;
    return std::any_of(genericEndings().cbegin(), genericEndings().cend(), [&m](const QString &ending) { return m.endsWith(ending); });
}

// Both sides are folded the same way. subject() rejects an empty mention before it calls this.
bool PromptSubjectResolver::containsLoosely(const QString &text, const QString &part)
{
    return looseForm(text).contains(looseForm(part));
}

// The resolver is copied by value into the coroutine frame, so the request keeps its own base URL,
// transport and pointers even if this object is destroyed mid-call.
QCoro::Task<Result<PromptSubjectIdentity, AppError>> PromptSubjectResolver::resolve(QString prompt, CancelToken cancel) const
{
    return run(*this, std::move(prompt), std::move(cancel));
}

QCoro::Task<Result<PromptSubjectIdentity, AppError>> PromptSubjectResolver::run(PromptSubjectResolver resolver, QString prompt,
                                                                                CancelToken cancel)
{
    // A missing consent check counts as refusal, and no request is sent.
    if (!resolver.m_consent || !resolver.m_consent())
        co_return AppError::dataConsentRequired();
    const QString trimmed = prompt.trimmed();
    // A whitespace-only prompt is refused here, before any session or network work.
    if (trimmed.isEmpty())
        co_return AppError::invalidResponse();

    HttpRequest request;
    request.method = "POST";
    request.url = LumerantServiceConfiguration::endpoint(resolver.m_baseURL, QStringLiteral("v1/subjects/resolve"));
    request.idleTimeout = std::chrono::seconds(45);
    // Each attempt is a separate send, so the 60-second total applies per attempt, not to the
    // pair.
    request.headersTimeout = request.idleTimeout; // the backend resolves the subject before it answers
    request.totalTimeout = std::chrono::seconds(60);
    request.maximumBodyBytes = maximumReplyBytes;
    // The ID is set once, outside the loop, so a retry carries the same request ID.
    request.setHeader("X-Request-ID", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1());
    request.setHeader("Content-Type", "application/json");
    request.body = QJsonDocument(QJsonObject{{QStringLiteral("prompt"), trimmed}}).toJson(QJsonDocument::Compact);

    // One cancellation error serves every case where the gate is gone, refuses a permit, or the
    // token fires after admission.
    const AppError cancelled = AppError::network(ServiceError::cancelled().localizedDescription());
    // Empty on the first attempt. After a retryable 401 it holds the refused ID token, which is
    // passed to authorizationContext.
    std::optional<QString> rejectedToken;
    // The loop runs at most twice. The only path that continues is a retryable authentication
    // failure on the first attempt; every other path returns.
    for (bool firstAttempt = true;; firstAttempt = false) {
        if (!resolver.m_session)
            co_return AppError::signInRequired();
        auto context = co_await resolver.m_session->authorizationContext(rejectedToken, cancel);
        if (!context)
            co_return context.error().asAppError();
        // Authorization is applied to a fresh copy each time, so the stored request never carries
        // a previous attempt's credentials.
        HttpRequest working = request;
        context.value().applyTo(working);

        // The coordinator may be deleted while this coroutine is suspended, so every later use
        // re-checks the local QPointer.
        QPointer<GenerationRequestCoordinator> gate = resolver.m_coordinator;
        if (!gate)
            co_return cancelled;
        const std::optional<QUuid> permit = co_await gate->acquire(1, cancel);
        if (!permit)
            co_return cancelled;
        // Cancellation may arrive while waiting for the permit; the permit is handed back before
        // returning so it is not held.
        if (cancel.isCancelled()) {
            if (gate)
                gate->release(*permit);
            co_return cancelled;
        }
        const HttpResult sent = co_await resolver.m_transport->send(std::move(working), cancel);
        // The permit is released as soon as the send returns, whatever the outcome, before the
        // reply is inspected.
        if (gate)
            gate->release(*permit);
        if (!sent)
            co_return appErrorOfRefusedAnswer(sent.error());

        const HttpResponse &response = sent.value();
        // The final URL after any redirects must share the base URL's https origin; a reply from
        // anywhere else is treated as invalid.
        if (!isSameHttpsOrigin(response.url, resolver.m_baseURL))
            co_return AppError::invalidResponse();
        // Only a 2xx records success on the gate. validated() is applied even when subject() falls
        // back to the default identity.
        if (response.status >= 200 && response.status <= 299) {
            if (gate)
                gate->recordSuccess();
            auto identity = APIIdentity::decode(response.body);
            if (!identity)
                co_return identity.error();
            co_return identity.value().subject(trimmed).validated();
        }
        // For any non-2xx reply, code and message stay empty when the body carries no readable
        // error envelope.
        const auto [code, message] = BackendErrorEnvelope::read(response.body);
        // A 429 throttles the gate with the backend's message and is never retried here.
        if (response.status == 429) {
            if (gate)
                gate->applyRateLimit(15, message);
            co_return AppError::api(429, code, message);
        }
        if (!firstAttempt || !isRetryableAuthenticationFailure(response.status, code))
            co_return AppError::api(response.status, code, message);
        // Remembered so the next loop pass asks the session for a context that replaces this
        // token.
        rejectedToken = context.value().idToken;
    }
}

} // namespace lumerant
