#include "service/NetworkHttpTransport.h"

#include <memory>

#include <QBuffer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include "service/TestEndpoints.h"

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

// Hands a request body to Qt once. Qt's HTTP stack sends a request again on its own when the
// connection closes before the answer, rewinding the body to do so; the backend may act on (and
// charge for) every copy of a generation request. Refusing the rewind once reading has begun
// turns that into one failed exchange, and the caller decides about a retry.
class OneShotBody final : public QIODevice
{
public:
    explicit OneShotBody(std::unique_ptr<QIODevice> source) : m_source(std::move(source)) { open(QIODevice::ReadOnly); }

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_source->size(); }

    bool seek(qint64 position) override
    {
        if (m_started && position != pos())
            return false;
        return m_source->seek(position) && QIODevice::seek(position);
    }

protected:
    qint64 readData(char *data, qint64 maximum) override
    {
        m_started = true;
        return m_source->read(data, maximum);
    }

    qint64 writeData(const char *, qint64) override { return -1; }

private:
    std::unique_ptr<QIODevice> m_source;
    bool m_started = false;
};

qint64 headerBytes(const QList<QNetworkReply::RawHeaderPair> &headers)
{
    qint64 total = 0;
    for (const auto &[name, value] : headers)
        total += name.size() + value.size() + 4; // ": " and the line end
    return total;
}

