#include "library/ImageThumbnailLoader.h"

#include "base/Background.h"
#include "model/ImageResourceValidator.h"

namespace lumerant {

QImage ImageThumbnailLoader::loadBlocking(const QString &path, int maxPixelSize, const CancelToken &cancel)
{
    // A fast scroll queues many loads whose items are gone before their turn: each costs only this.
    if (cancel.isCancelled())
        return {};
    // The thumbnail checks the header limits on the very reader it decodes from.
    return ImageResourceValidator::thumbnail(ImageSource::file(path), maxPixelSize, cancel);
}

QCoro::Task<QImage> ImageThumbnailLoader::load(QString path, int maxPixelSize, CancelToken cancel, Purpose purpose)
{
    auto work = [path, maxPixelSize, cancel] { return loadBlocking(path, maxPixelSize, cancel); };
    const BackgroundPriority pool =
        purpose == Purpose::preview ? BackgroundPriority::ImageDecoding : BackgroundPriority::Thumbnail;
    co_return co_await runInBackground(work, pool);
}

} // namespace lumerant
