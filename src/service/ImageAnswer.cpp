#include "service/ImageAnswer.h"

#include <cmath>
#include <memory>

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

bool isBase64Character(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
}

qsizetype skipSpace(const QByteArray &body, qsizetype at)
{
    while (at < body.size() && (body[at] == ' ' || body[at] == '\t' || body[at] == '\n' || body[at] == '\r'))
        ++at;
    return at;
}

// The image of the usual answer decoded in `body`'s own buffer, without parsing megabytes of JSON:
// the one "b64_json" key, plain Base64 text after it, and the rest of the body (with that text
// left out) an answer of the right form to the strict parser, whose image is that text. Anything
// else (escapes in the text, the key twice) is none, and goes the strict way.
std::optional<QByteArray> imageTextInPlace(QByteArray &body)
{
    static const QByteArray key = QByteArrayLiteral("\"b64_json\"");
    const qsizetype found = body.indexOf(key);
    if (found < 0 || body.indexOf(key, found + key.size()) >= 0)
        return std::nullopt;
    qsizetype at = skipSpace(body, found + key.size());
    if (at >= body.size() || body[at] != ':')
        return std::nullopt;
    at = skipSpace(body, at + 1);
    if (at >= body.size() || body[at] != '"')
        return std::nullopt;
    const qsizetype start = at + 1;
    qsizetype end = start;
    while (end < body.size() && isBase64Character(body[end]))
        ++end;
    const qsizetype length = end - start;
    if (end >= body.size() || body[end] != '"' || length > maximumBase64Characters || length % 4 != 0)
        return std::nullopt;
    // Padding only at the end, so that the decode below cannot fail half-way.
    const qsizetype padding = body.indexOf('=', start);
    if (padding >= 0 && padding < end && (padding < end - 2 || body[end - 1] != '='))
        return std::nullopt;
    // The text is the answer's image only if whatever stands in its place comes out as the image:
    // an image key spelt with escapes ("b64\u005fjson"), elsewhere or beside this one, keeps its
    // own value whatever stands here.
    const auto readsAsImage = [&](const char *standIn) {
        const Result<QString, ServiceError> read = imageText(body.first(start) + standIn + body.sliced(end));
        return read && read.value() == QLatin1StringView(standIn);
    };
    if (!readsAsImage("") || !readsAsImage("AAAA"))
        return std::nullopt;
    body.truncate(end);
    body.remove(0, start);
    QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(std::move(body), QByteArray::AbortOnBase64DecodingErrors);
    // The body is spent by now: a text that would not decode is no image, not a reason to parse.
    return decoded ? std::move(decoded.decoded) : QByteArray();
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
    if (!writer.write(cropped))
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
    co_return co_await runInBackground(extract, BackgroundPriority::ImageDecoding);
}

QCoro::Task<Result<QByteArray, ServiceError>> convertedImageInBackground(QByteArray received, AspectRatioOption ratio,
                                                                         ImageOutputFormat format, ImageOutputQuality quality)
{
    const auto convert = [received, ratio, format, quality] { return convertedImage(received, ratio, format, quality); };
    co_return co_await runInBackground(convert, BackgroundPriority::ImageDecoding);
}

} // namespace lumerant::ImageAnswer