// One exchange: collects the body within its cap, watches redirects, time limits and the cancel
// token, and resumes the waiting coroutine once, on a later event-loop turn.
class Exchange final : public QObject
{
public:
    Exchange(QNetworkReply *reply, const HttpRequest &request, Clock &clock, const CancelToken &cancel,
             std::function<void()> sentNotice)
        : m_reply(reply)
        , m_origin(request.url)
        , m_followsRedirects(request.method == "GET")
        , m_maximumBodyBytes(request.maximumBodyBytes)
        , m_sink(request.bodySink)
        , m_idleTimeout(request.idleTimeout)
        , m_headersTimeout(request.headersTimeout)
        , m_clock(clock)
        , m_sentNotice(std::move(sentNotice))
        , m_lastActivity(clock.monotonicNow())
        , m_lastSent(m_lastActivity)
        , m_totalDeadline(m_lastActivity + request.totalTimeout)
    {
        connect(reply, &QNetworkReply::metaDataChanged, this, &Exchange::onMetaData);
        connect(reply, &QNetworkReply::readyRead, this, &Exchange::onReadyRead);
        connect(reply, &QNetworkReply::uploadProgress, this, [this] { sent(); });
        connect(reply, &QNetworkReply::requestSent, this, [this] { sent(); });
        connect(reply, &QNetworkReply::redirected, this, &Exchange::onRedirected);
        connect(reply, &QNetworkReply::finished, this, &Exchange::onFinished);
        m_cancelRegistration = cancel.onCancelled([this] { fail({HttpError::Kind::cancelled, {}}); });
        const QPointer<Exchange> self(this);
        watch(self, &clock, &Exchange::idleDeadline, m_timers);
        watch(self, &clock, &Exchange::headersDeadline, m_timers);
        watch(self, &clock, &Exchange::totalDeadline, m_timers);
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
    void sent()
    {
        touch();
        m_lastSent = m_lastActivity;
        if (m_sentNotice)
            m_sentNotice();
    }

    std::optional<Clock::TimePoint> idleDeadline() const { return m_lastActivity + m_idleTimeout; }
    std::optional<Clock::TimePoint> totalDeadline() const { return m_totalDeadline; }
    std::optional<Clock::TimePoint> headersDeadline() const
    {
        if (m_headersArrived)
            return std::nullopt;
        return m_lastSent + m_headersTimeout;
    }

    void onMetaData()
    {
        m_headersArrived = true;
        if (headerBytes(m_reply->rawHeaderPairs()) > HttpRequest::maximumHeaderBytes) {
            fail({HttpError::Kind::bodyTooLarge, {}});
            return;
        }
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

    // The redirected request starts its own wait for headers.
    void onRedirected(const QUrl &target)
    {
        sent();
        if (m_followsRedirects && isSameHttpsOrigin(target, m_origin)) {
            m_headersArrived = false;
            Q_EMIT m_reply->redirectAllowed();
        } else {
            fail({HttpError::Kind::redirectRefused, {}});
        }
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
        // HTTP error statuses are answers, not transport failures; an answer cut short is not, nor
        // a success whose body failed to arrive whole (a decompression failure among them).
        const bool success = status.toInt() >= 200 && status.toInt() <= 299;
        const bool transportFailed
            = !status.isValid() || !isHttpStatusError(error) || (success && error != QNetworkReply::NoError);
        // Qt's guard against compression bombs, set at the cap, refuses what grows past it, and
        // reports that as a content error, as if it were an answer's status.
        if (success && error == QNetworkReply::UnknownContentError && m_reply->hasRawHeader("Content-Encoding")) {
            complete(HttpError{HttpError::Kind::bodyTooLarge, {}});
            return;
        }
        if (transportFailed) {
            complete(HttpError{HttpError::Kind::transport, m_reply->errorString()});
            return;
        }
        if (const std::optional<HttpError> unfollowed = unfollowedRedirect(status.toInt())) {
            complete(*unfollowed);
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

    // Only GETs follow redirects: Qt would send another method's redirect on as a GET (dropping
    // the body, so a DELETE could read a page's 200 as done) or send the body again. Such a
    // redirect reaches this point as an answer; it is none.
    std::optional<HttpError> unfollowedRedirect(int status) const
    {
        const QUrl location = m_reply->header(QNetworkRequest::LocationHeader).toUrl();
        if (status < 300 || status > 399 || !location.isValid() || location.isEmpty())
            return std::nullopt;
        return HttpError{HttpError::Kind::redirectRefused, {}};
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

    using Deadline = std::optional<Clock::TimePoint> (Exchange::*)() const;

    // Ends the exchange when a deadline that may move on (or go away) has passed. Each co_await
    // stays in a statement of its own (GCC 12 mishandles temporaries of a co_await inside a
    // larger expression).
    static QCoro::Task<> watch(QPointer<Exchange> self, Clock *clock, Deadline deadline, CancelToken token)
    {
        while (self) {
            const std::optional<Clock::TimePoint> due = (self.data()->*deadline)();
            if (!due)
                co_return;
            const bool elapsed = co_await clock->sleepUntil(*due, token);
            if (!elapsed || !self)
                co_return;
            const std::optional<Clock::TimePoint> stillDue = (self.data()->*deadline)();
            if (stillDue && *stillDue <= clock->monotonicNow()) {
                self->fail({HttpError::Kind::timedOut, {}});
                co_return;
            }
        }
    }

    QPointer<QNetworkReply> m_reply;
    QUrl m_origin;
    bool m_followsRedirects;
    qint64 m_maximumBodyBytes;
    std::shared_ptr<QIODevice> m_sink;
    qint64 m_received = 0;
    std::chrono::milliseconds m_idleTimeout;
    std::chrono::milliseconds m_headersTimeout;
    Clock &m_clock;
    std::function<void()> m_sentNotice;
    Clock::TimePoint m_lastActivity;
    Clock::TimePoint m_lastSent;
    Clock::TimePoint m_totalDeadline;
    bool m_headersArrived = false;
    CancelToken m_timers = CancelToken::create();
    CancelToken::Registration m_cancelRegistration;
    QByteArray m_body;
    std::optional<HttpResult> m_result;
    std::coroutine_handle<> m_handle;
};

} // namespace

NetworkHttpTransport::NetworkHttpTransport(Clock &clock, std::optional<QSslConfiguration> tls)
    : m_clock(clock)
    , m_tls(tls ? std::move(tls) : TestEndpoints::tlsConfiguration())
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

void NetworkHttpTransport::setSentNotice(std::function<void()> notice)
{
    m_sentNotice = std::move(notice);
}

QCoro::Task<HttpResult> NetworkHttpTransport::send(HttpRequest request, CancelToken cancel)
{
    if (auto refused = refusal(request))
        co_return *refused;
    if (cancel.isCancelled())
        co_return HttpError{HttpError::Kind::cancelled, {}};

    QNetworkRequest networkRequest(request.url);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, request.method == "GET"
                                                                              ? QNetworkRequest::UserVerifiedRedirectPolicy
                                                                              : QNetworkRequest::ManualRedirectPolicy);
    networkRequest.setMaximumRedirectsAllowed(maximumRedirects);
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    networkRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    networkRequest.setTransferTimeout(0);
    // Qt's guard against compression bombs refuses a body that grows more than 40-fold past its
    // threshold (10 MB by default), so a highly compressible JSON answer within the cap came out
    // cut short. The cap bounds the decompressed bytes; the guard keeps watch only past it.
    networkRequest.setDecompressedSafetyCheckThreshold(request.maximumBodyBytes);
    if (m_tls)
        networkRequest.setSslConfiguration(*m_tls);
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);

    std::unique_ptr<QIODevice> source;
    if (!request.bodyFilePath.isEmpty()) {
        auto file = std::make_unique<QFile>(request.bodyFilePath);
        if (!file->open(QIODevice::ReadOnly))
            co_return HttpError{HttpError::Kind::transport, file->errorString()};
        source = std::move(file);
    } else if (!request.body.isEmpty()) {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(request.body);
        buffer->open(QIODevice::ReadOnly);
        source = std::move(buffer);
    }
    std::unique_ptr<OneShotBody> upload;
    if (source) {
        networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, source->size());
        upload = std::make_unique<OneShotBody>(std::move(source));
    }

    QNetworkReply *reply = upload ? m_manager->sendCustomRequest(networkRequest, request.method, upload.get())
                                  : m_manager->sendCustomRequest(networkRequest, request.method);
    // The reply may still read its body after an abort, from events the network thread queued
    // before it, until its own deferred deletion; so the body goes with the reply, not this frame.
    if (upload)
        upload.release()->setParent(reply);
    // The exchange owns the reply from here on; it lives in this frame until the result is taken.
    auto exchange = std::make_unique<Exchange>(reply, request, m_clock, cancel, m_sentNotice);
    HttpResult result = co_await exchange->result();
    exchange.reset();
    co_return result;
}

} // namespace lumerant
