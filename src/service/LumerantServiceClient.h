#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include "base/CancelToken.h"
#include "base/Result.h"
#include "model/AppError.h"
#include "model/GenerationOptions.h"
#include "model/RemoteHistoryRecord.h"
#include "service/GenerationRequestCoordinator.h"
#include "service/HttpTransport.h"
#include "service/ServiceError.h"

namespace lumerant {

class LumerantServiceSession;
class Preferences;

// The identity of one generation or edit request: a new random request ID and, when it works for
// a job, the job's ID; both sent as lower-case UUID text.
struct LumerantImageRequestIdentity
{
    QUuid requestID;
    std::optional<QUuid> imageJobID;

    static LumerantImageRequestIdentity make(std::optional<QUuid> imageJobID);
    // Sets "X-Request-ID" and, with a job, "X-Image-Job-ID", replacing earlier values.
    void apply(HttpRequest &request) const;

    bool operator==(const LumerantImageRequestIdentity &) const = default;
};

// The options every image request shares.
struct ImageRequestOptions
{
    AspectRatioOption ratio = AspectRatioOption::square;
    ImageOutputQuality quality = ImageOutputQuality::medium;
    ImageOutputFormat outputFormat = ImageOutputFormat::jpeg;
    ImageProvider provider = ImageProvider::openAI;
    // The model's server value; none (or blank) sends none.
    std::optional<QString> model;
    std::optional<QUuid> imageJobID;
    // Run on the GUI thread when the request has passed the admission gate and is about to go on
    // the wire (again for the retry after a rejected ID token). False holds it back: nothing is
    // sent, the permit goes back at once and the call ends as a cancellation.
    std::function<bool()> onRequestStarted;
};

// The application's client of its backend: a cheap value (transport, base URL and the shared
// session, admission gate and consent check); copies share the transport. Every authorised
// request takes its headers from the session, waits for a permit of the gate, is sent, gives the
// permit back at once, and its answer is checked: https, the base URL's host, JSON, at most
// 40,000,000 bytes. A 401 for an expired or invalid ID token is retried once with fresh tokens;
// a rate-limited answer slows the gate down.
//
// Calls run on the GUI thread and may outlive the client (they hold their own copy).
class LumerantServiceClient
{
public:
    using ConsentCheck = std::function<bool()>;

    static constexpr qsizetype maximumPromptCharacters = 12'000;
    static constexpr int maximumReferences = 4;
    // The longest rate-limit delay taken from an answer, so that no reply can park the gate.
    static constexpr double maximumRateLimitDelaySeconds = GenerationRequestCoordinator::maximumRateLimitWaitSeconds;
    // The longest an image request lasts, from its send to the last byte of its answer.
    static constexpr std::chrono::seconds imageRequestTimeout{240};

    LumerantServiceClient(QUrl baseURL, std::shared_ptr<HttpTransport> transport, LumerantServiceSession *session,
                          GenerationRequestCoordinator *coordinator, ConsentCheck consent);

    // The AI-data consent as the engine records it in `preferences` (which must outlive the
    // check): version 5 with a date.
    static ConsentCheck consentCheck(const Preferences &preferences);

    const QUrl &baseURL() const { return m_baseURL; }
    // The base URL with path segments appended ("v1/images/edits").
    QUrl endpoint(const QString &relativePath) const;

    // An image from a prompt alone. The answers of both are the image's bytes as the backend sent
    // them (ImageAnswer::imageBytes()), before any decode: ImageAnswer::convertedImage() makes the
    // final file of them.
    QCoro::Task<Result<QByteArray, ServiceError>> generate(QString prompt, ImageRequestOptions options, CancelToken cancel = {}) const;
    // An image from `image` and up to four of `references` with the prompt. `primaryIsReference`
    // names the first image a reference rather than a product source on the wire.
    QCoro::Task<Result<QByteArray, ServiceError>> edit(QString image, QStringList references, QString prompt, bool primaryIsReference,
                                                       ImageRequestOptions options, CancelToken cancel = {}) const;

