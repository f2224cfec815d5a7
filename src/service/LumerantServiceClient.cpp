/*
 * Sends image generation and edit requests, a health check, a history listing and history result
 * downloads to the backend, each as a coroutine. Each public method passes a copy of the client by
 * value into a static run… coroutine, so the work never reads through `this` after the first
 * suspension. Generation and edit first pass preflight (consent, then prompt). sendImageRequest
 * then sets timeouts and identity headers, and authorizedResponse takes a token from the session
 * and a permit from the coordinator, sends the request, releases the permit and checks the answer.
 * A rejected token is retried once with a new one, and rate limits are handed to the coordinator;
 * images come back as the bytes sent, before any decode.
 */
#include "service/LumerantServiceClient.h"

#include <algorithm>
#include <cmath>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include "base/Background.h"
#include "base/Preferences.h"
#include "service/GenerationRequestCoordinator.h"
#include "service/ImageAnswer.h"
#include "service/LumerantServiceConfiguration.h"
#include "service/LumerantServiceSession.h"
#include "service/MultipartBodyFile.h"

namespace lumerant {

namespace {

// The stored accepted version must equal this exactly, so a consent given for any other version
// counts as none.
constexpr int aiDataConsentVersion = 5;
// Used as both the idle and the headers timeout of image requests; history and downloads set their
// own shorter limits.
constexpr auto requestTimeout = std::chrono::seconds(180);

// Lower case and without braces; the same form goes into headers and is what download path
// segments are compared against.
QString uuidText(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toLower();
}

// Cancellation stays a cancellation, and size, redirect and request problems become specific
// AppErrors; timeouts and plain transport failures fall through to other() carrying the
// transport's description.
ServiceError fromTransport(const HttpError &error)
{
    switch (error.kind) {
    case HttpError::Kind::cancelled:
        return ServiceError::cancelled();
    case HttpError::Kind::bodyTooLarge:
        return ServiceError(AppError::responseTooLarge());
    case HttpError::Kind::redirectRefused:
    case HttpError::Kind::invalidRequest:
        return ServiceError(AppError::invalidResponse());
    case HttpError::Kind::timedOut:
    case HttpError::Kind::transport:
        break;
    }
    return ServiceError::other(error.description());
}

// Everything but an AppError reaches the engine as AppError.network with its description.
ServiceError asAppErrorOnly(const ServiceError &error)
{
    return ServiceError(error.asAppError());
}

// A whole-text decimal number, as "Retry-After: 7"; dates, blanks and non-finite values do not count.
std::optional<double> retryAfterSeconds(const HttpHeaders &headers)
{
    const std::optional<QByteArray> value = headerValue(headers, "Retry-After");
    if (!value)
        return std::nullopt;
    // Accepts a sign, a fraction and an exponent, e.g. "7", "+2.5", ".5" or "1e2"; an HTTP date
    // fails here. Zero or negative values pass and are raised to 1 by apiError.
    static const QRegularExpression number(QStringLiteral("^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
    const QString text = QString::fromLatin1(*value);
    if (!number.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    // "1e999" matches the pattern but converts to infinity, so it is refused here.
    if (!ok || !std::isfinite(seconds))
        return std::nullopt;
    return seconds;
}

// Reads the delay out of text such as "Please try again in 2.5s" (giving 2.5); with no such phrase
// it falls back to 15 seconds.
double messageDelaySeconds(const QString &message)
{
    static const QRegularExpression pattern(QStringLiteral("try again in\\s*([0-9]+(?:\\.[0-9]+)?)s"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(message);
    if (!match.hasMatch())
        return 15;
    return match.captured(1).toDouble();
}

// One image per request. output_compression is sent only for JPEG, taken from jpegQuality (medium
// gives 92), and a model is sent only when it is not blank after trimming.
QByteArray generationBody(const QString &prompt, const ImageRequestOptions &options)
{
    QJsonObject body{
        {QStringLiteral("prompt"), prompt},
        {QStringLiteral("n"), 1},
        {QStringLiteral("quality"), rawValue(options.quality)},
        {QStringLiteral("size"), AspectRatios::generationApiSize(options.ratio)},
        {QStringLiteral("output_format"), rawValue(options.outputFormat)},
        {QStringLiteral("provider"), rawValue(options.provider)},
    };
    if (options.outputFormat == ImageOutputFormat::jpeg)
        body.insert(QStringLiteral("output_compression"), ImageAnswer::jpegQuality(options.quality));
    if (options.model && !options.model->trimmed().isEmpty())
        body.insert(QStringLiteral("model"), *options.model);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// The same settings as generationBody but as string form fields for the multipart body, so numbers
// are sent as text. The size comes from editSize, so original becomes "auto".
QList<std::pair<QString, QString>> editFields(const QString &prompt, const ImageRequestOptions &options)
{
    QList<std::pair<QString, QString>> fields{
        {QStringLiteral("prompt"), prompt},
        {QStringLiteral("n"), QStringLiteral("1")},
        {QStringLiteral("quality"), rawValue(options.quality)},
        {QStringLiteral("output_format"), rawValue(options.outputFormat)},
    };
    if (options.outputFormat == ImageOutputFormat::jpeg)
        fields.append({QStringLiteral("output_compression"), QString::number(ImageAnswer::jpegQuality(options.quality))});
    fields.append({QStringLiteral("size"), LumerantServiceClient::editSize(options.ratio)});
    fields.append({QStringLiteral("provider"), rawValue(options.provider)});
    if (options.model && !options.model->trimmed().isEmpty())
        fields.append({QStringLiteral("model"), *options.model});
    return fields;
}

} // namespace

// Each call makes a new request ID; the job ID is carried only when the caller has one.
LumerantImageRequestIdentity LumerantImageRequestIdentity::make(std::optional<QUuid> imageJobID)
{
    return LumerantImageRequestIdentity{QUuid::createUuid(), imageJobID};
}

void LumerantImageRequestIdentity::apply(HttpRequest &request) const
{
    request.setHeader("X-Request-ID", uuidText(requestID).toLatin1());
    if (imageJobID)
        request.setHeader("X-Image-Job-ID", uuidText(*imageJobID).toLatin1());
}

// Session and coordinator are raw pointers and may be null: a null session fails with
// signInRequired and a null coordinator with cancelled, both only when a request is about to go
// out.
LumerantServiceClient::LumerantServiceClient(QUrl baseURL, std::shared_ptr<HttpTransport> transport, LumerantServiceSession *session,
                                             GenerationRequestCoordinator *coordinator, ConsentCheck consent)
    : m_baseURL(std::move(baseURL))
    , m_transport(std::move(transport))
    , m_session(session)
    , m_coordinator(coordinator)
    , m_consent(std::move(consent))
{
}

// The lambda keeps a pointer to `defaults`, so that Preferences object must outlive every client
// using the check. It reads the values on each call, so a later acceptance or withdrawal takes
// effect at once. Both the exact version and an acceptance date are required.
LumerantServiceClient::ConsentCheck LumerantServiceClient::consentCheck(const Preferences &defaults)
{
    const Preferences *record = &defaults;
    return [record] {
        const Preferences &preferences = *record;
        return preferences.integer(QStringLiteral("aiDataConsentAcceptedVersion")) == aiDataConsentVersion
            && preferences.date(QStringLiteral("aiDataConsentAcceptedAt")).has_value();
    };
}

QUrl LumerantServiceClient::endpoint(const QString &relativePath) const
{
    return LumerantServiceConfiguration::endpoint(m_baseURL, relativePath);
}

// For original the backend is asked for "auto" instead of a fixed size.
QString LumerantServiceClient::editSize(AspectRatioOption ratio)
{
    return ratio == AspectRatioOption::original ? QStringLiteral("auto") : AspectRatios::generationApiSize(ratio);
}

// Whitespace-only prompts are refused. size() counts UTF-16 code units, which are never fewer than
// graphemes, so a prompt within the limit in code units is within it in graphemes. Only longer
// text is counted by grapheme, and the count stops as soon as it passes the limit.
bool LumerantServiceClient::isPromptSendable(const QString &prompt)
{
    const QString trimmed = prompt.trimmed();
    if (trimmed.isEmpty())
        return false;
    if (trimmed.size() <= maximumPromptCharacters)
        return true;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    qsizetype characters = 0;
    while (finder.toNextBoundary() != -1) {
        if (++characters > maximumPromptCharacters)
            return false;
    }
    return true;
}

// The answer must come from the base URL's HTTPS origin. The media type is the first non-empty
// piece before any ';', lowercased and trimmed, so "Application/JSON; charset=utf-8" matches
// "application/json"; parameters are ignored.
bool LumerantServiceClient::validateResponseType(const HttpResponse &response, const QUrl &baseURL, QByteArrayView expected)
{
    if (!isSameHttpsOrigin(response.url, baseURL))
        return false;
    const std::optional<QByteArray> contentType = response.header("Content-Type");
    if (!contentType)
        return false;
    QByteArray first;
    for (const QByteArray &piece : contentType->toLower().split(';')) {
        if (!piece.isEmpty()) {
            first = piece.trimmed();
            break;
        }
    }
    return first == expected;
}

// Only a 429 can become rateLimited, and not when its message speaks of quota, billing, credit or
// a hard limit, because waiting does not cure those. The delay comes from Retry-After, then from
// the message, then 15 seconds; anything below 1 becomes 1, and it is capped at
// maximumRateLimitDelaySeconds. For example "Retry-After: 0.2" gives 1.
AppError LumerantServiceClient::apiError(int status, const QByteArray &body, const HttpHeaders &headers)
{
    const auto [code, message] = BackendErrorEnvelope::read(body);
    if (status != 429)
        return AppError::api(status, code, message);
    const QString lowered = message.toLower();
    for (const char *word : {"quota", "billing", "credit", "hard limit"}) {
        if (lowered.contains(QLatin1String(word)))
            return AppError::api(status, code, message);
    }
    double delay = retryAfterSeconds(headers).value_or(messageDelaySeconds(message));
    if (!(delay >= 1))
        delay = 1;
    return AppError::rateLimited(message, std::min(delay, maximumRateLimitDelaySeconds));
}

// Consent is checked before the prompt, and a missing check counts as no consent. An unsendable
// prompt is reported as invalidResponse.
std::optional<ServiceError> LumerantServiceClient::preflight(const QString &prompt) const
{
    if (!m_consent || !m_consent())
        return ServiceError(AppError::dataConsentRequired());
    if (!isPromptSendable(prompt))
        return ServiceError(AppError::invalidResponse());
    return std::nullopt;
}

QCoro::Task<Result<HttpResponse, ServiceError>> LumerantServiceClient::authorizedResponse(HttpRequest request, qint64 inputImageCount,
                                                                                          std::function<bool()> onRequestStarted,
                                                                                          CancelToken cancel) const
{
    return runAuthorized(*this, std::move(request), inputImageCount, std::move(onRequestStarted), std::move(cancel));
}

// The loop runs at most twice: a second pass happens only after a retryable authentication failure
// on the first, and it passes the rejected token so the session can supply a different one. Each
// pass gets its token first and then a coordinator permit, so time spent waiting for a permit does
// not hold a request in flight.
QCoro::Task<Result<HttpResponse, ServiceError>> LumerantServiceClient::runAuthorized(LumerantServiceClient client, HttpRequest request,
                                                                                     qint64 inputImageCount,
                                                                                     std::function<bool()> onRequestStarted,
                                                                                     CancelToken cancel)
{
    std::optional<QString> rejectedToken;
    for (bool firstAttempt = true;; firstAttempt = false) {
        if (!client.m_session)
            co_return ServiceError(AppError::signInRequired());
        auto context = co_await client.m_session->authorizationContext(rejectedToken, cancel);
        if (!context)
            co_return context.error();

        // Signed on a copy, so the second pass starts from the unsigned request instead of one
        // that already carries the old token.
        HttpRequest working = request;
        context.value().applyTo(working);

        if (!client.m_coordinator)
            co_return ServiceError::cancelled();
        const std::optional<QUuid> permit = co_await client.m_coordinator->acquire(inputImageCount, cancel);
        if (!permit)
            co_return ServiceError::cancelled();
        // Only the guarded pointer is used after the send, because the coordinator can go away
        // while the transport is awaited; each release and record is skipped if it has.
        QPointer<GenerationRequestCoordinator> gate = client.m_coordinator;
        // A caller can still refuse at the last moment through onRequestStarted; the permit goes
        // back before cancelling, so a refused start holds no slot.
        if (cancel.isCancelled() || (onRequestStarted && !onRequestStarted())) {
            if (gate)
                gate->release(*permit);
            co_return ServiceError::cancelled();
        }

        const HttpResult sent = co_await client.m_transport->send(working, cancel);
        if (gate)
            gate->release(*permit);
        if (!sent)
            co_return fromTransport(sent.error());

        const HttpResponse &response = sent.value();
        // Checked here for every caller, including requests that set no maximumBodyBytes of their
        // own; the size is judged before the content type.
        if (response.body.size() > ImageAnswer::maximumBodyBytes)
            co_return ServiceError(AppError::responseTooLarge());
        if (!validateResponseType(response, client.m_baseURL, "application/json"))
            co_return ServiceError(AppError::invalidResponse());
        if (response.status >= 200 && response.status <= 299) {
            if (gate)
                gate->recordSuccess();
            co_return response;
        }

        const AppError error = apiError(response.status, response.body, response.headers);
        // Rate limits are not retried here: the coordinator is told the delay and the error goes
        // back to the caller.
        if (error.kind() == AppError::Kind::rateLimited) {
            if (gate)
                gate->applyRateLimit(error.delaySeconds(), error.message());
            co_return ServiceError(error);
        }
        if (firstAttempt && isRetryableAuthenticationFailure(error.httpStatus(), error.serviceCode())) {
            rejectedToken = context.value().idToken;
            continue;
        }
        co_return ServiceError(error);
    }
}

QCoro::Task<Result<QByteArray, ServiceError>> LumerantServiceClient::generate(QString prompt, ImageRequestOptions options,
                                                                              CancelToken cancel) const
{
    return runGenerate(*this, std::move(prompt), std::move(options), std::move(cancel));
}

// References past maximumReferences are dropped and the primary image comes first, so the input
// count is one plus the kept references.
QCoro::Task<Result<QByteArray, ServiceError>> LumerantServiceClient::edit(QString image, QStringList references, QString prompt,
                                                                          bool primaryIsReference, ImageRequestOptions options,
                                                                          CancelToken cancel) const
{
    QStringList images{image};
    images.append(references.mid(0, maximumReferences));
    return runEdit(*this, std::move(images), std::move(prompt), primaryIsReference, std::move(options), std::move(cancel));
}

QCoro::Task<Result<QByteArray, ServiceError>> LumerantServiceClient::runGenerate(LumerantServiceClient client, QString prompt,
                                                                                 ImageRequestOptions options, CancelToken cancel)
{
    if (auto refused = client.preflight(prompt))
        co_return *refused;
    HttpRequest request;
    request.method = "POST";
    request.url = client.endpoint(QStringLiteral("v1/images/generations"));
    request.setHeader("Content-Type", "application/json");
    request.body = generationBody(prompt, options);
    auto image = co_await sendImageRequest(std::move(client), std::move(request), 1, std::move(options), std::move(cancel));
    co_return image;
}

QCoro::Task<Result<QByteArray, ServiceError>> LumerantServiceClient::runEdit(LumerantServiceClient client, QStringList images,
                                                                             QString prompt, bool primaryIsReference,
                                                                             ImageRequestOptions options, CancelToken cancel)
{
    if (auto refused = client.preflight(prompt))
        co_return *refused;
    // The primary image's part name tells the backend whether it is only a reference or the
    // product source.
    const QString primaryName = primaryIsReference ? QStringLiteral("reference_only_source") : QStringLiteral("primary_product_source");
    const QList<std::pair<QString, QString>> fields = editFields(prompt, options);
    // Captures copies because the lambda runs on a background pool after this frame may have moved
    // on.
    const auto writeBody = [fields, images, primaryName] { return MultipartBodyFile::write(fields, images, primaryName); };
    auto written = co_await runInBackground(writeBody, BackgroundPriority::UserInitiated);
    if (!written)
        co_return written.error();
    // Removed whatever happens from here on: success, failure or cancellation.
    const TemporaryFileRemover removeBody(written.value().path);

    HttpRequest request;
    request.method = "POST";
    request.url = client.endpoint(QStringLiteral("v1/images/edits"));
    // The boundary must be the one MultipartBodyFile wrote into the file, or the backend cannot
    // split the parts.
    request.setHeader("Content-Type", "multipart/form-data; boundary=" + written.value().boundary.toLatin1());
    request.bodyFilePath = written.value().path;
    auto image = co_await sendImageRequest(std::move(client), std::move(request), images.size(), std::move(options), std::move(cancel));
    co_return image;
}

QCoro::Task<Result<QByteArray, ServiceError>> LumerantServiceClient::sendImageRequest(LumerantServiceClient client, HttpRequest request,
                                                                                      qint64 inputImageCount,
                                                                                      ImageRequestOptions options, CancelToken cancel)
{
    request.idleTimeout = requestTimeout;
    // The answer's headers come when the image is made.
    request.headersTimeout = requestTimeout;
    // Caps the whole exchange, however steadily bytes keep arriving.
    request.totalTimeout = imageRequestTimeout;
    request.maximumBodyBytes = ImageAnswer::maximumBodyBytes;
    // Applied once before authorizedResponse, so a retry after a rejected token carries the same
    // X-Request-ID.
    LumerantImageRequestIdentity::make(options.imageJobID).apply(request);

    // Every failure is reduced to an AppError for the engine.
    auto answer = co_await client.authorizedResponse(std::move(request), inputImageCount, options.onRequestStarted, cancel);
    if (!answer)
        co_return asAppErrorOnly(answer.error());
    // The bytes as sent: the caller puts them on disk before any decode, which is where a paid
    // answer can take long.
    auto image = co_await ImageAnswer::imageBytesInBackground(std::move(answer.value().body));
    // An unreadable image follows a 2xx reply, so unlike the earlier failures it is returned
    // through answered().
    if (!image)
        co_return asAppErrorOnly(image.error()).answered();
    co_return std::move(image).value();
}

QCoro::Task<Result<bool, AppError>> LumerantServiceClient::serviceStatus(CancelToken cancel) const
{
    return runServiceStatus(*this, std::move(cancel));
}

// Needs no sign-in and no coordinator permit. Only a JSON true in service_enabled gives true; a
// missing or non-boolean field gives false, not an error, while a failed send, wrong content type,
// non-2xx status or unparsable body is an error.
QCoro::Task<Result<bool, AppError>> LumerantServiceClient::runServiceStatus(LumerantServiceClient client, CancelToken cancel)
{
    HttpRequest request;
    request.url = client.endpoint(QStringLiteral("health"));
    request.idleTimeout = std::chrono::seconds(20);
    request.totalTimeout = std::chrono::seconds(20);
    const HttpResult sent = co_await client.m_transport->send(std::move(request), cancel);
    if (!sent)
        co_return appErrorOfRefusedAnswer(sent.error());
    const HttpResponse &response = sent.value();
    if (!validateResponseType(response, client.m_baseURL, "application/json"))
        co_return AppError::invalidResponse();
    if (response.status < 200 || response.status > 299)
        co_return apiError(response.status, response.body, response.headers);
    auto parsed = parseJsonDocument(response.body);
    if (!parsed)
        co_return AppError::invalidResponse();
    const QJsonValue enabled = parsed.value().toObject().value(QStringLiteral("service_enabled"));
    co_return enabled.isBool() && enabled.toBool();
}

QCoro::Task<Result<QList<RemoteHistoryRecord>, AppError>> LumerantServiceClient::remoteHistory(CancelToken cancel) const
{
    return runRemoteHistory(*this, std::move(cancel));
}

// Goes through authorizedResponse with a count of 1 and no start callback, so it takes a
// coordinator permit like an image request.
QCoro::Task<Result<QList<RemoteHistoryRecord>, AppError>> LumerantServiceClient::runRemoteHistory(LumerantServiceClient client,
                                                                                                  CancelToken cancel)
{
    HttpRequest request;
    request.url = client.endpoint(QStringLiteral("v1/history"));
    request.idleTimeout = std::chrono::seconds(30);
    request.totalTimeout = std::chrono::seconds(30);
    auto answer = co_await client.authorizedResponse(std::move(request), 1, {}, cancel);
    if (!answer)
        co_return answer.error().asAppError();
    // A success whose body does not decode is an invalid answer, not a network failure.
    auto parsed = parseJsonDocument(answer.value().body);
    if (!parsed)
        co_return AppError::invalidResponse();
    const QJsonValue data = parsed.value().toObject().value(QStringLiteral("data"));
    const QJsonArray records = data.toArray();
    const bool allObjects = std::all_of(records.begin(), records.end(), [](const QJsonValue &record) { return record.isObject(); });
    // A missing data field fails here, because toArray() gives an empty array but isArray() is
    // false; a single non-object record fails the whole list.
    if (!data.isArray() || !allObjects)
        co_return AppError::invalidResponse();
    // Keys such as download_path are converted from snake_case before decoding into the records.
    auto decoded = decodeJsonValue<QList<RemoteHistoryRecord>>(convertKeysFromSnakeCase(records));
    if (!decoded)
        co_return AppError::invalidResponse();
    co_return std::move(decoded).value();
}

// The path must be exactly v1/history/<historyID>/results/<resultID>. The ID segments compare
// without regard to case, and empty segments are skipped, so "/v1/history/…" with a leading or
// doubled slash still matches.
bool LumerantServiceClient::isDownloadPathFor(const QString &downloadPath, const QUuid &historyID, const QUuid &resultID)
{
    const QStringList pieces = downloadPath.split(u'/', Qt::SkipEmptyParts);
    return pieces.size() == 5 && pieces.at(0) == QLatin1String("v1") && pieces.at(1) == QLatin1String("history")
        && pieces.at(2).toLower() == uuidText(historyID) && pieces.at(3) == QLatin1String("results")
        && pieces.at(4).toLower() == uuidText(resultID);
}

// Any of JPEG, PNG or WebP from the base URL's origin is accepted, whatever format was asked for.
bool LumerantServiceClient::validateImageDownloadResponse(const HttpResponse &response, const QUrl &baseURL)
{
    return validateResponseType(response, baseURL, "image/jpeg") || validateResponseType(response, baseURL, "image/png")
        || validateResponseType(response, baseURL, "image/webp");
}

QCoro::Task<Result<QByteArray, AppError>> LumerantServiceClient::downloadRemoteHistoryResult(RemoteHistoryResult result, QUuid historyID,
                                                                                           CancelToken cancel) const
{
    // A path that does not name this history and result is refused at once, without any request
    // being sent.
    if (!isDownloadPathFor(result.downloadPath, historyID, result.id)) {
        return []() -> QCoro::Task<Result<QByteArray, AppError>> { co_return AppError::invalidResponse(); }();
    }
    return runDownload(*this, result.downloadPath, std::move(cancel));
}

// Has its own copy of the token retry loop, without a coordinator permit and without the body size
// check of authorizedResponse. The leading slash is dropped so the path resolves against the base
// URL.
QCoro::Task<Result<QByteArray, AppError>> LumerantServiceClient::runDownload(LumerantServiceClient client, QString downloadPath,
                                                                             CancelToken cancel)
{
    HttpRequest request;
    request.url = client.endpoint(downloadPath.startsWith(u'/') ? downloadPath.mid(1) : downloadPath);
    request.idleTimeout = std::chrono::seconds(60);
    request.totalTimeout = std::chrono::seconds(60);
    std::optional<QString> rejectedToken;
    for (bool firstAttempt = true;; firstAttempt = false) {
        if (!client.m_session)
            co_return AppError::signInRequired();
        auto context = co_await client.m_session->authorizationContext(rejectedToken, cancel);
        if (!context)
            co_return context.error().asAppError();
        HttpRequest working = request;
        context.value().applyTo(working);

        const HttpResult sent = co_await client.m_transport->send(std::move(working), cancel);
        if (!sent)
            co_return appErrorOfRefusedAnswer(sent.error());
        const HttpResponse &response = sent.value();
        // The content type is checked only on success; error answers go to apiError whatever their
        // type.
        if (response.status >= 200 && response.status <= 299) {
            if (!validateImageDownloadResponse(response, client.m_baseURL))
                co_return AppError::invalidResponse();
            co_return QByteArray(response.body);
        }
        const AppError error = apiError(response.status, response.body, response.headers);
        // As in runAuthorized, only the first attempt may be retried, and only for a retryable
        // authentication failure.
        if (!firstAttempt || !isRetryableAuthenticationFailure(error.httpStatus(), error.serviceCode()))
            co_return error;
        rejectedToken = context.value().idToken;
    }
}

} // namespace lumerant
