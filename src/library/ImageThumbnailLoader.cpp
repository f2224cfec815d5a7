#include "library/ImageThumbnailLoader.h"

#include "base/Background.h"
#include "model/ImageResourceValidator.h"

namespace lumerant {

QImage ImageThumbnailLoader::loadBlocking(const QString &path, int maxPixelSize)
{
    // The thumbnail checks the header limits on the very reader it decodes from.
    return ImageResourceValidator::thumbnail(ImageSource::file(path), maxPixelSize);
}

QCoro::Task<QImage> ImageThumbnailLoader::load(QString path, int maxPixelSize)
{
    auto work = [path, maxPixelSize] { return loadBlocking(path, maxPixelSize); };
    co_return co_await runInBackground(work, BackgroundPriority::ImageDecoding);
}

} // namespace lumerant
