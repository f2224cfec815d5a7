#pragma once

#include <QByteArray>
#include <QRect>
#include <QSize>

#include <QCoroTask>

#include "base/Result.h"
#include "model/GenerationOptions.h"
#include "service/ServiceError.h"

namespace lumerant {

// The image in a generation or edit answer ({"data": [{"b64_json": …}]}), and its conversion:
// checked, cut to the requested aspect ratio around its centre and encoded in the requested
// format. Blocking and thread-safe: run it off the GUI thread.
namespace ImageAnswer {

inline constexpr qint64 maximumBodyBytes = 40'000'000;
inline constexpr qsizetype maximumBase64Characters = 33'333'341;
inline constexpr qint64 maximumImageBytes = 25'000'000;
// The most a converted image may hold: the encoded form of the largest image a decode may make,
// with room for the format's own overhead. A square cut saved as PNG can be several times the size
// of the JPEG it came from, so maximumImageBytes, which bounds what the backend sends, is no bound
// for it.
qint64 maximumConvertedBytes();

// The image bytes of an answer as the backend sent them, before any decode: what is staged on
// disk the moment the answer is in. Too large a body is responseTooLarge, any other problem with
// the answer (a body that is no JSON at all too) invalidResponse. Takes the body, whose buffer it
// decodes in place.
Result<QByteArray, ServiceError> imageBytes(QByteArray body);

// The image of `received` (imageBytes()) checked, cut to `ratio` and encoded as `format`: what the
// job's file holds. The bytes come back untouched when they already have the ratio and the type.
Result<QByteArray, ServiceError> convertedImage(const QByteArray &received, AspectRatioOption ratio, ImageOutputFormat format,
                                                ImageOutputQuality quality);

// imageBytes() and convertedImage() in one.
Result<QByteArray, ServiceError> validatedImage(const QByteArray &body, AspectRatioOption ratio, ImageOutputFormat format,
                                                ImageOutputQuality quality);

// imageBytes() on the pool that takes paid bytes to the disk, where no decode can hold it up.
QCoro::Task<Result<QByteArray, ServiceError>> imageBytesInBackground(QByteArray body);
// convertedImage() on the pool of decodes someone waits for or has paid for: the answer never
// queues behind thumbnails.
QCoro::Task<Result<QByteArray, ServiceError>> convertedImageInBackground(QByteArray received, AspectRatioOption ratio,
                                                                         ImageOutputFormat format, ImageOutputQuality quality);

// The centred rectangle of `ratio` (width / height) in an image of `size`, rounded outwards to
// whole pixels and kept within the image.
QRect cropRectangle(QSize size, double ratio);

// JPEG quality: low 80, medium 92, high 100.
int jpegQuality(ImageOutputQuality quality);

} // namespace ImageAnswer

} // namespace lumerant
