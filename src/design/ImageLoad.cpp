#include "design/ImageLoad.h"

#include <QDir>
#include <QPointer>

#include "library/ImageThumbnailLoader.h"

namespace lumerant {
namespace {

ImageLoad::Loader thumbnailLoader()
{
    return [](QString path, int size) { return ImageThumbnailLoader::load(std::move(path), size); };
}

ImageLoad::Loader &currentLoader()
{
    static ImageLoad::Loader loader = thumbnailLoader();
    return loader;
}

} // namespace

ImageLoad::ImageLoad(QObject *parent)
    : QObject(parent)
{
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

void ImageLoad::retry()
{
    ++m_revision;
    restart();
}

void ImageLoad::restart()
{
    const QString key = keyFor(m_source, m_revision);
    m_key = key;
    m_image = QImage();
    m_status = QStringLiteral("loading");
    Q_EMIT keyChanged();
    Q_EMIT loaded();
    if (m_source.isEmpty())
        return;
    QCoro::connect(load(key, QDir::cleanPath(m_source.toLocalFile()), m_maxPixelSize), this, [] {});
}

QCoro::Task<> ImageLoad::load(QString key, QString path, int maxPixelSize)
{
    QPointer<ImageLoad> self(this);
    const QImage image = co_await currentLoader()(path, maxPixelSize);
    // Superseded by a newer source or a retry: the newer load owns the picture.
    if (!self || self->m_key != key)
        co_return;
    self->m_image = image;
    self->m_status = image.isNull() ? QStringLiteral("failed") : QStringLiteral("ready");
    Q_EMIT self->loaded();
}

} // namespace lumerant
