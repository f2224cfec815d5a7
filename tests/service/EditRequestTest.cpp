/*
 * Exercises the image edit request of LumerantServiceClient over an in-memory transport. The
 * client writes the multipart body to a private temporary file, which the handler inspects while
 * the request is in flight and which must be gone afterwards. parseMultipart then splits the
 * recorded body, so each form field and image part can be checked in order. Further tests check
 * that at most four references are sent, that each sent image counts at the rate gate, and that
 * bad or oversized inputs fail before any request.
 */
#include <gtest/gtest.h>

#include <QCoroTask>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "support/VirtualClock.h"
#include "service/GenerationRequestCoordinator.h"
#include "support/service/InMemoryHttpTransport.h"
#include "service/LumerantServiceClient.h"
#include "ServiceTestSupport.h"

using namespace lumerant;
using namespace lumerant::test;
using namespace std::chrono_literals;

namespace {

const QUrl editBase(QStringLiteral("https://127.0.0.1/"));

// One part of a multipart body: the header lines after its delimiter, and the bytes up to the CRLF
// that precedes the next delimiter.
struct Part
{
    QByteArray headers;
    QByteArray content;
};

// Splits a multipart body at its boundary; the closing delimiter must end it.
std::optional<QList<Part>> parseMultipart(const QByteArray &body, const QByteArray &boundary)
{
    const QByteArray delimiter = "--" + boundary;
    // A body that does not end with the closing delimiter is refused as a whole.
    if (!body.endsWith(delimiter + "--\r\n"))
        return std::nullopt;
    QList<Part> parts;
    qsizetype position = 0;
    while (true) {
        if (body.mid(position, delimiter.size()) != delimiter)
            return std::nullopt;
        position += delimiter.size();
        // A delimiter followed by -- and CRLF is the closing one; the parts read so far are the
        // result.
        if (body.mid(position, 4) == "--\r\n")
            return parts;
        if (body.mid(position, 2) != "\r\n")
            return std::nullopt;
        position += 2;
        const qsizetype headerEnd = body.indexOf("\r\n\r\n", position);
        // Content ends at the CRLF before the next delimiter, so for --B CRLF H CRLF CRLF C CRLF
        // --B-- CRLF this yields one part with headers H and content C.
        const qsizetype next = body.indexOf("\r\n" + delimiter, headerEnd);
        if (headerEnd < 0 || next < 0)
            return std::nullopt;
        parts.append({body.mid(position, headerEnd - position), body.mid(headerEnd + 4, next - headerEnd - 4)});
        // Skips that CRLF so the next pass finds the delimiter exactly at position.
        position = next + 2;
    }
}

class EditRequestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        png = encodedImage({48, 32}, "png");
        jpeg = encodedImage({40, 40}, "jpeg");
    }

    // Writes the bytes under the test folder and returns the path. It uses EXPECT rather than
    // ASSERT because the helper returns a value.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = folder.filePath(name);
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }

    LumerantServiceClient client()
    {
        return LumerantServiceClient(editBase, transport, session.get(), &gate, [] { return true; });
    }

    QTemporaryDir folder;
    VirtualClock clock;
    GenerationRequestCoordinator gate{clock};
    std::unique_ptr<LumerantServiceSession> session = makeScriptedSession(std::make_shared<TokenScript>());
    std::shared_ptr<InMemoryHttpTransport> transport = std::make_shared<InMemoryHttpTransport>();
    QByteArray png;
    QByteArray jpeg;
};

} // namespace

