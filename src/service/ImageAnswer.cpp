#include "service/ImageAnswer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonObject>

#include "base/Background.h"
#include "base/Json.h"
#include "model/ImageResourceValidator.h"

namespace lumerant::ImageAnswer {

namespace {

ServiceError invalidResponse()
{
    return ServiceError(AppError::invalidResponse());
}

// The Base64 text of the one image, or the error.
Result<QString, ServiceError> imageText(const QByteArray &body)
{
    // A success whose body is no JSON (a page served as JSON) is an invalid answer, not a network failure.
    const auto parsed = parseJsonDocument(body);
    if (!parsed || !parsed.value().isObject())
        return invalidResponse();
    const QJsonValue data = parsed.value().toObject().value(QStringLiteral("data"));
    if (!data.isArray() || data.toArray().size() != 1 || !data.toArray().first().isObject())
        return invalidResponse();
    const QJsonValue text = data.toArray().first().toObject().value(QStringLiteral("b64_json"));
    if (!text.isString())
        return invalidResponse();
    return text.toString();
}

qsizetype skipSpace(const QByteArray &body, qsizetype at)
{
    while (at < body.size() && (body[at] == ' ' || body[at] == '\t' || body[at] == '\n' || body[at] == '\r'))
        ++at;
    return at;
}

// Each character's value in Base64, 64 or more for any outside the alphabet ('=' too).
constexpr std::array<quint8, 256> base64Values = [] {
    std::array<quint8, 256> values{};
    values.fill(0xff);
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (size_t i = 0; i < alphabet.size(); ++i)
        values[quint8(alphabet[i])] = quint8(i);
    return values;
}();

// The three bytes of the four Base64 characters at `in` written to `out`, which may overlap them
// (they are read first); false, with nothing written, when one is outside the alphabet.
bool decodeFour(const char *in, char *out)
{
    const quint32 a = base64Values[quint8(in[0])], b = base64Values[quint8(in[1])];
    const quint32 c = base64Values[quint8(in[2])], d = base64Values[quint8(in[3])];
    if ((a | b | c | d) > 63)
        return false;
    const quint32 bits = a << 18 | b << 12 | c << 6 | d;
    out[0] = char(bits >> 16);
    out[1] = char(bits >> 8);
    out[2] = char(bits);
    return true;
}

// The Base64 `text` (whole fours, padding only at its end) checked and decoded in one pass into
// `out`, which may lie in the text's own buffer anywhere up to where the text starts. Returns the
// size of the bytes; at anything else none, with `done` the characters decoded before it, each
// four into three bytes. Written by hand: Qt's decoder is about ten times slower, and this runs
// while a paid answer is not yet on disk.
std::optional<qsizetype> decodeBase64(QByteArrayView text, char *out, qsizetype &done)
{
    done = 0;
    if (text.isEmpty() || text.size() % 4 != 0)
        return std::nullopt;
    for (; done < text.size() - 4; done += 4) {
        if (!decodeFour(text.data() + done, out + done / 4 * 3))
            return std::nullopt;
    }
    std::array<char, 4> last;
    std::copy_n(text.data() + done, 4, last.begin());
    const qsizetype padding = last[3] != '=' ? 0 : last[2] != '=' ? 1 : 2;
    std::fill_n(last.end() - padding, padding, 'A');
    if (!decodeFour(last.data(), out + done / 4 * 3))
        return std::nullopt;
    return done / 4 * 3 + 3 - padding;
}

// The image of the usual answer decoded in `body`'s own buffer, without parsing megabytes of JSON:
// the "b64_json" key, plain Base64 text after it, and the rest of the body (with that text left
// out) an answer of the right form to the strict parser, whose image is that text. Anything else
// (escapes in the text, the key spelt otherwise or first found as a value) is none, and leaves the
// body as it came for the strict way.
std::optional<QByteArray> imageTextInPlace(QByteArray &body)
{
    static const QByteArray key = QByteArrayLiteral("\"b64_json\"");
    const qsizetype found = body.indexOf(key);
    if (found < 0)
        return std::nullopt;
    qsizetype at = skipSpace(body, found + key.size());
    if (at >= body.size() || body[at] != ':')
        return std::nullopt;
    at = skipSpace(body, at + 1);
    if (at >= body.size() || body[at] != '"')
        return std::nullopt;
    const qsizetype start = at + 1;
    const auto *closing = static_cast<const char *>(std::memchr(body.constData() + start, '"', body.size() - start));
    if (!closing)
        return std::nullopt;
    const qsizetype end = closing - body.constData();
    if (end - start > maximumBase64Characters)
        return std::nullopt;
    // The text is the answer's image only if whatever stands in its place comes out as the image:
    // an image key the parser takes instead (elsewhere or beside this one, plain or spelt with
    // escapes, "b64\u005fjson") keeps its own value whatever stands here.
    const QByteArray head = body.first(start);
    const auto readsAsImage = [&](const char *standIn) {
        const Result<QString, ServiceError> read = imageText(head + standIn + body.sliced(end));
        return read && read.value() == QLatin1StringView(standIn);
    };
    if (!readsAsImage("") || !readsAsImage("AAAA"))
        return std::nullopt;
    // The bytes go to the start of the buffer, so that nothing is moved after.
    char *buffer = body.data();
    qsizetype done = 0;
    if (const std::optional<qsizetype> size = decodeBase64(QByteArrayView(buffer + start, end - start), buffer, done)) {
        body.truncate(*size);
        return std::move(body);
    }
    // Put back for the strict way what was decoded: whole fours without padding encode back to the
    // very characters they came from.
    body.replace(0, start + done, head + QByteArray::fromRawData(buffer, done / 4 * 3).toBase64());
    return std::nullopt;
}

// The crop's pixels where they lie in `image`, which must outlive the result: copying the crop
// would hold most of a large answer's pixels twice while it is encoded.
QImage croppedInPlace(const QImage &image, QRect crop)
{
    // A row of fewer than 8 bits a pixel cannot start mid-byte; such images are small anyway.
    if (image.depth() % 8 != 0)
        return image.copy(crop);
    const uchar *first = image.constScanLine(crop.top()) + qsizetype(crop.left()) * (image.depth() / 8);
    QImage view(first, crop.width(), crop.height(), image.bytesPerLine(), image.format());
    view.setColorTable(image.colorTable());
    view.setColorSpace(image.colorSpace());
    view.setDotsPerMeterX(image.dotsPerMeterX());
    view.setDotsPerMeterY(image.dotsPerMeterY());
    view.setOffset(image.offset());
    for (const QString &key : image.textKeys())
        view.setText(key, image.text(key));
    return view;
}

} // namespace

int jpegQuality(ImageOutputQuality quality)
{
    switch (quality) {
    case ImageOutputQuality::low:
        return 80;
    case ImageOutputQuality::medium:
        return 92;
    case ImageOutputQuality::high:
        return 100;
    }
    return 92;
}

QRect cropRectangle(QSize size, double ratio)
{
    const double width = size.width();
    const double height = size.height();
    double x = 0, y = 0, w = width, h = height;
    if (ratio < width / height) {
        w = ratio * height;
        x = (width - w) * 0.5;
    } else if (ratio > width / height) {
        h = width / ratio;
        y = (height - h) * 0.5;
    }
    const int left = static_cast<int>(std::floor(x));
    const int top = static_cast<int>(std::floor(y));
    const int right = static_cast<int>(std::ceil(x + w));
    const int bottom = static_cast<int>(std::ceil(y + h));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(QRect(QPoint(0, 0), size));
}

qint64 maximumConvertedBytes()
{
    // An encoder writes at most about the decoded pixels' bytes (PNG stores incompressible rows
    // with a few bytes of framing each; JPEG at quality 100 stays below them); a quarter more
    // leaves room for headers, colour profiles and text chunks.
    const qint64 budget = ImageResourceValidator::decodeBudgetBytes;
    return budget + budget / 4;
}

Result<QByteArray, ServiceError> imageBytes(QByteArray body)
{
    if (body.size() > maximumBodyBytes)
        return ServiceError(AppError::responseTooLarge());
    std::optional<QByteArray> decoded = imageTextInPlace(body);
    if (!decoded) {
        auto text = imageText(body);
        if (!text)
            return text.error();
        if (text.value().size() > maximumBase64Characters)
            return invalidResponse();
        decoded = JsonForms::parseBytes(text.value());
    }
    if (!decoded || decoded->isEmpty() || decoded->size() > maximumImageBytes)
        return invalidResponse();
    return *std::move(decoded);
}

Result<QByteArray, ServiceError> convertedImage(const QByteArray &received, AspectRatioOption ratio, ImageOutputFormat format,
                                                ImageOutputQuality quality)
{
    if (received.isEmpty() || received.size() > maximumImageBytes)
        return invalidResponse();
    const Result<ImageSource, AppError> source = ImageResourceValidator::source(received, maximumImageBytes);
    if (!source)
        return invalidResponse();
    // Held until the answer is encoded, which reads its pixels where they lie: a large image keeps
    // its place of the large-decode permit meanwhile.
    const DecodedImage full = ImageResourceValidator::fullImage(source.value());
    // A photo cut short shows grey where its data stop: shown from a user's folder that is what is
    // there, but as a paid result it is a broken answer.
    if (full.isNull() || full.endedEarly())
        return invalidResponse();
    const QImage &image = full.image();

    const std::optional<double> target = AspectRatios::targetRatio(ratio);
    if (!target)
        return received;

    const QRect crop = cropRectangle(image.size(), *target);
    const QByteArray wantedType = format == ImageOutputFormat::png ? QByteArray("png") : QByteArray("jpeg");
    const bool sameType = full.format() == wantedType;
    if (crop == image.rect() && sameType)
        return received;
    if (crop.isEmpty())
        return invalidResponse();

    const QImage cropped = crop == image.rect() ? image : croppedInPlace(image, crop);
    if (cropped.isNull())
        return invalidResponse();
    QByteArray encoded;
    QBuffer output(&encoded);
    output.open(QIODevice::WriteOnly);
    QImageWriter writer(&output, wantedType);
    if (format == ImageOutputFormat::jpeg)
        writer.setQuality(jpegQuality(quality));
    if (!writer.write(cropped) || encoded.size() > maximumConvertedBytes())
        return invalidResponse();
    return encoded;
}

Result<QByteArray, ServiceError> validatedImage(const QByteArray &body, AspectRatioOption ratio, ImageOutputFormat format,
                                                ImageOutputQuality quality)
{
    const Result<QByteArray, ServiceError> received = imageBytes(body);
    if (!received)
        return received.error();
    return convertedImage(received.value(), ratio, format, quality);
}

QCoro::Task<Result<QByteArray, ServiceError>> imageBytesInBackground(QByteArray body)
{
    // Shared rather than copied with the task, so that the decode has the body's only reference
    // and can work in its buffer.
    const auto held = std::make_shared<QByteArray>(std::move(body));
    auto extract = [held] { return imageBytes(std::move(*held)); };
    co_return co_await runInBackground(extract, BackgroundPriority::PaidAnswers);
}

QCoro::Task<Result<QByteArray, ServiceError>> convertedImageInBackground(QByteArray received, AspectRatioOption ratio,
                                                                         ImageOutputFormat format, ImageOutputQuality quality)
{
    const auto convert = [received, ratio, format, quality] { return convertedImage(received, ratio, format, quality); };
    co_return co_await runInBackground(convert, BackgroundPriority::ImageDecoding);
}

} // namespace lumerant::ImageAnswer