    // The authorised-request procedure, for the client's other requests (history listing):
    // a 2xx answer, or the error (cancellation passes as ServiceError::cancelled).
    QCoro::Task<Result<HttpResponse, ServiceError>> authorizedResponse(HttpRequest request, qint64 inputImageCount,
                                                                       std::function<bool()> onRequestStarted,
                                                                       CancelToken cancel = {}) const;

    // Whether the backend reports generation as switched on. No sign-in, no admission gate.
    QCoro::Task<Result<bool, AppError>> serviceStatus(CancelToken cancel = {}) const;
    // The signed-in user's server-side history, in the order the backend sends it; an authorised
    // request through the admission gate.
    QCoro::Task<Result<QList<RemoteHistoryRecord>, AppError>> remoteHistory(CancelToken cancel = {}) const;
    // The bytes of one stored result of the history record `historyID`, unchanged. The result's
    // download path must name exactly that record and result, or nothing is sent. Authorised, not
    // gated; one retry with fresh tokens after the backend rejects the ID token.
    QCoro::Task<Result<QByteArray, AppError>> downloadRemoteHistoryResult(RemoteHistoryResult result, QUuid historyID,
                                                                          CancelToken cancel = {}) const;

    // The backend's error answer as an AppError (rate limits included, their delay bounded).
    static AppError apiError(int status, const QByteArray &body, const HttpHeaders &headers);
    // The answer comes from https on `baseURL`'s host with the media type `expected`.
    static bool validateResponseType(const HttpResponse &response, const QUrl &baseURL, QByteArrayView expected);
    // As validateResponseType, with the media type one of JPEG, PNG and WebP.
    static bool validateImageDownloadResponse(const HttpResponse &response, const QUrl &baseURL);
    // "/v1/history/<historyID>/results/<resultID>" (identifiers in any case, empty pieces ignored).
    static bool isDownloadPathFor(const QString &downloadPath, const QUuid &historyID, const QUuid &resultID);
    // 1 to 12,000 user-visible characters after trimming.
    static bool isPromptSendable(const QString &prompt);
    // The "size" of an edit request: "auto" for `original`, else the generation size.
    static QString editSize(AspectRatioOption ratio);

private:
    static QCoro::Task<Result<QByteArray, ServiceError>> runGenerate(LumerantServiceClient client, QString prompt,
                                                                     ImageRequestOptions options, CancelToken cancel);
    static QCoro::Task<Result<QByteArray, ServiceError>> runEdit(LumerantServiceClient client, QStringList images, QString prompt,
                                                                 bool primaryIsReference, ImageRequestOptions options,
                                                                 CancelToken cancel);
    static QCoro::Task<Result<HttpResponse, ServiceError>> runAuthorized(LumerantServiceClient client, HttpRequest request,
                                                                         qint64 inputImageCount,
                                                                         std::function<bool()> onRequestStarted, CancelToken cancel);
    // Sends an image request and takes the image's bytes out of its answer; AppErrors only.
    static QCoro::Task<Result<QByteArray, ServiceError>> sendImageRequest(LumerantServiceClient client, HttpRequest request,
                                                                          qint64 inputImageCount, ImageRequestOptions options,
                                                                          CancelToken cancel);
    static QCoro::Task<Result<bool, AppError>> runServiceStatus(LumerantServiceClient client, CancelToken cancel);
    static QCoro::Task<Result<QList<RemoteHistoryRecord>, AppError>> runRemoteHistory(LumerantServiceClient client, CancelToken cancel);
    static QCoro::Task<Result<QByteArray, AppError>> runDownload(LumerantServiceClient client, QString downloadPath,
                                                                 CancelToken cancel);
    std::optional<ServiceError> preflight(const QString &prompt) const;

    QUrl m_baseURL;
    std::shared_ptr<HttpTransport> m_transport;
    QPointer<LumerantServiceSession> m_session;
    QPointer<GenerationRequestCoordinator> m_coordinator;
    ConsentCheck m_consent;
};

} // namespace lumerant
