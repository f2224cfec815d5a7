#pragma once

#include <QByteArray>
#include <QRect>
#include <QSize>

#include <QCoroTask>

#include "base/Result.h"
#include "model/GenerationOptions.h"
#include "service/ServiceError.h"

namespace lumerant {

// The image in a generation or edit answer ({"data": [{"b64_json": …}]}): checked, cut to the
// requested aspect ratio around its centre and encoded in the requested format. Blocking and
// thread-safe: run it off the GUI thread.
namespace ImageAnswer {

inline constexpr qint64 maximumBodyBytes = 40'000'000;
inline constexpr qsizetype maximumBase64Characters = 33'333'341;
inline constexpr qint64 maximumImageBytes = 25'000'000;

// The final image bytes. Too large a body is responseTooLarge, any other problem with the answer
// invalidResponse; a body that is no JSON at all is ServiceError::other with the parser's text.
// `original` returns the decoded bytes untouched, as does a result that already has the ratio
// and the wanted type.
Result<QByteArray, ServiceError> validatedImage(const QByteArray &body, AspectRatioOption ratio, ImageOutputFormat format,
                                                ImageOutputQuality quality);

// validatedImage() on the pool of decodes someone waits for or has paid for: the answer never
// queues behind thumbnails.
QCoro::Task<Result<QByteArray, ServiceError>> validatedImageInBackground(QByteArray body, AspectRatioOption ratio,
                                                                         ImageOutputFormat format, ImageOutputQuality quality);

// The centred rectangle of `ratio` (width / height) in an image of `size`, rounded outwards to
// whole pixels and kept within the image.
QRect cropRectangle(QSize size, double ratio);

// JPEG quality: low 80, medium 92, high 100.
int jpegQuality(ImageOutputQuality quality);

} // namespace ImageAnswer

} // namespace lumerant
