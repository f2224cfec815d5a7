/*
 * Runs a loopback HTTPS server on its own thread, on top of httplib's SSLServer, for tests to
 * script answers and inspect requests. Tests register routes that map a method and a path (exact,
 * by prefix or by anchored pattern) to a handler returning a FakeResponse; every request that
 * reaches a handler, matched or not, becomes a RecordedRequest, and unmatched or malformed ones
 * are also kept as unexpected and reported as failures when the server is destroyed. FakeResponse
 * values come from static factories and copy-returning modifiers (delay, hold until released,
 * chunked writing, truncation), and deliver() streams them through content providers. One mutex
 * guards the routes, the records, the in-flight counts, the release counter, the stopping flag and
 * the remembered sockets; one condition variable wakes delayed and held answers on release or
 * stop.
 */
#include "support/FakeHttpsServer.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/ssl.h>

#include <QJsonDocument>
#include <QSet>

#include "support/TestTls.h"

namespace lumerant::test {

namespace {

// Enough threads that idle keep-alive connections of several clients never starve a new one.
constexpr size_t ServerThreads = 64;
// Idle connections stay open longer than any pause between a client's requests in a test, as a
// real server's do. A server that closes one as the client sends on it again fails that request
// without reading it; on a loaded machine the client learns of the close too late to avoid that.
// stop() ends idle connections itself.
constexpr time_t KeepAliveSeconds = 120;

// Set while our dispatcher serves the current request of this server thread, so that the error
// handler can tell httplib's own rejections (unparseable requests) from our 404s.
thread_local bool t_dispatched = false;

// Where a TLS context keeps the server that owns it, for the handshake callback.
int privateIndex()
{
    // The static local is initialised once, thread-safely, and the index is shared by every
    // server's TLS context.
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// These four names are dropped from records, so a test that checks headers sees only what the
// client sent.
bool isServerAddedHeader(const std::string &name)
{
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

// The target is split at the first '?': for "/v1/history?x=1" the path is "/v1/history" and the
// query "x=1"; the path stays as sent, without percent-decoding.
RecordedRequest recordOf(const httplib::Request &request)
{
    RecordedRequest record;
    record.arrival = std::chrono::steady_clock::now();
    record.method = QByteArray::fromStdString(request.method);
    const QByteArray target = QByteArray::fromStdString(request.target);
    const qsizetype queryStart = target.indexOf('?');
    record.path = QString::fromLatin1(queryStart < 0 ? target : target.left(queryStart));
    if (queryStart >= 0)
        record.query = QUrlQuery(QString::fromLatin1(target.mid(queryStart + 1)));
    for (const auto &[name, value] : request.headers) {
        if (!isServerAddedHeader(name))
            record.headers.append({QByteArray::fromStdString(name), QByteArray::fromStdString(value)});
    }
    record.body = QByteArray::fromStdString(request.body);
    for (const auto &[name, file] : request.files) {
        record.parts.append({QByteArray::fromStdString(file.name), QByteArray::fromStdString(file.filename),
                             QByteArray::fromStdString(file.content_type),
                             QByteArray::fromStdString(file.content)});
    }
    return record;
}

} // namespace

// Names match case-insensitively and the first match wins; an absent header yields an empty array,
// as an empty value would, which hasHeader tells apart.
QByteArray RecordedRequest::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool RecordedRequest::hasHeader(QByteArrayView name) const
{
    return std::any_of(headers.cbegin(), headers.cend(),
                       [name](const auto &entry) { return entry.first.compare(name, Qt::CaseInsensitive) == 0; });
}

// The first part with exactly this name, or a default part when there is none.
RecordedPart RecordedRequest::part(QByteArrayView name) const
{
    for (const RecordedPart &candidate : parts) {
        if (candidate.name == name)
            return candidate;
    }
    return {};
}

// A body that is not JSON, or whose root is not an object, yields an empty object.
QJsonObject RecordedRequest::json() const
{
    return QJsonDocument::fromJson(body).object();
}

// Used by gtest to print records, as in the destructor's failure messages.
void PrintTo(const RecordedRequest &request, std::ostream *out)
{
    *out << request.method.toStdString() << ' ' << request.path.toStdString();
    if (!request.query.isEmpty())
        *out << '?' << request.query.toString(QUrl::FullyEncoded).toStdString();
    if (!request.expected)
        *out << " (unexpected)";
}

FakeResponse FakeResponse::json(const QByteArray &body, int status)
{
    return bytes(body, "application/json", status);
}

FakeResponse FakeResponse::json(const QJsonObject &object, int status)
{
    return json(QJsonDocument(object).toJson(QJsonDocument::Compact), status);
}

FakeResponse FakeResponse::bytes(const QByteArray &body, const QByteArray &contentType, int status)
{
    FakeResponse response;
    response.status = status;
    response.contentType = contentType;
    response.body = body;
    return response;
}

// No body is stored: writePiece generates 'x' bytes on the fly, so tens of megabytes cost no
// memory.
FakeResponse FakeResponse::filler(qint64 size, const QByteArray &contentType)
{
    FakeResponse response;
    response.contentType = contentType;
    response.generatedSize = size;
    return response;
}

// The content type is cleared, and with no body deliver() sets up no content provider.
FakeResponse FakeResponse::empty(int status)
{
    FakeResponse response;
    response.status = status;
    response.contentType.clear();
    return response;
}

// A bodiless answer with the target in Location.
FakeResponse FakeResponse::redirect(const QUrl &location, int status)
{
    return empty(status).withHeader("Location", location.toEncoded());
}

// Each modifier returns a changed copy, so one base response can be reused in several variants.
FakeResponse FakeResponse::withHeader(const QByteArray &name, const QByteArray &value) const
{
    FakeResponse copy = *this;
    copy.headers.append({name, value});
    return copy;
}

FakeResponse FakeResponse::withDelay(std::chrono::milliseconds wait) const
{
    FakeResponse copy = *this;
    copy.delay = wait;
    return copy;
}

FakeResponse FakeResponse::heldUntilReleased() const
{
    FakeResponse copy = *this;
    copy.held = true;
    return copy;
}

FakeResponse FakeResponse::inChunks(qint64 size, std::chrono::milliseconds interval) const
{
    FakeResponse copy = *this;
    // At least one byte per piece, so a size of zero or less still makes progress.
    copy.chunkSize = std::max<qint64>(1, size);
    copy.chunkInterval = interval;
    return copy;
}

FakeResponse FakeResponse::withChunkedEncoding() const
{
    FakeResponse copy = *this;
    copy.chunkedEncoding = true;
    return copy;
}

FakeResponse FakeResponse::truncatedAfter(qint64 sentBytes) const
{
    FakeResponse copy = *this;
    copy.truncateAfter = sentBytes;
    return copy;
}

// A negative generatedSize means the stored body is sent; zero or more means filler of that size.
qint64 FakeResponse::bodySize() const
{
    return generatedSize >= 0 ? generatedSize : body.size();
}

// State shared between the test thread and httplib's worker threads; every field after m_port is
// guarded by m_mutex.
class FakeHttpsServer::Private {
public:
    struct Route {
        enum class Kind { Exact, Prefix, Regex };
        QByteArray method;
        Kind kind;
        QString text;
        QRegularExpression pattern;
        Handler handler;

        // The method must match exactly; a regex route's pattern was anchored when added, so it
        // has to match the whole path.
        bool matches(const QByteArray &requestMethod, const QString &path) const
        {
            if (requestMethod != method)
                return false;
            switch (kind) {
            case Kind::Exact:
                return path == text;
            case Kind::Prefix:
                return path.startsWith(text);
            case Kind::Regex:
                return pattern.match(path).hasMatch();
            }
            return false;
        }
    };

    // Counts a request in flight for as long as it lives; the body writer keeps it until the
    // last byte is sent.
    class InFlightToken {
    public:
        explicit InFlightToken(Private &d) : m_d(d) { m_d.enter(); }
        ~InFlightToken() { m_d.leave(); }
        InFlightToken(const InFlightToken &) = delete;
        InFlightToken &operator=(const InFlightToken &) = delete;

    private:
        Private &m_d;
    };

    void configure();
    void addRoute(Route route);
    void serve(httplib::Response &response, RecordedRequest record);
    void serveStreamed(const httplib::Request &request, httplib::Response &response, const httplib::ContentReader &content);
    void recordRejected(const httplib::Request &request);
    Handler handlerFor(const QByteArray &method, const QString &path) const;
    void append(const RecordedRequest &record);
    static void noteHandshake(const SSL *ssl, int where, int result);
    void rememberConnection(int socket);
    void closeConnections();
    bool pause(std::chrono::milliseconds duration);
    bool waitForRelease();
    void deliver(const FakeResponse &answer, httplib::Response &response, std::shared_ptr<InFlightToken> token);
    bool writePiece(const FakeResponse &answer, size_t offset, size_t limit, httplib::DataSink &sink);
    void enter();
    void leave();

    std::unique_ptr<httplib::SSLServer> m_server;
    std::thread m_thread;
    quint16 m_port = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    // Counts calls to releaseHeldResponses; a held answer waits for it to change from the value it
    // saw.
    quint64 m_releases = 0;
    QList<Route> m_routes;
    QList<RecordedRequest> m_records;
    QList<RecordedRequest> m_unexpected;
    int m_inFlight = 0;
    // Highest m_inFlight since the last clearRecords.
    int m_peakInFlight = 0;
    // Sockets whose handshake has started, for stop() to shut down.
    QSet<int> m_connections;
};

void FakeHttpsServer::Private::configure()
{
    // Every connection occupies a pool thread while it is open, hence the large fixed pool.
    m_server->new_task_queue = [] { return new httplib::ThreadPool(ServerThreads); };
    m_server->set_keep_alive_timeout(KeepAliveSeconds);
    SSL_CTX *context = m_server->ssl_context();
    // The context points back at this Private so the static handshake callback can reach it.
    SSL_CTX_set_ex_data(context, privateIndex(), this);
    SSL_CTX_set_info_callback(context, &Private::noteHandshake);
    // The head and the body go out in separate writes: without this, Nagle and delayed ACKs add
    // some 40 ms to every answer.
    m_server->set_tcp_nodelay(true);

    const httplib::Server::Handler dispatch = [this](const httplib::Request &request, httplib::Response &response) {
        t_dispatched = true;
        serve(response, recordOf(request));
    };
    // POST bodies are read here rather than by httplib, which files multipart parts by name and
    // so loses the order in which they were sent.
    const httplib::Server::HandlerWithContentReader dispatchStreamed =
        [this](const httplib::Request &request, httplib::Response &response, const httplib::ContentReader &content) {
            serveStreamed(request, response, content);
        };
    // POST alone goes through the streaming handler; every other method gets the parsed request.
    m_server->Post(".*", dispatchStreamed);
    m_server->Get(".*", dispatch).Put(".*", dispatch);
    m_server->Patch(".*", dispatch).Delete(".*", dispatch).Options(".*", dispatch);
    // Runs for error answers: a request our dispatcher never saw is httplib's own rejection and is
    // recorded; returning Unhandled leaves the answer to httplib.
    const httplib::Server::HandlerWithResponse noteRejection = [this](const httplib::Request &request,
                                                                      httplib::Response &) {
        if (!t_dispatched)
            recordRejected(request);
        return httplib::Server::HandlerResponse::Unhandled;
    };
    m_server->set_error_handler(noteRejection);
    // Resets the flag once routing ends, so the next request on this thread starts unmarked.
    m_server->set_post_routing_handler([](const httplib::Request &, httplib::Response &) { t_dispatched = false; });
}

void FakeHttpsServer::Private::addRoute(Route route)
{
    // Anchoring makes a pattern such as "/v1/.*" match only whole paths.
    if (route.kind == Route::Kind::Regex)
        route.pattern.setPattern(QRegularExpression::anchoredPattern(route.pattern.pattern()));
    std::lock_guard lock(m_mutex);
    // Appended last, so handlerFor finds it before any earlier route that also matches.
    m_routes.append(std::move(route));
}

// For multipart bodies, each part header opens a new part and the following bytes go to the last
// one opened, so parts are kept in the order sent.
void FakeHttpsServer::Private::serveStreamed(const httplib::Request &request, httplib::Response &response,
                                             const httplib::ContentReader &content)
{
    t_dispatched = true;
    RecordedRequest record = recordOf(request);
    bool read = false;
    if (request.is_multipart_form_data()) {
        read = content(
            [&record](const httplib::MultipartFormData &part) {
                record.parts.append({QByteArray::fromStdString(part.name), QByteArray::fromStdString(part.filename),
                                     QByteArray::fromStdString(part.content_type), {}});
                return true;
            },
            [&record](const char *data, size_t length) {
                record.parts.last().content.append(data, qsizetype(length));
                return true;
            });
    } else {
        read = content([&record](const char *data, size_t length) {
            record.body.append(data, qsizetype(length));
            return true;
        });
    }
    if (!read) {
        // httplib has answered 400 already.
        record.expected = false;
        append(record);
        return;
    }
    serve(response, std::move(record));
}

void FakeHttpsServer::Private::serve(httplib::Response &response, RecordedRequest record)
{
    // Created before the handler and any wait, so a held or delayed answer counts as in flight the
    // whole time.
    auto token = std::make_shared<InFlightToken>(*this);
    const Handler handler = handlerFor(record.method, record.path);
    record.expected = bool(handler);
    // Recorded before the handler runs, so a test sees the request while its answer is still held.
    append(record);

    const FakeResponse answer =
        handler ? handler(record) : FakeResponse::bytes("no route for this request\n", "text/plain", 404);
    // A held answer waits first, then the delay; if the server stops during either, a 503 with
    // Connection: close goes out instead.
    const bool mayAnswer = (!answer.held || waitForRelease()) && pause(answer.delay);
    if (!mayAnswer) {
        response.status = 503;
        response.set_header("Connection", "close");
        return;
    }
    deliver(answer, response, std::move(token));
}

void FakeHttpsServer::Private::recordRejected(const httplib::Request &request)
{
    // Without a method it is the unread rest of a rejected body that httplib then tries to parse
    // as the next request on the same connection: that rejection is already recorded.
    if (request.method.empty())
        return;
    // Recorded as unexpected, so the destructor reports it.
    RecordedRequest record = recordOf(request);
    record.expected = false;
    append(record);
}

FakeHttpsServer::Handler FakeHttpsServer::Private::handlerFor(const QByteArray &method, const QString &path) const
{
    std::lock_guard lock(m_mutex);
    // Newest route first: after on(GET, "/health", A) and then on(GET, "/health", B), B answers.
    for (auto route = m_routes.crbegin(); route != m_routes.crend(); ++route) {
        if (route->matches(method, path))
            return route->handler;
    }
    return {};
}

void FakeHttpsServer::Private::append(const RecordedRequest &record)
{
    std::lock_guard lock(m_mutex);
    m_records.append(record);
    // Unexpected requests sit in both lists; clearRecords empties both.
    if (!record.expected)
        m_unexpected.append(record);
}

// Every connection is remembered as its handshake starts, before it carries a request or even
// says a word, so that stop() can end it; one that starts while the server stops ends at once.
void FakeHttpsServer::Private::noteHandshake(const SSL *ssl, int where, int)
{
    // Only the start of a handshake matters; the callback also fires for other TLS events.
    if ((where & SSL_CB_HANDSHAKE_START) == 0)
        return;
    // Null for a context without this server's pointer.
    auto *d = static_cast<Private *>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), privateIndex()));
    if (d != nullptr)
        d->rememberConnection(SSL_get_fd(ssl));
}

