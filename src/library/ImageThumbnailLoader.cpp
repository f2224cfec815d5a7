#include "library/ImageThumbnailLoader.h"

#include "base/Background.h"
#include "model/ImageResourceValidator.h"

namespace lumerant {

QImage ImageThumbnailLoader::loadBlocking(const QString &path, int maxPixelSize, const CancelToken &cancel, Purpose purpose)
{
    // A fast scroll queues many loads whose items are gone before their turn: each costs only this.
    if (cancel.isCancelled())
        return {};
    // The thumbnail checks the header limits on the very reader it decodes from.
    const DecodePriority priority = purpose == Purpose::preview ? DecodePriority::awaited : DecodePriority::thumbnail;
    return ImageResourceValidator::thumbnail(ImageSource::file(path), maxPixelSize, cancel, priority);
}

QCoro::Task<QImage> ImageThumbnailLoader::load(QString path, int maxPixelSize, CancelToken cancel, Purpose purpose)
{
    auto work = [path, maxPixelSize, cancel, purpose] { return loadBlocking(path, maxPixelSize, cancel, purpose); };
    const BackgroundPriority pool =
        purpose == Purpose::preview ? BackgroundPriority::ImageDecoding : BackgroundPriority::Thumbnail;
    co_return co_await runInBackground(work, pool);
}

} // namespace lumerant
