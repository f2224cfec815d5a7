/*
 * Serves HTTP requests from an in-memory handler. Each request is first offered to refusal, then
 * recorded with any upload file read into its body, then answered on a later event-loop turn.
 * After that turn the answer is checked, in order, for cancellation, a missing answer, the body
 * size limit and a body sink.
 */
#include "support/service/InMemoryHttpTransport.h"

#include <QCoroTimer>
#include <QFile>

namespace lumerant::test {

QCoro::Task<HttpResult> InMemoryHttpTransport::send(HttpRequest request, CancelToken cancel)
{
    if (auto refused = refusal(request))
        co_return *refused;
    if (!request.bodyFilePath.isEmpty()) {
        QFile file(request.bodyFilePath);
        if (!file.open(QIODevice::ReadOnly))
            co_return HttpError{HttpError::Kind::transport, file.errorString()};
        request.body = file.readAll();
    }
    m_requests.append(request);
    // The handler runs before the pause, so it sees requests in the order they were sent.
    std::optional<HttpResult> answer = m_handler ? m_handler(request) : std::nullopt;
    // Answer on a later turn, as a real server would; `this` is not used after this point.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (cancel.isCancelled())
        co_return HttpError{HttpError::Kind::cancelled, {}};
    if (!answer)
        co_return HttpError{HttpError::Kind::transport, QStringLiteral("no answer registered for %1").arg(request.url.toString())};
    // Only successful answers are measured, and a body exactly at the limit passes.
    if (answer->ok() && answer->value().body.size() > request.maximumBodyBytes)
        co_return HttpError{HttpError::Kind::bodyTooLarge, {}};
    if (answer->ok() && request.bodySink) {
        request.bodySink->write(answer->value().body);
        // The sink takes the body, so the returned response carries none.
        answer->value().body.clear();
    }
    co_return std::move(*answer);
}

HttpResponse InMemoryHttpTransport::jsonResponse(const QUrl &url, int status, const QByteArray &body)
{
    HttpResponse response;
    response.status = status;
    response.url = url;
    response.headers = {{"Content-Type", "application/json"}};
    response.body = body;
    return response;
}

} // namespace lumerant::test
