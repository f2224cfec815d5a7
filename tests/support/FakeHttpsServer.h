#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <utility>

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

namespace lumerant::test {

// A fake HTTPS server for end-to-end tests of network code: cpp-httplib's TLS server on
// 127.0.0.1 with an ephemeral port, its certificate signed by the test certificate authority
// (TestTls.h), which the code under test must be given explicitly through its
// QSslConfiguration. Requests are answered on the server's own threads, so every reply arrives
// on a later turn of the Qt event loop, as from a real server.
//
// Every request is recorded. A request that no route matches is answered 404 and counted as
// unexpected: unless the test takes it with takeUnexpectedRequests(), the server reports a test
// failure when it stops.
//
//     FakeHttpsServer server;
//     server.on("GET", "/health", FakeResponse::json(R"({"status":"ok"})"));
//     server.on("POST", "/v1/images/generations",
//               FakeHttpsServer::sequence({FakeResponse::json(R"({"error":{}})", 429)
//                                              .withHeader("Retry-After", "2"),
//                                          FakeResponse::json(R"({"data":[]})")}));
//     server.onPrefix("GET", "/v1/history/", [](const RecordedRequest &request) {
//         return FakeResponse::bytes(pngBytes, "image/png").withDelay(50ms);
//     });
//
//     QNetworkRequest request(server.url("health"));
//     request.setSslConfiguration(testTlsConfiguration());
//     QNetworkReply *reply = manager.get(request);
//     ... co_await reply (include <QCoroNetworkReply>), or QTest::qWaitFor(reply->isFinished())
//     EXPECT_EQ(server.requests("GET", "/health").size(), 1);
//     EXPECT_EQ(server.requests().first().header("X-Request-ID"), ...);
//
// Handlers run on the server's threads: they may read their request and the values they captured
// by value, nothing of the test's that the test thread changes meanwhile.

struct RecordedPart {
    QByteArray name;
    QByteArray fileName;
    QByteArray contentType;
    QByteArray content;
};

struct RecordedRequest {
    QByteArray method;
    QString path; // as sent, still percent-encoded, without the query
    QUrlQuery query;
    QList<std::pair<QByteArray, QByteArray>> headers; // as sent, in name order
    QByteArray body; // empty for multipart/form-data: the server parses those into parts
    QList<RecordedPart> parts; // in the order sent
    std::chrono::steady_clock::time_point arrival;
    bool expected = true; // false when no route matched, or the request could not be parsed

    // The first value of a header, compared case-insensitively; empty when absent.
    QByteArray header(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;
    // The first part of that name; an empty part when absent.
    RecordedPart part(QByteArrayView name) const;
    // The body parsed as a JSON object; empty when it is not one.
    QJsonObject json() const;
};

void PrintTo(const RecordedRequest &request, std::ostream *out);

// What the server answers, and how it delivers it.
struct FakeResponse {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    // Waited before the answer is sent; ends early when the server stops.
    std::chrono::milliseconds delay{0};
    // Waits until FakeHttpsServer::releaseHeldResponses() (or the server stops) before answering.
    bool held = false;
    // When not negative: that many filler bytes are sent in place of body, without being kept in memory.
    qint64 generatedSize = -1;
    // The body is written in pieces of this size, with chunkInterval between them.
    qint64 chunkSize = 64 * 1024;
    std::chrono::milliseconds chunkInterval{0};
    // Transfer-Encoding: chunked in place of a Content-Length.
    bool chunkedEncoding = false;
    // When not negative: the full length is announced but only this many bytes are sent, then the
    // connection is closed.
    qint64 truncateAfter = -1;

    static FakeResponse json(const QByteArray &body, int status = 200);
    static FakeResponse json(const QJsonObject &object, int status = 200);
    static FakeResponse bytes(const QByteArray &body, const QByteArray &contentType, int status = 200);
    static FakeResponse filler(qint64 size, const QByteArray &contentType);
    static FakeResponse empty(int status);
    static FakeResponse redirect(const QUrl &location, int status = 302);

    FakeResponse withHeader(const QByteArray &name, const QByteArray &value) const;
    FakeResponse withDelay(std::chrono::milliseconds wait) const;
    FakeResponse heldUntilReleased() const;
    FakeResponse inChunks(qint64 size, std::chrono::milliseconds interval) const;
    FakeResponse withChunkedEncoding() const;
    FakeResponse truncatedAfter(qint64 sentBytes) const;

    qint64 bodySize() const;
};

class FakeHttpsServer {
public:
    using Handler = std::function<FakeResponse(const RecordedRequest &)>;

    // Starts listening at once; isRunning() tells whether that worked.
    FakeHttpsServer();
    // Stops the server and reports the unexpected requests not taken as a test failure.
    ~FakeHttpsServer();
    FakeHttpsServer(const FakeHttpsServer &) = delete;
    FakeHttpsServer &operator=(const FakeHttpsServer &) = delete;

    bool isRunning() const;
    quint16 port() const;
    // "https://127.0.0.1:<port>/"
    QUrl baseUrl() const;
    // The same server under the host name "localhost", which the certificate also covers: a
    // different host for redirect and same-host checks.
    QUrl localhostBaseUrl() const;
    // baseUrl() with a path (and query) appended, e.g. url("v1/history?limit=5").
    QUrl url(const QString &relativePath) const;

    // Routes by method and path. The route registered last wins when several match, so a test
    // can change an answer midway. Paths are compared as sent (percent-encoded), without the query.
    void on(const QByteArray &method, const QString &path, const FakeResponse &response);
    void on(const QByteArray &method, const QString &path, Handler handler);
    void onPrefix(const QByteArray &method, const QString &prefix, const FakeResponse &response);
    void onPrefix(const QByteArray &method, const QString &prefix, Handler handler);
    // The expression must match the whole path.
    void onRegex(const QByteArray &method, const QRegularExpression &pattern, const FakeResponse &response);
    void onRegex(const QByteArray &method, const QRegularExpression &pattern, Handler handler);

    // A handler that gives the responses in turn, then repeats the last one.
    static Handler sequence(QList<FakeResponse> responses);

    // Lets every response held at this moment go.
    void releaseHeldResponses();

    QList<RecordedRequest> requests() const;
    QList<RecordedRequest> requests(const QByteArray &method, const QString &path) const;
    // Returns the unexpected requests and forgets them, so that they are not reported as failures.
    QList<RecordedRequest> takeUnexpectedRequests();
    // Requests whose answer is still being prepared or sent, and the highest count seen.
    int inFlight() const;
    int peakInFlight() const;
    void clearRecords();

    // Ends delays, holds and slow bodies at once, closes every connection and waits for the
    // server's threads. Safe to call twice.
    void stop();

private:
    class Private;
    std::unique_ptr<Private> m_d;
};

} // namespace lumerant::test
