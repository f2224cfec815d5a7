#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace lumerant {

class DesktopActions;
class HistoryPage;

// The square preview of a history card: one thumbnail of the record's output images that still
// exist, the position among them, stepping with wrap-around, and open and reveal of the image
// shown. The files are looked at again whenever the paths, the position or the application's
// activity changes (the reload key); a reload's result applies only while its key is current, so
// the picture always matches the badge and the file that open and reveal act on.
class HistoryThumbnail : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList paths READ paths WRITE setPaths NOTIFY pathsChanged)
    Q_PROPERTY(bool isLegacy READ isLegacy WRITE setIsLegacy NOTIFY stateChanged)
    Q_PROPERTY(qint64 expectedCount READ expectedCount WRITE setExpectedCount NOTIFY stateChanged)
    // The history page whose desktop actions open and reveal act through.
    Q_PROPERTY(QObject *page READ pageObject WRITE setPageObject NOTIFY stateChanged)
    Q_PROPERTY(QImage image READ image NOTIFY stateChanged)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY stateChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(QString previewPath READ previewPath NOTIFY stateChanged)
    Q_PROPERTY(bool canAct READ canAct NOTIFY stateChanged)
    Q_PROPERTY(int availableCount READ availableCount NOTIFY stateChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY stateChanged)
    Q_PROPERTY(bool showsSteps READ showsSteps NOTIFY stateChanged)
    Q_PROPERTY(QString badgeText READ badgeText NOTIFY stateChanged)
    Q_PROPERTY(QString placeholderSymbol READ placeholderSymbol NOTIFY stateChanged)
    Q_PROPERTY(QString placeholderKey READ placeholderKey NOTIFY stateChanged)

public:
    static constexpr int thumbnailPixels = 420;

    explicit HistoryThumbnail(QObject *parent = nullptr);
    ~HistoryThumbnail() override;

    const QStringList &paths() const { return m_paths; }
    void setPaths(const QStringList &paths);
    bool isLegacy() const { return m_isLegacy; }
    void setIsLegacy(bool legacy);
    qint64 expectedCount() const { return m_expectedCount; }
    void setExpectedCount(qint64 count);
    QObject *pageObject() const;
    void setPageObject(QObject *page);
    // Lives as long as the application.
    void setDesktopActions(DesktopActions *desktop) { m_desktop = desktop; }

    const QImage &image() const { return m_image; }
    bool hasImage() const { return !m_image.isNull(); }
    bool isLoading() const { return m_isLoading; }
    const QString &previewPath() const { return m_previewPath; }
    // Open and reveal: only once the reload for the current position has found its file, so they
    // never act on the file of the position shown before a step.
    bool canAct() const { return !m_isLoading && !m_previewPath.isEmpty(); }
    int availableCount() const { return m_availableCount; }
    int selectedIndex() const { return m_selectedIndex; }
    qint64 refreshToken() const { return m_refreshToken; }
    bool showsSteps() const { return m_availableCount >= 2; }
    // "2 / 5"
    QString badgeText() const;
    // Why nothing is shown: the symbol and the text key.
    QString placeholderSymbol() const;
    QString placeholderKey() const;

    Q_INVOKABLE void previous();
    Q_INVOKABLE void next();
    // Act on the shown file only if it is still an image file at the click.
    Q_INVOKABLE void openPreview();
    Q_INVOKABLE void revealPreview();
    // The application became active: files may have come and gone meanwhile.
    Q_INVOKABLE void applicationBecameActive();

Q_SIGNALS:
    void pathsChanged();
    void stateChanged();

private:
    enum class Action { open, reveal };

    void keyChanged();
    void startReload();
    static QCoro::Task<> reload(QPointer<HistoryThumbnail> self, quint64 generation, QStringList paths, int index);
    static QCoro::Task<> act(QPointer<HistoryThumbnail> self, QString path, Action action);

    QStringList m_paths;
    bool m_isLegacy = false;
    qint64 m_expectedCount = 0;
    QPointer<HistoryPage> m_page;
    DesktopActions *m_desktop = nullptr;
    QImage m_image;
    QString m_previewPath;
    int m_availableCount = 0;
    int m_selectedIndex = 0;
    bool m_isLoading = true;
    qint64 m_refreshToken = 0;
    // Raised with every change of the reload key (paths, index, token).
    quint64 m_generation = 0;
    bool m_reloadQueued = false;
};

} // namespace lumerant
