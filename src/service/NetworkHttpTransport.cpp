#include "service/NetworkHttpTransport.h"

#include <memory>

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace lumerant {

namespace {

constexpr int maximumRedirects = 10;

// Keeps no cookie and offers none.
class NoCookieJar final : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

// Qt reports HTTP error statuses as reply errors too; those replies are answers to hand on.
// Connection, TLS, proxy and protocol failures (a body cut short among them) are not.
bool isHttpStatusError(QNetworkReply::NetworkError error)
{
    const int code = error;
    return error == QNetworkReply::NoError || (code >= QNetworkReply::ContentAccessDenied && code <= QNetworkReply::UnknownContentError)
        || error == QNetworkReply::ProtocolInvalidOperationError
        || (code >= QNetworkReply::InternalServerError && code <= QNetworkReply::UnknownServerError);
}

bool sameHttpsHost(const QUrl &target, const QUrl &origin)
{
    return target.scheme() == QLatin1String("https") && !target.host().isEmpty()
        && target.host().compare(origin.host(), Qt::CaseInsensitive) == 0;
}

// One exchange: collects the body within its cap, watches redirects, time limits and the cancel
// token, and resumes the waiting coroutine once, on a later event-loop turn.
class Exchange final : public QObject
{
public:
    Exchange(QNetworkReply *reply, const HttpRequest &request, Clock &clock, const CancelToken &cancel)
        : m_reply(reply)
        , m_origin(request.url)
        , m_maximumBodyBytes(request.maximumBodyBytes)
        , m_sink(request.bodySink)
        , m_idleTimeout(request.idleTimeout)
        , m_clock(clock)
        , m_lastActivity(clock.monotonicNow())
    {
        connect(reply, &QNetworkReply::metaDataChanged, this, &Exchange::onMetaData);
        connect(reply, &QNetworkReply::readyRead, this, &Exchange::onReadyRead);
        connect(reply, &QNetworkReply::uploadProgress, this, [this] { touch(); });
        connect(reply, &QNetworkReply::redirected, this, &Exchange::onRedirected);
        connect(reply, &QNetworkReply::finished, this, &Exchange::onFinished);
        m_cancelRegistration = cancel.onCancelled([this] { fail({HttpError::Kind::cancelled, {}}); });
        const QPointer<Exchange> self(this);
        watchIdle(self, &clock, m_timers);
        watchTotal(self, &clock, clock.monotonicNow() + request.totalTimeout, m_timers);
    }

    ~Exchange() override
    {
        m_cancelRegistration.reset();
        m_timers.cancel();
        if (m_reply) {
            m_reply->disconnect(this);
            if (!m_reply->isFinished())
                m_reply->abort();
            m_reply->deleteLater();
        }
    }

    // Awaits the result; the exchange must outlive the wait.
    struct Wait
    {
        Exchange &exchange;
        bool await_ready() const noexcept { return exchange.m_result.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) { exchange.m_handle = handle; }
        HttpResult await_resume() { return std::move(*exchange.m_result); }
    };
    Wait result() { return Wait{*this}; }

private:
    void touch() { m_lastActivity = m_clock.monotonicNow(); }

    void onMetaData()
    {
        bool known = false;
        const qint64 announced = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && announced > m_maximumBodyBytes)
            fail({HttpError::Kind::bodyTooLarge, {}});
    }

    void onReadyRead()
    {
        touch();
        if (m_result)
            return;
        const QByteArray chunk = m_reply->read(m_maximumBodyBytes + 1 - m_received);
        m_received += chunk.size();
        if (m_received > m_maximumBodyBytes)
            fail({HttpError::Kind::bodyTooLarge, {}});
        else if (!m_sink)
            m_body.append(chunk);
        else if (m_sink->write(chunk) != chunk.size())
            fail({HttpError::Kind::transport, m_sink->errorString()});
    }

    void onRedirected(const QUrl &target)
    {
        touch();
        if (sameHttpsHost(target, m_origin))
            Q_EMIT m_reply->redirectAllowed();
        else
            fail({HttpError::Kind::redirectRefused, {}});
    }

    void onFinished()
    {
        if (m_result)
            return;
        onReadyRead();
        if (m_result)
            return;
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QNetworkReply::NetworkError error = m_reply->error();
        // HTTP error statuses are answers, not transport failures; an answer cut short is not.
        const bool transportFailed = !status.isValid() || !isHttpStatusError(error);
        if (transportFailed) {
            complete(HttpError{HttpError::Kind::transport, m_reply->errorString()});
            return;
        }
        HttpResponse response;
        response.status = status.toInt();
        response.url = m_reply->url();
        for (const auto &[name, value] : m_reply->rawHeaderPairs())
            response.headers.append({name, value});
        response.body = std::move(m_body);
        complete(std::move(response));
    }

    void fail(HttpError error)
    {
        if (m_result)
            return;
        complete(std::move(error));
        if (m_reply) {
            m_reply->disconnect(this);
            m_reply->abort();
        }
    }

    void complete(HttpResult result)
    {
        m_result.emplace(std::move(result));
        m_cancelRegistration.reset();
        m_timers.cancel();
        if (m_handle)
            detail::resumeOnNextTurn(std::exchange(m_handle, {}));
    }

    // Both watchers keep each co_await in a statement of its own (GCC 12 mishandles temporaries of
    // a co_await inside a larger expression).
    static QCoro::Task<> watchIdle(QPointer<Exchange> self, Clock *clock, CancelToken token)
    {
        while (self) {
            const Clock::TimePoint deadline = self->m_lastActivity + self->m_idleTimeout;
            const bool elapsed = co_await clock->sleepUntil(deadline, token);
            if (!elapsed || !self)
                co_return;
            if (self->m_lastActivity + self->m_idleTimeout <= clock->monotonicNow()) {
                self->fail({HttpError::Kind::timedOut, {}});
                co_return;
            }
        }
    }

    static QCoro::Task<> watchTotal(QPointer<Exchange> self, Clock *clock, Clock::TimePoint deadline, CancelToken token)
    {
        const bool elapsed = co_await clock->sleepUntil(deadline, token);
        if (elapsed && self)
            self->fail({HttpError::Kind::timedOut, {}});
    }

    QPointer<QNetworkReply> m_reply;
    QUrl m_origin;
    qint64 m_maximumBodyBytes;
    std::shared_ptr<QIODevice> m_sink;
    qint64 m_received = 0;
    std::chrono::milliseconds m_idleTimeout;
    Clock &m_clock;
    Clock::TimePoint m_lastActivity;
    CancelToken m_timers = CancelToken::create();
    CancelToken::Registration m_cancelRegistration;
    QByteArray m_body;
    std::optional<HttpResult> m_result;
    std::coroutine_handle<> m_handle;
};

} // namespace

