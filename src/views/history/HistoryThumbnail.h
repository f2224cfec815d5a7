#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include "base/CancelToken.h"
#include "base/PropertyChangeNotifier.h"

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
    Q_MOC_INCLUDE("views/history/HistoryPage.h")
    Q_PROPERTY(QStringList paths READ paths WRITE setPaths NOTIFY pathsChanged)
    Q_PROPERTY(bool isLegacy READ isLegacy WRITE setIsLegacy NOTIFY isLegacyChanged)
    Q_PROPERTY(qint64 expectedCount READ expectedCount WRITE setExpectedCount NOTIFY expectedCountChanged)
    // The history page whose desktop actions open and reveal act through (named with its
    // namespace: QML tooling matches a property's type by its full name).
    Q_PROPERTY(lumerant::HistoryPage *page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(QImage image READ image NOTIFY imageChanged)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY hasImageChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString previewPath READ previewPath NOTIFY previewPathChanged)
    Q_PROPERTY(bool canAct READ canAct NOTIFY canActChanged)
    Q_PROPERTY(int availableCount READ availableCount NOTIFY availableCountChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(bool showsSteps READ showsSteps NOTIFY showsStepsChanged)
    Q_PROPERTY(QString badgeText READ badgeText NOTIFY badgeTextChanged)
    Q_PROPERTY(QString placeholderSymbol READ placeholderSymbol NOTIFY placeholderSymbolChanged)
    Q_PROPERTY(QString placeholderKey READ placeholderKey NOTIFY placeholderKeyChanged)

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
    HistoryPage *page() const;
    void setPage(HistoryPage *page);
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
    void isLegacyChanged();
    void expectedCountChanged();
    void pageChanged();
    void imageChanged();
    void hasImageChanged();
    void isLoadingChanged();
    void previewPathChanged();
    void canActChanged();
    void availableCountChanged();
    void selectedIndexChanged();
    void showsStepsChanged();
    void badgeTextChanged();
    void placeholderSymbolChanged();
    void placeholderKeyChanged();

private:
    enum class Action { open, reveal };

    void keyChanged();
    void startReload();
    static QCoro::Task<> reload(QPointer<HistoryThumbnail> self, quint64 generation, QStringList paths, int index,
                                CancelToken cancel);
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
    // The current reload's: cancelled with every change of key and when the card goes, so a
    // thumbnail nobody will see is not decoded.
    CancelToken m_reloadCancel;
    // The read-outs of the loaded files and the position; the inputs QML sets announce themselves.
    PropertyChangeNotifier m_notifier{*this, {"pathsChanged", "isLegacyChanged", "expectedCountChanged", "pageChanged"}};
};

} // namespace lumerant
