/*
 * Tests the service client's pure rules, mostly as tables: how backend error answers map to
 * AppError values, which answers pass the scheme, host, port and media-type check, how long a
 * prompt may be, how identity headers are written, which edit sizes and crop rectangles are used,
 * which malformed requests the transport refuses, and when stored consent counts. Each table row
 * carries a name that is passed to SCOPED_TRACE, so a failure names its row. Most tests call
 * static functions of LumerantServiceClient directly. The transport test instead sends through
 * InMemoryHttpTransport and counts what reached its responder, and the consent test reads a
 * Preferences store kept in a temporary folder.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <QUuid>

#include "base/Preferences.h"
#include "service/ImageAnswer.h"
#include "support/service/InMemoryHttpTransport.h"
#include "service/LumerantServiceClient.h"
#include "ServiceTestSupport.h"

using namespace lumerant;
using namespace lumerant::test;

namespace {

// One expected mapping: the status, body and headers fed in, and the kind, service code, message
// and delay that must come out. The code is checked only for api errors and the delay only for the
// other kinds.
struct ErrorRow
{
    const char *name;
    int status;
    QByteArray body;
    HttpHeaders headers;
    AppError::Kind kind;
    QString code;
    QString message;
    double delay;
};

} // namespace

TEST(ServiceErrorMapping, BackendAnswersBecomeAppErrors)
{
    // Rate-limit delays come from the message ("Try Again In 2.5s." shows case is ignored) or from
    // a numeric Retry-After header, whose name matches in any case and which wins over the
    // message. Zero or negative header values become 1. A date, a leading space, "inf" or "nan"
    // fall back to 15, and anything above 300, even a number too long to fit, is capped at 300. A
    // 429 whose message speaks of quota, billing, credits or a hard limit stays an api error.
    // Bodies that cannot be read give code "unknown" and message "Unknown".
    const QList<ErrorRow> rows{
        {"api error", 400, errorBody("bad_prompt", "No."), {}, AppError::Kind::api, "bad_prompt", "No.", 0},
        {"not json", 502, "<html>busy</html>", {}, AppError::Kind::api, "unknown", "Unknown", 0},
        {"no envelope", 500, R"({"message":"x"})", {}, AppError::Kind::api, "unknown", "Unknown", 0},
        {"wrongly typed fields", 403, R"({"error":{"code":7,"message":["x"]}})", {}, AppError::Kind::api, "unknown", "Unknown", 0},
        {"update required", 426, errorBody("client_update_required", "Update."), {}, AppError::Kind::api, "client_update_required", "Update.", 0},
        {"429 message delay", 429, errorBody("rate", "Slow down, try again in 20s"), {}, AppError::Kind::rateLimited, {}, "Slow down, try again in 20s", 20},
        {"429 fractional", 429, errorBody("rate", "Try Again In 2.5s."), {}, AppError::Kind::rateLimited, {}, "Try Again In 2.5s.", 2.5},
        {"429 header wins", 429, errorBody("rate", "try again in 20s"), {{"Retry-After", "7"}}, AppError::Kind::rateLimited, {}, "try again in 20s", 7},
        {"429 header zero", 429, errorBody("rate", "busy"), {{"retry-after", "0"}}, AppError::Kind::rateLimited, {}, "busy", 1},
        {"429 header negative", 429, errorBody("rate", "busy"), {{"Retry-After", "-4"}}, AppError::Kind::rateLimited, {}, "busy", 1},
        {"429 header date ignored", 429, errorBody("rate", "busy"), {{"Retry-After", "Wed, 21 Oct 2015 07:28:00 GMT"}}, AppError::Kind::rateLimited, {}, "busy", 15},
        {"429 header with space ignored", 429, errorBody("rate", "busy"), {{"Retry-After", " 7"}}, AppError::Kind::rateLimited, {}, "busy", 15},
        {"429 header infinite refused", 429, errorBody("rate", "busy"), {{"Retry-After", "inf"}}, AppError::Kind::rateLimited, {}, "busy", 15},
        {"429 header nan refused", 429, errorBody("rate", "busy"), {{"Retry-After", "nan"}}, AppError::Kind::rateLimited, {}, "busy", 15},
        {"429 header huge capped", 429, errorBody("rate", "busy"), {{"Retry-After", "1e300"}}, AppError::Kind::rateLimited, {}, "busy", 300},
        {"429 message huge capped", 429, errorBody("rate", "try again in 86400s"), {}, AppError::Kind::rateLimited, {}, "try again in 86400s", 300},
        {"429 message overflow capped", 429, errorBody("rate", "try again in " + QString(400, u'9') + "s"), {}, AppError::Kind::rateLimited, {}, "try again in " + QString(400, u'9') + "s", 300},
        {"429 default", 429, errorBody("rate", "busy"), {}, AppError::Kind::rateLimited, {}, "busy", 15},
        {"429 not json", 429, "nope", {}, AppError::Kind::rateLimited, {}, "Unknown", 15},
        {"429 quota", 429, errorBody("quota", "You exceeded your QUOTA"), {}, AppError::Kind::api, "quota", "You exceeded your QUOTA", 0},
        {"429 billing", 429, errorBody("x", "billing issue"), {}, AppError::Kind::api, "x", "billing issue", 0},
        {"429 credits", 429, errorBody("x", "Not enough credits"), {}, AppError::Kind::api, "x", "Not enough credits", 0},
        {"429 hard limit", 429, errorBody("x", "Hard limit reached"), {}, AppError::Kind::api, "x", "Hard limit reached", 0},
    };
    for (const ErrorRow &row : rows) {
        SCOPED_TRACE(row.name);
        // apiError is static, so the mapping needs no client, transport or session.
        const AppError error = LumerantServiceClient::apiError(row.status, row.body, row.headers);
        EXPECT_EQ(error.kind(), row.kind);
        EXPECT_EQ(error.message(), row.message);
        // Rate-limited rows carry an empty code and are checked only for their delay; api rows
        // must also keep the HTTP status.
        if (row.kind == AppError::Kind::api) {
            EXPECT_EQ(error.httpStatus(), row.status);
            EXPECT_EQ(error.serviceCode(), row.code);
        } else {
            EXPECT_DOUBLE_EQ(error.delaySeconds(), row.delay);
        }
    }
}

TEST(ServiceErrorMapping, AnswerChecksSchemeHostPortAndMediaType)
{
    // The base host is mixed case and has a path, yet answers from a lower-case host on any path
    // pass. Only scheme, host (compared without case) and port are matched.
    const QUrl base(QStringLiteral("https://Api.Example.com/prefix"));
    struct Row
    {
        const char *name;
        QString url;
        std::optional<QByteArray> contentType;
        bool accepted;
    };
    // The media type is compared without case and without parameters after ';', and an empty piece
    // before the first ';' is skipped. The host must match exactly, so a sub-domain fails. For
    // https, an explicit 443 equals the default port.
    const QList<Row> rows{
        {"json", "https://api.example.com/prefix/v1", QByteArray("application/json"), true},
        {"json with charset, any case", "https://API.example.com/x", QByteArray("Application/JSON; charset=utf-8"), true},
        {"leading empty piece", "https://api.example.com/x", QByteArray(";application/json"), true},
        {"html", "https://api.example.com/x", QByteArray("text/html"), false},
        {"no content type", "https://api.example.com/x", std::nullopt, false},
        {"empty content type", "https://api.example.com/x", QByteArray(""), false},
        {"plain http", "http://api.example.com/x", QByteArray("application/json"), false},
        {"other host", "https://api.example.org/x", QByteArray("application/json"), false},
        {"sub-domain", "https://evil.api.example.com/x", QByteArray("application/json"), false},
        {"no url", "", QByteArray("application/json"), false},
        {"default port written out", "https://api.example.com:443/x", QByteArray("application/json"), true},
        {"other port", "https://api.example.com:8443/x", QByteArray("application/json"), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        HttpResponse response;
        response.url = QUrl(row.url);
        // Rows with nullopt send no Content-Type header at all, which differs from the row that
        // sends an empty value; both are refused.
        if (row.contentType)
            response.headers.append({"Content-Type", *row.contentType});
        EXPECT_EQ(LumerantServiceClient::validateResponseType(response, base, "application/json"), row.accepted);
    }
}

TEST(ServiceRequestRules, PromptLengthCountsVisibleCharactersAfterTrimming)
{
    EXPECT_FALSE(LumerantServiceClient::isPromptSendable(QString()));
    EXPECT_FALSE(LumerantServiceClient::isPromptSendable(QStringLiteral(" \n\t \r\n")));
    EXPECT_TRUE(LumerantServiceClient::isPromptSendable(QStringLiteral(" x ")));
    // The limit is 12,000 characters inclusive: exactly 12,000 passes, and 12,001 fails on the
    // next line.
    EXPECT_TRUE(LumerantServiceClient::isPromptSendable(QString(12'000, u'a')));
    // Whitespace around the text is trimmed before counting, so 12,000 letters plus four blanks
    // still pass.
    EXPECT_TRUE(LumerantServiceClient::isPromptSendable(QStringLiteral("  ") + QString(12'000, u'a') + QStringLiteral("\n\n")));
    EXPECT_FALSE(LumerantServiceClient::isPromptSendable(QString(12'001, u'a')));
    // 12,000 emoji are 24,000 UTF-16 units but 12,000 characters.
    QString emoji;
    for (int i = 0; i < 12'000; ++i)
        emoji += QStringLiteral("\U0001F600");
    EXPECT_TRUE(LumerantServiceClient::isPromptSendable(emoji));
    EXPECT_FALSE(LumerantServiceClient::isPromptSendable(emoji + QStringLiteral("\U0001F600")));
}

TEST(ServiceRequestRules, IdentityHeadersAreLowerCaseAndReplaced)
{
    const QUuid request = QUuid::fromString(QStringLiteral("{6F9619FF-8B86-D011-B42D-00CF4FC964FF}"));
    const QUuid job = QUuid::fromString(QStringLiteral("{A1B2C3D4-0000-1111-2222-ABCDEFABCDEF}"));
    HttpRequest http;
    // The stale headers differ in case from the names apply writes. The size check below shows
    // they are replaced, not joined by duplicates.
    http.headers = {{"x-request-id", "stale"}, {"X-Image-Job-ID", "stale"}};
    LumerantImageRequestIdentity{request, job}.apply(http);
    EXPECT_EQ(http.headers.size(), 2);
    // The UUIDs go out in lower case without braces, whatever case fromString was given.
    EXPECT_EQ(headerValue(http.headers, "X-Request-ID"), QByteArray("6f9619ff-8b86-d011-b42d-00cf4fc964ff"));
    EXPECT_EQ(headerValue(http.headers, "X-Image-Job-ID"), QByteArray("a1b2c3d4-0000-1111-2222-abcdefabcdef"));

    HttpRequest withoutJob;
    // With no job, only the request ID is written, and no job header appears.
    LumerantImageRequestIdentity::make(std::nullopt).apply(withoutJob);
    EXPECT_FALSE(headerValue(withoutJob.headers, "X-Image-Job-ID").has_value());
    // Two identities made for the same job compare unequal, so make gives each call something of
    // its own beyond the job.
    EXPECT_NE(LumerantImageRequestIdentity::make(job), LumerantImageRequestIdentity::make(job));
}

TEST(ServiceRequestRules, EditSizesAndCropRectangles)
{
    // Original keeps "auto". The portrait ratio maps to 1024x1536 and the wide ratio to 1536x1024.
    EXPECT_EQ(LumerantServiceClient::editSize(AspectRatioOption::original), QStringLiteral("auto"));
    EXPECT_EQ(LumerantServiceClient::editSize(AspectRatioOption::square), QStringLiteral("1024x1024"));
    EXPECT_EQ(LumerantServiceClient::editSize(AspectRatioOption::nineSixteen), QStringLiteral("1024x1536"));
    EXPECT_EQ(LumerantServiceClient::editSize(AspectRatioOption::twentyOneNine), QStringLiteral("1536x1024"));

    // The ratio is width over height. Here the height is kept: 1536 × 0.5625 = 864 wide, centred
    // at x = (1024 − 864) / 2 = 80.
    EXPECT_EQ(ImageAnswer::cropRectangle({1024, 1536}, 0.5625), QRect(80, 0, 864, 1536));
    // Landscape to square keeps the height: 1024 wide at x = (1536 − 1024) / 2 = 256.
    EXPECT_EQ(ImageAnswer::cropRectangle({1536, 1024}, 1.0), QRect(256, 0, 1024, 1024));
    // Square to 16:9 keeps the width: 1024 × 9 / 16 = 576 high at y = (1024 − 576) / 2 = 224.
    EXPECT_EQ(ImageAnswer::cropRectangle({1024, 1024}, 16.0 / 9.0), QRect(0, 224, 1024, 576));
    // When the image already has the ratio, the whole image is returned.
    EXPECT_EQ(ImageAnswer::cropRectangle({1000, 1000}, 1.0), QRect(0, 0, 1000, 1000));
    // Rounded outwards: 9/19.5 of 1024 high is 472.6… wide, centred at x = 275.69…
    EXPECT_EQ(ImageAnswer::cropRectangle({1024, 1024}, 9 / 19.5), QRect(275, 0, 474, 1024));
}

TEST(ServiceTransport, MalformedRequestsAreRefusedBeforeSending)
{
    // The responder accepts anything, so each failure below must come from the transport's own
    // checks.
    InMemoryHttpTransport transport([](const HttpRequest &request) -> std::optional<HttpResult> {
        return InMemoryHttpTransport::jsonResponse(request.url, 200, "{}");
    });
    const auto send = [&](HttpRequest request) { return awaitResult(transport.send(std::move(request))); };
    HttpRequest good;
    good.url = QUrl(QStringLiteral("https://127.0.0.1/x"));
    // The unchanged request must succeed first, so each bad copy fails only because of the one
    // field it changes.
    ASSERT_TRUE(send(good).ok());

    QList<HttpRequest> bad;
    // These values hold CR LF, a bare LF, or a NUL. The length 3 keeps the embedded zero byte,
    // which a C string would cut off.
    for (const QByteArray &value : {QByteArray("a\r\nX-Injected: 1"), QByteArray("a\nb"), QByteArray("a\0b", 3)}) {
        HttpRequest request = good;
        request.setHeader("Authorization", value);
        bad.append(request);
    }
    HttpRequest badName = good;
    // The bad name is appended straight to the header list rather than set through setHeader.
    badName.headers.append(std::pair<QByteArray, QByteArray>("X-Bad\r\nName", "v"));
    HttpRequest plain = good;
    plain.url = QUrl(QStringLiteral("http://127.0.0.1/x"));
    HttpRequest badMethod = good;
    // A method containing a space and a path must be refused as well.
    badMethod.method = "GET /y";
    bad << badName << plain << badMethod;
    for (const HttpRequest &request : bad) {
        const HttpResult result = send(request);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().kind, HttpError::Kind::invalidRequest);
    }
    // Only the good request reached the responder, so every refusal happened before sending.
    EXPECT_EQ(transport.requests().size(), 1);
}

TEST(ServiceRequestRules, ConsentNeedsVersionFiveWithADate)
{
    const QTemporaryDir folder;
    // The store lives in the temporary folder, so nothing written here outlives the test.
    Preferences preferences(QStringLiteral("consent-test"), folder.path());
    const QString version = QStringLiteral("aiDataConsentAcceptedVersion");
    const QString acceptedAt = QStringLiteral("aiDataConsentAcceptedAt");
    // The same check is called after every change below and gives different answers, so it reads
    // the preferences on each call rather than once.
    const auto consent = LumerantServiceClient::consentCheck(preferences);
    struct Row
    {
        const char *name;
        std::optional<qint64> version;
        bool dated;
        bool expected;
    };
    // Only version 5 exactly, together with a date, counts as consent; a higher version does not.
    const QList<Row> rows{
        {"nothing stored", std::nullopt, false, false},
        {"version 5 with a date", 5, true, true},
        {"version 4 with a date", 4, true, false},
        {"version 6 with a date", 6, true, false},
        {"version 5 without a date", 5, false, false},
        {"a date alone", std::nullopt, true, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Both keys are cleared before each row so no row sees values left by the one before.
        preferences.remove(version);
        preferences.remove(acceptedAt);
        if (row.version)
            preferences.setInteger(version, *row.version);
        if (row.dated)
            preferences.setDate(acceptedAt, QDateTime::currentDateTimeUtc());
        EXPECT_EQ(consent(), row.expected);
    }
    // A date key holding another kind of value reads as absent.
    preferences.setInteger(version, 5);
    // The date key holds a string here, so it reads as no date even though version 5 is stored.
    preferences.setString(acceptedAt, QStringLiteral("yesterday"));
    EXPECT_FALSE(consent());
    preferences.remove(version);
    preferences.remove(acceptedAt);
}

TEST(ServiceErrorMapping, AnswerOfABaseWithAPortComesFromThatPort)
{
    // With an explicit port in the base, only answers from that same port pass; the default https
    // port no longer matches.
    const QUrl base(QStringLiteral("https://127.0.0.1:4431/"));
    for (const auto &[url, accepted] : {std::pair{"https://127.0.0.1:4431/v1", true}, std::pair{"https://127.0.0.1:4432/v1", false},
                                        std::pair{"https://127.0.0.1/v1", false}}) {
        SCOPED_TRACE(url);
        HttpResponse response;
        response.url = QUrl(QString::fromLatin1(url));
        setHeader(response.headers, "Content-Type", "application/json");
        EXPECT_EQ(LumerantServiceClient::validateResponseType(response, base, "application/json"), accepted);
    }
}
