#pragma once

#include <QCoroTask>

#include <QImage>
#include <QString>

#include "base/CancelToken.h"

namespace lumerant {

// Display thumbnails for the views, decoded at their target size on a low-priority thread of the
// image-decoding pool with the image's orientation applied. Images that fail the image checks give
// a null image.
class ImageThumbnailLoader
{
public:
    ImageThumbnailLoader() = delete;

    // At most maxPixelSize pixels on the longer side (smaller images keep their size); one
    // device-independent pixel per image pixel. Null when the file is missing, no safe image or
    // corrupt past its header (a bad checksum, cut short).
    // A cancelled token drops a load that has not started and ends one under way, with a null image.
    static QCoro::Task<QImage> load(QString path, int maxPixelSize, CancelToken cancel = {});
    // The blocking work behind load().
    static QImage loadBlocking(const QString &path, int maxPixelSize, const CancelToken &cancel = {});
};

} // namespace lumerant
