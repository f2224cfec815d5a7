#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QMutex>
#include <QStringList>

#include "base/CoroutineSupport.h"
#include "service/HttpTransport.h"
#include "support/AwaitResult.h"
#include "support/LogCapture.h"
#include "support/QStringPrinting.h"

namespace lumerant::test {

// The interface text of a key in the current language.
QString localizedText(const char *key);

// Starts a task and returns where its value will be, so that a test can start several at once and
// wait for them on the event loop.
template <typename T>
std::shared_ptr<std::optional<T>> started(QCoro::Task<T> task)
{
    auto out = std::make_shared<std::optional<T>>();
    [](QCoro::Task<T> inner, std::shared_ptr<std::optional<T>> target) -> QCoro::Task<> {
        auto value = co_await std::move(inner);
        target->emplace(std::move(value));
    }(std::move(task), out);
    return out;
}

// A transport at the client's own seam: records each request as built and answers from a script
// on a later event-loop turn. An unscripted request fails the test through `unexpected`.
class ScriptedTransport final : public HttpTransport
{
public:
    using Answer = std::function<HttpResult(const HttpRequest &)>;

    QCoro::Task<HttpResult> send(HttpRequest request, CancelToken cancel = {}) override
    {
        requests.append(request);
        co_await nextTurn();
        if (cancel.isCancelled())
            co_return HttpError{HttpError::Kind::cancelled, {}};
        if (!answer) {
            ++unexpected;
            co_return HttpError{HttpError::Kind::transport, {}};
        }
        co_return answer(request);
    }

    static HttpResult json(const HttpRequest &request, const QByteArray &body, int status = 200)
    {
        HttpResponse response;
        response.status = status;
        response.url = request.url;
        response.body = body;
        return response;
    }

    QList<HttpRequest> requests;
    Answer answer;
    int unexpected = 0;

private:
    struct NextTurn
    {
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { detail::resumeOnNextTurn(handle); }
        void await_resume() const noexcept {}
    };
    static NextTurn nextTurn() { return {}; }
};

} // namespace lumerant::test