void FakeHttpsServer::Private::rememberConnection(int socket)
{
    // SSL_get_fd gives -1 when there is no descriptor.
    if (socket < 0)
        return;
    std::lock_guard lock(m_mutex);
    // A connection that starts while stopping is shut down at once rather than remembered.
    if (m_stopping)
        ::shutdown(socket, SHUT_RDWR);
    else
        m_connections.insert(socket);
}

// httplib keeps an idle connection open until its keep-alive or read timeout even after stop();
// shutting the sockets down ends those waits at once. A remembered descriptor may have been closed and
// reused since, so only sockets still bound to this server's port are touched.
void FakeHttpsServer::Private::closeConnections()
{
    // Copied under the lock so the socket calls below run without holding it.
    QSet<int> connections;
    {
        std::lock_guard lock(m_mutex);
        connections = m_connections;
    }
    for (const int socket : connections) {
        sockaddr_in local{};
        socklen_t length = sizeof(local);
        // Only IPv4 sockets whose local port is this server's, matching its bind to 127.0.0.1.
        if (::getsockname(socket, reinterpret_cast<sockaddr *>(&local), &length) == 0
            && local.sin_family == AF_INET && ntohs(local.sin_port) == m_port) {
            ::shutdown(socket, SHUT_RDWR);
        }
    }
}

