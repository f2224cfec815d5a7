#pragma once

#include <functional>

#include <QImage>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include "base/CancelToken.h"
#include "library/ImageThumbnailLoader.h"

namespace lumerant {

// Loads one image file for a view, off the GUI thread, at a maximum pixel size. The load is keyed
// by "<standardised path>#<revision>": a new source or a retry starts a new load at once (back
// to the loading look), and a load whose key is no longer current when it finishes is dropped, so
// a slow old file can never replace a newer picture. A superseded load, and the load of an ImageLoad
// that is destroyed (its delegate scrolled away), is cancelled: dropped before it decodes, ended
// while it decodes.
class ImageLoad : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(int maxPixelSize READ maxPixelSize WRITE setMaxPixelSize NOTIFY maxPixelSizeChanged)
    // A preview the user opened and waits for, decoded ahead of every thumbnail. A change applies
    // from the next load on.
    Q_PROPERTY(bool preview READ preview WRITE setPreview NOTIFY previewChanged)
    Q_PROPERTY(int revision READ revision NOTIFY keyChanged)
    Q_PROPERTY(QString key READ key NOTIFY keyChanged)
    // "loading", "ready" or "failed"
    Q_PROPERTY(QString status READ status NOTIFY loaded)
    Q_PROPERTY(QImage image READ image NOTIFY loaded)
    Q_PROPERTY(QSize imageSize READ imageSize NOTIFY loaded)

public:
    struct Request
    {
        QString path;
        int maxPixelSize = 0;
        // Cancelled once nobody will show the picture.
        CancelToken cancel;
        ImageThumbnailLoader::Purpose purpose = ImageThumbnailLoader::Purpose::thumbnail;
    };
    using Loader = std::function<QCoro::Task<QImage>(Request request)>;

    explicit ImageLoad(QObject *parent = nullptr);
    ~ImageLoad() override;

    // The decoder every ImageLoad uses; tests install one whose completion they control. An empty
    // loader puts back the thumbnail loader.
    static void setLoader(Loader loader);
    static QString keyFor(const QUrl &source, int revision);

    QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    int maxPixelSize() const { return m_maxPixelSize; }
    void setMaxPixelSize(int size);
    bool preview() const { return m_purpose == ImageThumbnailLoader::Purpose::preview; }
    void setPreview(bool preview);
    int revision() const { return m_revision; }
    QString key() const { return m_key; }
    QString status() const { return m_status; }
    QImage image() const { return m_image; }
    QSize imageSize() const { return m_image.size(); }

    // Made in QML, the first load starts once every property is set.
    void classBegin() override;
    void componentComplete() override;

    // Loads the same file again.
    Q_INVOKABLE void retry();

Q_SIGNALS:
    void sourceChanged();
    void maxPixelSizeChanged();
    void previewChanged();
    void keyChanged();
    void loaded();

private:
    void restart();
    QCoro::Task<> load(QString key, Request request);

    QUrl m_source;
    int m_maxPixelSize = 320;
    int m_revision = 0;
    ImageThumbnailLoader::Purpose m_purpose = ImageThumbnailLoader::Purpose::thumbnail;
    // The running load's.
    CancelToken m_cancel;
    bool m_completing = false;
    bool m_restartDeferred = false;
    QString m_key;
    QString m_status = QStringLiteral("loading");
    QImage m_image;
};

} // namespace lumerant
