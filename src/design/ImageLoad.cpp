/*
 * Runs each ImageLoad's loads. A change of source, of size or a retry calls restart, which cancels
 * the running load, clears the image back to "loading" and starts a coroutine through the one
 * loader every instance shares. The coroutine writes its picture back only when its key is still
 * the current one. setLoader swaps that shared loader for all instances at once.
 */
#include "design/ImageLoad.h"

#include <utility>

#include <QDir>
#include <QPointer>

namespace lumerant {
namespace {

ImageLoad::Loader thumbnailLoader()
{
    return [](ImageLoad::Request request) {
        return ImageThumbnailLoader::load(std::move(request.path), request.maxPixelSize, std::move(request.cancel),
                                          request.purpose);
    };
}

ImageLoad::Loader &currentLoader()
{
    // A function-local static, built on first use. Every ImageLoad calls through it, so setLoader
    // affects loads started afterwards in all of them.
    static ImageLoad::Loader loader = thumbnailLoader();
    return loader;
}

} // namespace

ImageLoad::ImageLoad(QObject *parent)
    : QObject(parent)
{
}

ImageLoad::~ImageLoad()
{
    m_cancel.cancel();
}

void ImageLoad::setLoader(Loader loader)
{
    currentLoader() = loader ? std::move(loader) : thumbnailLoader();
}

QString ImageLoad::keyFor(const QUrl &source, int revision)
{
    const QString path = source.isLocalFile() ? QDir::cleanPath(source.toLocalFile()) : source.toString();
    return path + QLatin1Char('#') + QString::number(revision);
}

void ImageLoad::setSource(const QUrl &source)
{
    if (m_source == source)
        return;
    m_source = source;
    Q_EMIT sourceChanged();
    restart();
}

void ImageLoad::setMaxPixelSize(int size)
{
    if (m_maxPixelSize == size)
        return;
    m_maxPixelSize = size;
    Q_EMIT maxPixelSizeChanged();
    restart();
}

void ImageLoad::classBegin()
{
    m_completing = true;
}

void ImageLoad::componentComplete()
{
    m_completing = false;
    if (std::exchange(m_restartDeferred, false))
        restart();
}

void ImageLoad::setPreview(bool preview)
{
    if (preview == this->preview())
        return;
    m_purpose = preview ? ImageThumbnailLoader::Purpose::preview : ImageThumbnailLoader::Purpose::thumbnail;
    Q_EMIT previewChanged();
}

void ImageLoad::retry()
{
    ++m_revision;
    restart();
}

void ImageLoad::restart()
{
    // While QML is still setting properties, each setter's restart is only noted.
    // componentComplete then runs it once, with every property in place.
    if (m_completing) {
        m_restartDeferred = true;
        return;
    }
    m_cancel.cancel();
    m_cancel = CancelToken();
    const QString key = keyFor(m_source, m_revision);
    m_key = key;
    m_image = QImage();
    m_status = QStringLiteral("loading");
    // Emitted even for an empty source, so a view drops its old picture. With no source the status
    // stays "loading".
    Q_EMIT keyChanged();
    Q_EMIT loaded();
    if (m_source.isEmpty())
        return;
    m_cancel = CancelToken::create();
    Request request{QDir::cleanPath(m_source.toLocalFile()), m_maxPixelSize, m_cancel, m_purpose};
    // The result is not used here. load writes it back itself.
    QCoro::connect(load(key, std::move(request)), this, [] {});
}

QCoro::Task<> ImageLoad::load(QString key, Request request)
{
    // The object can be destroyed while the load is awaited, so it is reached afterwards only
    // through this guard.
    QPointer<ImageLoad> self(this);
    const QImage image = co_await currentLoader()(std::move(request));
    // Superseded by a newer source or a retry: the newer load owns the picture.
    if (!self || self->m_key != key)
        co_return;
    self->m_image = image;
    self->m_status = image.isNull() ? QStringLiteral("failed") : QStringLiteral("ready");
    Q_EMIT self->loaded();
}

} // namespace lumerant