// Returns false when the server is stopping: a zero or negative duration only checks the flag;
// otherwise stop() cuts the wait short, so a 200 ms delay ends after 50 ms with false if stop
// comes then.
bool FakeHttpsServer::Private::pause(std::chrono::milliseconds duration)
{
    std::unique_lock lock(m_mutex);
    if (duration <= std::chrono::milliseconds::zero())
        return !m_stopping;
    return !m_wake.wait_for(lock, duration, [this] { return m_stopping; });
}

// A release issued before this call does not free it: only a change from the counter read here, or
// a stop, ends the wait.
bool FakeHttpsServer::Private::waitForRelease()
{
    std::unique_lock lock(m_mutex);
    const quint64 seen = m_releases;
    m_wake.wait(lock, [&] { return m_stopping || m_releases != seen; });
    return !m_stopping;
}

void FakeHttpsServer::Private::deliver(const FakeResponse &answer, httplib::Response &response,
                                       std::shared_ptr<InFlightToken> token)
{
    // Status and extra headers are set even when no body follows.
    response.status = answer.status;
    for (const auto &[name, value] : answer.headers)
        response.set_header(name.toStdString(), value.toStdString());
    const qint64 size = answer.bodySize();
    if (size <= 0)
        return;

    // Bodies always go through a content provider: httplib would otherwise compress text and
    // JSON bodies for clients that accept it, and the test would not see the bytes it scripted.
    const auto total = static_cast<size_t>(size);
    // For truncatedAfter(4) on a 12-byte body, sent is 4 while the announced total stays 12.
    const size_t sent = answer.truncateAfter >= 0 ? std::min(total, static_cast<size_t>(answer.truncateAfter)) : total;
    const std::string contentType = answer.contentType.toStdString();
    if (answer.chunkedEncoding) {
        response.set_chunked_content_provider(
            contentType, [this, answer, token, total, sent](size_t offset, httplib::DataSink &sink) {
                // Writes resume from each offset httplib reports until the truncated length is
                // reached.
                if (offset < sent)
                    return writePiece(answer, offset, sent - offset, sink);
                if (sent < total)
                    return false; // closes the connection without the last chunk
                sink.done();
                return true;
            });
        return;
    }
    // The announced length is total; once the offset reaches sent, returning false drops the
    // connection short of it.
    response.set_content_provider(
        total, contentType, [this, answer, token, sent](size_t offset, size_t length, httplib::DataSink &sink) {
            if (offset >= sent)
                return false; // closes the connection short of the announced length
            return writePiece(answer, offset, std::min(length, sent - offset), sink);
        });
}

