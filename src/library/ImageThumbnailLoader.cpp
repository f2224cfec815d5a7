#include "library/ImageThumbnailLoader.h"

#include "base/Background.h"
#include "model/ImageResourceValidator.h"

namespace lumerant {

QImage ImageThumbnailLoader::loadBlocking(const QString &path, int maxPixelSize)
{
    const ImageSource source = ImageSource::file(path);
    if (!ImageResourceValidator::isSafe(source))
        return {};
    return ImageResourceValidator::thumbnail(source, maxPixelSize);
}

QCoro::Task<QImage> ImageThumbnailLoader::load(QString path, int maxPixelSize)
{
    auto work = [path, maxPixelSize] { return loadBlocking(path, maxPixelSize); };
    co_return co_await runInBackground(work);
}

} // namespace lumerant
