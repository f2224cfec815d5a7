#include "library/ImageThumbnailLoader.h"

#include "base/Background.h"
#include "model/ImageResourceValidator.h"

namespace lumerant {

QImage ImageThumbnailLoader::loadBlocking(const QString &path, int maxPixelSize, const CancelToken &cancel)
{
    // The thumbnail checks the header limits on the very reader it decodes from.
    return ImageResourceValidator::thumbnail(ImageSource::file(path), maxPixelSize, cancel);
}

QCoro::Task<QImage> ImageThumbnailLoader::load(QString path, int maxPixelSize, CancelToken cancel)
{
    auto work = [path, maxPixelSize, cancel] { return loadBlocking(path, maxPixelSize, cancel); };
    co_return co_await runInBackground(work, BackgroundPriority::ImageDecoding);
}

} // namespace lumerant