bool FakeHttpsServer::Private::writePiece(const FakeResponse &answer, size_t offset, size_t limit,
                                          httplib::DataSink &sink)
{
    // Each piece after the first waits chunkInterval first; a stop during that wait ends the body.
    if (offset > 0 && !pause(answer.chunkInterval))
        return false;
    // A piece is at most chunkSize bytes and never goes past the limit the caller passed.
    const size_t count = std::min(limit, static_cast<size_t>(answer.chunkSize));
    if (answer.generatedSize >= 0) {
        // Filler pieces are built anew for each write.
        const std::string filler(count, 'x');
        return sink.write(filler.data(), filler.size());
    }
    return sink.write(answer.body.constData() + offset, count);
}

void FakeHttpsServer::Private::enter()
{
    std::lock_guard lock(m_mutex);
    // Peak is compared with the count after it was raised.
    m_peakInFlight = std::max(m_peakInFlight, ++m_inFlight);
}

void FakeHttpsServer::Private::leave()
{
    std::lock_guard lock(m_mutex);
    --m_inFlight;
}

FakeHttpsServer::FakeHttpsServer() : m_d(std::make_unique<Private>())
{
    // On a load or bind failure the constructor reports it and returns without starting the
    // thread, so stop() does nothing and isRunning() stays false.
    const std::string certificate = testServerCertificatePath().toStdString();
    const std::string key = testServerKeyPath().toStdString();
    m_d->m_server = std::make_unique<httplib::SSLServer>(certificate.c_str(), key.c_str());
    httplib::SSLServer &server = *m_d->m_server;
    if (!server.is_valid()) {
        ADD_FAILURE() << "FakeHttpsServer: cannot load " << certificate << " and " << key;
        return;
    }
    m_d->configure();

    // Any free port on loopback, chosen by the system.
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        ADD_FAILURE() << "FakeHttpsServer: cannot bind to 127.0.0.1";
        return;
    }
    m_d->m_port = static_cast<quint16>(port);
    // Captures the SSLServer that Private owns; stop() joins this thread before that object can go
    // away.
    m_d->m_thread = std::thread([&server] { server.listen_after_bind(); });
    // stop() does nothing before the accept loop runs, so wait for it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls every millisecond for up to 5 seconds; if the loop never starts, SetUp's isRunning
    // check fails.
    while (!server.is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeHttpsServer::~FakeHttpsServer()
{
    // Stopped first, so no request can be recorded while the list below is read.
    stop();
    // Unexpected requests a test took with takeUnexpectedRequests are not reported here.
    for (const RecordedRequest &request : std::as_const(m_d->m_unexpected))
        ADD_FAILURE() << "FakeHttpsServer: unexpected request " << ::testing::PrintToString(request);
}

bool FakeHttpsServer::isRunning() const
{
    return m_d->m_server->is_running();
}

quint16 FakeHttpsServer::port() const
{
    return m_d->m_port;
}

QUrl FakeHttpsServer::baseUrl() const
{
    // Ends in a slash, so url() can append a relative path.
    return QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(m_d->m_port));
}