// The body goes to a Lumerant-*.multipart file in the temporary folder, readable and writable only
// by its owner, and removed once the call ends. Its parts come in a fixed order: eight form
// fields, then the primary image, then the references.
TEST_F(EditRequestTest, BodyIsStreamedFromAPrivateFileAndRemoved)
{
    const QByteArray answer = encodedImage({64, 64}, "jpeg");
    QString seenFile;
    QFileDevice::Permissions seenPermissions;
    // Records the body file's path and permissions during the request, since the file is deleted
    // once the call returns.
    transport->setHandler([&](const HttpRequest &request) -> std::optional<HttpResult> {
        seenFile = request.bodyFilePath;
        seenPermissions = QFileInfo(request.bodyFilePath).permissions();
        return InMemoryHttpTransport::jsonResponse(editBase, 200, imageAnswerBody(answer));
    });
    ImageRequestOptions options;
    options.ratio = AspectRatioOption::original;
    options.quality = ImageOutputQuality::high;
    options.model = QStringLiteral("gpt-image-2");
    const auto result = awaitResult(client().edit(file("source.png", png), {file("ref.JPG", jpeg)}, QStringLiteral("keep the chair"),
                                                     true, options));
    ASSERT_TRUE(result.ok()) << result.error().localizedDescription().toStdString();
    EXPECT_EQ(result.value(), answer);

    ASSERT_EQ(transport->requests().size(), 1);
    const HttpRequest &sent = transport->requests().first();
    EXPECT_EQ(sent.url, QUrl(QStringLiteral("https://127.0.0.1/v1/images/edits")));
    EXPECT_TRUE(QFileInfo(seenFile).fileName().startsWith(QStringLiteral("Lumerant-")));
    EXPECT_TRUE(seenFile.endsWith(QStringLiteral(".multipart")));
    EXPECT_EQ(QFileInfo(seenFile).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    EXPECT_EQ(seenPermissions, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_FALSE(QFile::exists(seenFile));
    EXPECT_TRUE(leftoverMultipartFiles().isEmpty());

    const QByteArray contentType = headerValue(sent.headers, "Content-Type").value_or(QByteArray());
    ASSERT_TRUE(contentType.startsWith("multipart/form-data; boundary=Boundary-"));
    const QByteArray boundary = contentType.mid(contentType.indexOf('=') + 1);
    // Upper-casing the boundary and restoring its prefix must leave it unchanged, so after
    // Boundary- it holds no lowercase letters.
    EXPECT_EQ(boundary, boundary.toUpper().replace("BOUNDARY-", "Boundary-"));
    const auto parts = parseMultipart(sent.body, boundary);
    ASSERT_TRUE(parts.has_value());
    // The original ratio sends size auto and high quality sends high. With no output format set,
    // jpeg is sent along with output_compression 100.
    const QList<std::pair<QByteArray, QByteArray>> expectedFields{
        {"prompt", "keep the chair"}, {"n", "1"},      {"quality", "high"}, {"output_format", "jpeg"},
        {"output_compression", "100"}, {"size", "auto"}, {"provider", "openai"}, {"model", "gpt-image-2"},
    };
    ASSERT_EQ(parts->size(), expectedFields.size() + 2);
    for (qsizetype i = 0; i < expectedFields.size(); ++i) {
        EXPECT_EQ(parts->at(i).headers, "Content-Disposition: form-data; name=\"" + expectedFields.at(i).first + "\"");
        EXPECT_EQ(parts->at(i).content, expectedFields.at(i).second);
    }
    const Part &primary = parts->at(expectedFields.size());
    // With the flag set, the source is named reference_only_source, and its type follows the .png
    // extension.
    EXPECT_EQ(primary.headers, "Content-Disposition: form-data; name=\"image[]\"; filename=\"reference_only_source.png\"\r\n"
                               "Content-Type: image/png");
    EXPECT_EQ(primary.content, png);
    const Part &reference = parts->at(expectedFields.size() + 1);
    // A .JPG reference is named with a lowercase jpg and sent as image/jpeg.
    EXPECT_EQ(reference.headers, "Content-Disposition: form-data; name=\"image[]\"; filename=\"auxiliary_reference_1.jpg\"\r\n"
                                 "Content-Type: image/jpeg");
    EXPECT_EQ(reference.content, jpeg);
}

// Six references are given but only the first four are sent. Files named .webp holding JPEG or PNG
// bytes are labelled image/webp, so each part's type follows the extension, not the content.
TEST_F(EditRequestTest, SendsAtMostFourReferencesAndCountsEveryImageAtTheGate)
{
    QStringList references;
    for (int i = 0; i < 6; ++i)
        references.append(file(QStringLiteral("ref%1.webp").arg(i), encodedImage({16, 16}, i % 2 ? "png" : "jpeg")));
    Clock::TimePoint sentAt;
    transport->setHandler([&](const HttpRequest &) -> std::optional<HttpResult> {
        sentAt = clock.monotonicNow();
        return InMemoryHttpTransport::jsonResponse(editBase, 500, errorBody("boom", "server failed"));
    });
    // A spacing of 1.5 s per input image makes the gate's count visible.
    gate.applyRateLimit(0, QStringLiteral("Limit 60"));
    ASSERT_DOUBLE_EQ(gate.adaptiveRequestSpacing(), 1.5);

    ImageRequestOptions options;
    options.outputFormat = ImageOutputFormat::png;
    auto task = client().edit(file("source.jpeg", jpeg), references, QStringLiteral("x"), false, options);
    // The gate holds the request on the virtual clock; advancing 2 s releases it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.pendingSleepers() > 0; }));
    clock.advance(2s);
    const auto result = awaitResult(std::move(task));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().asAppError().httpStatus(), 500);
    // One source plus four sent references makes five images. At 1.5 s each, the gate moves the
    // next allowed request 7.5 s past the send.
    EXPECT_EQ(gate.nextAllowedRequest() - sentAt, std::chrono::duration_cast<Clock::Duration>(7500ms));
    EXPECT_TRUE(leftoverMultipartFiles().isEmpty());

    const QByteArray &body = transport->requests().first().body;
    // Without the flag, the source is named primary_product_source.
    EXPECT_TRUE(body.contains("filename=\"primary_product_source.jpeg\""));
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(body.contains(QStringLiteral("filename=\"auxiliary_reference_%1.webp\"").arg(i).toLatin1()));
    EXPECT_FALSE(body.contains("auxiliary_reference_5"));
    EXPECT_EQ(body.count("Content-Type: image/webp"), 4);
    // PNG output sends no output_compression field.
    EXPECT_FALSE(body.contains("output_compression"));
}

// Each bad input fails before any request is built, and no multipart file is left behind.
TEST_F(EditRequestTest, UploadProblemsEndBeforeAnythingIsSent)
{
    // big is one byte over exact and fails alone. The two padded files are refused together
    // although each is smaller than exact, so the sum of all images is limited as well.
    const QByteArray padded = png + QByteArray(20'000'000, '\0');
    const QString big = file("big.png", png + QByteArray(25'000'001 - png.size(), '\0'));
    const QString exact = file("exact.png", png + QByteArray(25'000'000 - png.size(), '\0'));
    const QString twentyA = file("a.png", padded);
    const QString twentyB = file("b.png", padded);
    const QString link = folder.filePath("link.png");
    ASSERT_TRUE(QFile::link(file("target.png", png), link));
    QDir(folder.path()).mkdir("folder.png");
    struct Row
    {
        const char *name;
        QString image;
        QStringList references;
        std::optional<AppError::Kind> kind; // none: the file system's own error
    };
    // A .gif name fails even with PNG bytes, a header declaring 70,000 by 70,000 fails without
    // decoding, and a symbolic link fails even when it points to a valid PNG.
    const QList<Row> rows{
        {"missing file", folder.filePath("gone.png"), {}, std::nullopt},
        {"missing reference", file("ok.png", png), {folder.filePath("gone.jpg")}, std::nullopt},
        {"unknown extension", file("image.gif", png), {}, AppError::Kind::invalidImage},
        {"no image", file("text.png", "not an image"), {}, AppError::Kind::invalidImage},
        {"unsafe header", file("huge.png", pngDeclaring(70'000, 70'000)), {}, AppError::Kind::invalidImage},
        {"symbolic link", link, {}, AppError::Kind::invalidImage},
        {"folder", folder.filePath("folder.png"), {}, AppError::Kind::invalidImage},
        {"one image too large", big, {}, AppError::Kind::imageTooLarge},
        {"all images too large", twentyA, {twentyB}, AppError::Kind::imageTooLarge},
        {"exactly the limit, then more", exact, {twentyA}, AppError::Kind::imageTooLarge},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto result = awaitResult(client().edit(row.image, row.references, QStringLiteral("x"), false, {}));
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(appErrorKind(result.error()), row.kind);
        // A missing file reports the file system's error as ServiceError other, still with a
        // readable description.
        if (!row.kind) {
            EXPECT_EQ(result.error().kind(), ServiceError::Kind::other);
            EXPECT_FALSE(result.error().localizedDescription().isEmpty());
        }
        EXPECT_TRUE(leftoverMultipartFiles().isEmpty());
    }
    EXPECT_TRUE(transport->requests().isEmpty());
}
