#pragma once

#include <QCoroTask>

#include <QImage>
#include <QString>

#include "base/CancelToken.h"

namespace lumerant {

// Display thumbnails for the views, decoded at their target size off the GUI thread with the
// image's orientation applied. Images that fail the image checks give a null image.
class ImageThumbnailLoader
{
public:
    ImageThumbnailLoader() = delete;

    // Who waits for the picture. A thumbnail of a list, a gallery or the history decodes on the
    // thumbnail pool, behind the thumbnails asked for before it; a preview the user opened on the
    // decoding pool, ahead of every thumbnail, also for the large-decode permit.
    enum class Purpose { thumbnail, preview };

    // At most maxPixelSize pixels on the longer side (smaller images keep their size); one
    // device-independent pixel per image pixel. Null when the file is missing, no safe image or
    // corrupt past its header (a bad checksum, cut short).
    // A cancelled token drops a load that has not started and ends one under way or waiting for the
    // large-decode permit, with a null image.
    static QCoro::Task<QImage> load(QString path, int maxPixelSize, CancelToken cancel = {},
                                    Purpose purpose = Purpose::thumbnail);
    // The blocking work behind load().
    static QImage loadBlocking(const QString &path, int maxPixelSize, const CancelToken &cancel = {},
                               Purpose purpose = Purpose::thumbnail);
};

} // namespace lumerant