QUrl FakeHttpsServer::localhostBaseUrl() const
{
    // Same port under a different host name, for tests where only the host name differs.
    return QUrl(QStringLiteral("https://localhost:%1/").arg(m_d->m_port));
}

QUrl FakeHttpsServer::url(const QString &relativePath) const
{
    const QString path = relativePath.startsWith(QLatin1Char('/')) ? relativePath.mid(1) : relativePath;
    return QUrl(baseUrl().toString() + path);
}

void FakeHttpsServer::on(const QByteArray &method, const QString &path, const FakeResponse &response)
{
    // The lambda keeps its own copy of the response and answers it on every match.
    on(method, path, [response](const RecordedRequest &) { return response; });
}

void FakeHttpsServer::on(const QByteArray &method, const QString &path, Handler handler)
{
    m_d->addRoute({method, Private::Route::Kind::Exact, path, {}, std::move(handler)});
}

void FakeHttpsServer::onPrefix(const QByteArray &method, const QString &prefix, const FakeResponse &response)
{
    onPrefix(method, prefix, [response](const RecordedRequest &) { return response; });
}

void FakeHttpsServer::onPrefix(const QByteArray &method, const QString &prefix, Handler handler)
{
    m_d->addRoute({method, Private::Route::Kind::Prefix, prefix, {}, std::move(handler)});
}

