#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

#include <QByteArray>
#include <QIODevice>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include "base/CancelToken.h"
#include "base/Result.h"

namespace lumerant {

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

// The first value of a header, names compared case-insensitively.
std::optional<QByteArray> headerValue(const HttpHeaders &headers, QByteArrayView name);
// Sets a header, replacing every value already present under the name (in any case).
void setHeader(HttpHeaders &headers, const QByteArray &name, const QByteArray &value);
// Whether `url` is https on the same host (in any case) and port as `origin`: the one test that
// redirects and the final URLs of answers pass, so that no token or answer crosses to another
// server, another port of the same host included.
bool isSameHttpsOrigin(const QUrl &url, const QUrl &origin);

struct HttpRequest
{
    static constexpr qint64 defaultMaximumBodyBytes = 40'000'000;
    // The answer's header lines together; far beyond what any server of this application sends.
    static constexpr qint64 maximumHeaderBytes = 64 * 1024;

    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
    // When set, the body is streamed from this file instead of `body`.
    QString bodyFilePath;
    // The answer's body is refused (and the transfer aborted) one byte past this.
    qint64 maximumBodyBytes = defaultMaximumBodyBytes;
    // When set, the answer's body is written to this open device as it arrives instead of being
    // kept in HttpResponse::body (the cap still applies); a failed write ends the exchange as a
    // transport error.
    std::shared_ptr<QIODevice> bodySink;
    // No byte sent or received for this long ends the exchange, as does the total time.
    std::chrono::milliseconds idleTimeout = std::chrono::seconds(180);
    std::chrono::milliseconds totalTimeout = std::chrono::seconds(240);
    // The answer's headers must be complete this long after the request was last sent on. Qt
    // reports nothing while header lines arrive, so an endless stream of them is bounded only
    // by this time; requests whose answer waits on work of the server raise it to that work's limit.
    std::chrono::milliseconds headersTimeout = std::chrono::seconds(10);

    void setHeader(const QByteArray &name, const QByteArray &value) { lumerant::setHeader(headers, name, value); }
};

struct HttpResponse
{
    int status = 0;
    // The final URL, after the redirects that were followed.
    QUrl url;
    HttpHeaders headers;
    QByteArray body;

    std::optional<QByteArray> header(QByteArrayView name) const { return headerValue(headers, name); }
};

struct HttpError
{
    enum class Kind {
        invalidRequest, // refused before anything was sent (not https, a header with a line break)
        cancelled,
        timedOut,
        bodyTooLarge, // the answer's body or its headers exceed their caps
        redirectRefused, // a redirect off the request's scheme, host and port, or of a request other than GET
        transport, // connection, TLS or protocol failure
    };

    Kind kind = Kind::transport;
    QString message;

    QString description() const;
};

using HttpResult = Result<HttpResponse, HttpError>;

// One HTTP exchange at a time per call; any number of calls may run at once. Implementations
// answer on a later turn of the event loop, never inside send().
class HttpTransport
{
public:
    virtual ~HttpTransport() = default;

    // Never fails by throwing: every failure is an HttpError. A cancelled token aborts the
    // exchange and gives Kind::cancelled.
    virtual QCoro::Task<HttpResult> send(HttpRequest request, CancelToken cancel = {}) = 0;

protected:
    HttpTransport() = default;
    // Checks that apply to every transport: an https URL with a host, header names and values
    // without line breaks or NUL, and a method that is a plain token.
    static std::optional<HttpError> refusal(const HttpRequest &request);
};

} // namespace lumerant
