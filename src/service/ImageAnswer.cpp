#include "service/ImageAnswer.h"

#include <cmath>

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

Result<QByteArray, ServiceError> validatedImage(const QByteArray &body, AspectRatioOption ratio, ImageOutputFormat format,
                                                ImageOutputQuality quality)
{
    if (body.size() > maximumBodyBytes)
        return ServiceError(AppError::responseTooLarge());
    auto text = imageText(body);
    if (!text)
        return text.error();
    if (text.value().size() > maximumBase64Characters)
        return invalidResponse();
    std::optional<QByteArray> decoded = JsonForms::parseBytes(text.value());
    text.value().clear();
    if (!decoded || decoded->size() > maximumImageBytes)
        return invalidResponse();
    const Result<ImageSource, AppError> source = ImageResourceValidator::source(*decoded, maximumImageBytes);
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
        return *std::move(decoded);

    const QRect crop = cropRectangle(image.size(), *target);
    const QByteArray wantedType = format == ImageOutputFormat::png ? QByteArray("png") : QByteArray("jpeg");
    const bool sameType = full.format() == wantedType;
    if (crop == image.rect() && sameType)
        return *std::move(decoded);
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

QCoro::Task<Result<QByteArray, ServiceError>> validatedImageInBackground(QByteArray body, AspectRatioOption ratio,
                                                                         ImageOutputFormat format, ImageOutputQuality quality)
{
    const auto convert = [body, ratio, format, quality] { return validatedImage(body, ratio, format, quality); };
    co_return co_await runInBackground(convert, BackgroundPriority::ImageDecoding);
}

} // namespace lumerant::ImageAnswer