void FakeHttpsServer::onRegex(const QByteArray &method, const QRegularExpression &pattern,
                              const FakeResponse &response)
{
    onRegex(method, pattern, [response](const RecordedRequest &) { return response; });
}

void FakeHttpsServer::onRegex(const QByteArray &method, const QRegularExpression &pattern, Handler handler)
{
    m_d->addRoute({method, Private::Route::Kind::Regex, {}, pattern, std::move(handler)});
}

FakeHttpsServer::Handler FakeHttpsServer::sequence(QList<FakeResponse> responses)
{
    // Needs at least one response; the clamp below reads responses.size() - 1.
    Q_ASSERT(!responses.isEmpty());
    auto next = std::make_shared<std::atomic<qsizetype>>(0);
    return [responses = std::move(responses), next](const RecordedRequest &) {
        // The shared counter advances on every call and is clamped to the last index: for {A, B}
        // the answers are A, B, B, B.
        return responses.at(std::min(next->fetch_add(1), responses.size() - 1));
    };
}

void FakeHttpsServer::releaseHeldResponses()
{
    {
        std::lock_guard lock(m_d->m_mutex);
        // Frees every answer held at this moment; one that starts waiting later needs another
        // release.
        ++m_d->m_releases;
    }
    m_d->m_wake.notify_all();
}