NetworkHttpTransport::NetworkHttpTransport(Clock &clock, std::optional<QSslConfiguration> tls)
    : m_clock(clock)
    , m_tls(std::move(tls))
    , m_manager(new QNetworkAccessManager)
{
    m_manager->setCookieJar(new NoCookieJar(m_manager));
    m_manager->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    m_manager->setAutoDeleteReplies(false);
}

NetworkHttpTransport::~NetworkHttpTransport()
{
    // Replies still owned by a finishing exchange are deleted with it (deleteLater); the manager
    // may go once the event loop has run them down.
    m_manager->deleteLater();
}

void NetworkHttpTransport::clearConnectionCache()
{
    m_manager->clearConnectionCache();
}

QCoro::Task<HttpResult> NetworkHttpTransport::send(HttpRequest request, CancelToken cancel)
{
    if (auto refused = refusal(request))
        co_return *refused;
    if (cancel.isCancelled())
        co_return HttpError{HttpError::Kind::cancelled, {}};

    QNetworkRequest networkRequest(request.url);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    networkRequest.setMaximumRedirectsAllowed(maximumRedirects);
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    networkRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    networkRequest.setTransferTimeout(0);
    if (m_tls)
        networkRequest.setSslConfiguration(*m_tls);
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);

    std::unique_ptr<QFile> upload;
    if (!request.bodyFilePath.isEmpty()) {
        upload = std::make_unique<QFile>(request.bodyFilePath);
        if (!upload->open(QIODevice::ReadOnly))
            co_return HttpError{HttpError::Kind::transport, upload->errorString()};
        networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, upload->size());
    }

    QNetworkReply *reply = upload ? m_manager->sendCustomRequest(networkRequest, request.method, upload.get())
                                  : m_manager->sendCustomRequest(networkRequest, request.method, request.body);
    // The exchange owns the reply from here on; it lives in this frame until the result is taken,
    // and the upload file outlives it (declared before).
    auto exchange = std::make_unique<Exchange>(reply, request, m_clock, cancel);
    HttpResult result = co_await exchange->result();
    exchange.reset();
    co_return result;
}

} // namespace lumerant
