#pragma once

#include <functional>

#include <QList>

#include "service/HttpTransport.h"

namespace lumerant::test {

// An HTTP transport for unit tests: answers come from a handler, on a later turn of the event
// loop, and every request is recorded (an upload file's bytes are read into the recorded body).
// Without a handler, or when the handler gives nothing, the request fails as a transport error
// naming the URL, so a missing registration shows. A request's body sink gets the answer's body.
class InMemoryHttpTransport final : public HttpTransport
{
public:
    using Handler = std::function<std::optional<HttpResult>(const HttpRequest &)>;

    InMemoryHttpTransport() = default;
    explicit InMemoryHttpTransport(Handler handler) : m_handler(std::move(handler)) {}

    void setHandler(Handler handler) { m_handler = std::move(handler); }

    QCoro::Task<HttpResult> send(HttpRequest request, CancelToken cancel = {}) override;

    const QList<HttpRequest> &requests() const { return m_requests; }

    // A JSON answer from `url`'s host.
    static HttpResponse jsonResponse(const QUrl &url, int status, const QByteArray &body);

private:
    Handler m_handler;
    QList<HttpRequest> m_requests;
};

} // namespace lumerant::test