QList<RecordedRequest> FakeHttpsServer::requests() const
{
    std::lock_guard lock(m_d->m_mutex);
    // A copy, so the caller can read it while worker threads keep recording.
    return m_d->m_records;
}

QList<RecordedRequest> FakeHttpsServer::requests(const QByteArray &method, const QString &path) const
{
    QList<RecordedRequest> matching = requests();
    // Method and path must match exactly; the query is not compared.
    matching.removeIf([&](const RecordedRequest &request) { return request.method != method || request.path != path; });
    return matching;
}

QList<RecordedRequest> FakeHttpsServer::takeUnexpectedRequests()
{
    std::lock_guard lock(m_d->m_mutex);
    // Cleared, so the destructor no longer reports them.
    return std::exchange(m_d->m_unexpected, {});
}

int FakeHttpsServer::inFlight() const
{
    std::lock_guard lock(m_d->m_mutex);
    return m_d->m_inFlight;
}

int FakeHttpsServer::peakInFlight() const
{
    std::lock_guard lock(m_d->m_mutex);
    return m_d->m_peakInFlight;
}

void FakeHttpsServer::clearRecords()
{
    std::lock_guard lock(m_d->m_mutex);
    m_d->m_records.clear();
    m_d->m_unexpected.clear();
    // Requests still running stay counted, so the new peak starts from them.
    m_d->m_peakInFlight = m_d->m_inFlight;
}

void FakeHttpsServer::stop()
{
    // Nothing to stop once the thread is joined or was never started, so a second call returns
    // here.
    if (!m_d->m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_d->m_mutex);
        m_d->m_stopping = true;
    }
    // Wakes held and delayed answers first, so they see the flag, answer 503 and release their
    // worker threads.
    m_d->m_wake.notify_all();
    m_d->m_server->stop();
    // After the server stops, shutting down remembered sockets ends idle keep-alive waits, so the
    // join below does not wait for their timeouts.
    m_d->closeConnections();
    m_d->m_thread.join();
    std::lock_guard lock(m_d->m_mutex);
    // Cleared only after the join, when no handshake can add a socket any more.
    m_d->m_connections.clear();
}

} // namespace lumerant::test
