#pragma once

#include <functional>

#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace lumerant {

// Loads one image file for a view, off the GUI thread, at a maximum pixel size. The load is keyed
// by "<standardised path>#<revision>": a new source or a retry starts a new load at once (back
// to the loading look), and a load whose key is no longer current when it finishes is dropped, so
// a slow old file can never replace a newer picture.
class ImageLoad : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(int maxPixelSize READ maxPixelSize WRITE setMaxPixelSize NOTIFY maxPixelSizeChanged)
    Q_PROPERTY(int revision READ revision NOTIFY keyChanged)
    Q_PROPERTY(QString key READ key NOTIFY keyChanged)
    // "loading", "ready" or "failed"
    Q_PROPERTY(QString status READ status NOTIFY loaded)
    Q_PROPERTY(QImage image READ image NOTIFY loaded)
    Q_PROPERTY(QSize imageSize READ imageSize NOTIFY loaded)

public:
    using Loader = std::function<QCoro::Task<QImage>(QString path, int maxPixelSize)>;

    explicit ImageLoad(QObject *parent = nullptr);

    // The decoder every ImageLoad uses; tests install one whose completion they control. An empty
    // loader puts back the thumbnail loader.
    static void setLoader(Loader loader);
    static QString keyFor(const QUrl &source, int revision);

    QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    int maxPixelSize() const { return m_maxPixelSize; }
    void setMaxPixelSize(int size);
    int revision() const { return m_revision; }
    QString key() const { return m_key; }
    QString status() const { return m_status; }
    QImage image() const { return m_image; }
    QSize imageSize() const { return m_image.size(); }

    // Loads the same file again.
    Q_INVOKABLE void retry();

Q_SIGNALS:
    void sourceChanged();
    void maxPixelSizeChanged();
    void keyChanged();
    void loaded();

private:
    void restart();
    QCoro::Task<> load(QString key, QString path, int maxPixelSize);

    QUrl m_source;
    int m_maxPixelSize = 320;
    int m_revision = 0;
    QString m_key;
    QString m_status = QStringLiteral("loading");
    QImage m_image;
};

} // namespace lumerant
