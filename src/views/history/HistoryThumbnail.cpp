/*
 * Drives one card's preview image. It finds in the background which of the card's output paths are
 * openable images, keeps the selected one's path and loads its thumbnail; previous() and next()
 * wrap around the images that are available. Every change to what should be shown goes through
 * keyChanged(), which bumps a generation, cancels the running load and queues a single reload. A
 * reload whose generation is no longer current drops its result. Open and reveal check the file
 * again in the background and then act through the page's DesktopActions.
 */
#include "views/history/HistoryThumbnail.h"

#include <QGuiApplication>

#include "base/Background.h"
#include "library/ImageThumbnailLoader.h"
#include "views/history/HistoryPage.h"
#include "views/queue/QueueDesktopActions.h"
#include "views/common/ImageFiles.h"

namespace lumerant {

HistoryThumbnail::HistoryThumbnail(QObject *parent) : QObject(parent)
{
    // Files may have appeared or gone while the application was inactive, so becoming active
    // reloads the preview.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            applicationBecameActive();
    });
    // The first load is only queued, so properties the view sets right after construction are part
    // of the same reload.
    keyChanged();
    m_notifier.remember();
}

HistoryThumbnail::~HistoryThumbnail()
{
    // Stops a load still running for a card that is being destroyed.
    m_reloadCancel.cancel();
}

void HistoryThumbnail::setPaths(const QStringList &paths)
{
    // Compared as a list: no separator character inside a path can make two lists look alike.
    if (paths == m_paths)
        return;
    m_paths = paths;
    Q_EMIT pathsChanged();
    keyChanged();
}

void HistoryThumbnail::setIsLegacy(bool legacy)
{
    if (legacy == m_isLegacy)
        return;
    m_isLegacy = legacy;
    Q_EMIT isLegacyChanged();
    m_notifier.notify();
}

void HistoryThumbnail::setExpectedCount(qint64 count)
{
    if (count == m_expectedCount)
        return;
    m_expectedCount = count;
    Q_EMIT expectedCountChanged();
    m_notifier.notify();
}

HistoryPage *HistoryThumbnail::page() const
{
    return m_page;
}

void HistoryThumbnail::setPage(HistoryPage *page)
{
    if (page == m_page)
        return;
    m_page = page;
    // The desktop actions come from the page; with no page they are null and act() does nothing.
    m_desktop = m_page ? m_page->desktopActions() : nullptr;
    Q_EMIT pageChanged();
}

QString HistoryThumbnail::badgeText() const
{
    // Shown one-based: index 0 of 3 available images reads "1 / 3".
    return QStringLiteral("%1 / %2").arg(m_selectedIndex + 1).arg(m_availableCount);
}

QString HistoryThumbnail::placeholderSymbol() const
{
    return m_isLegacy ? QStringLiteral("photo") : QStringLiteral("exclamationmark.triangle.fill");
}

QString HistoryThumbnail::placeholderKey() const
{
    if (m_isLegacy)
        return QStringLiteral("historyLegacyPreview");
    // A record that expected no images has no preview; one that expected some has images that are
    // missing.
    return m_expectedCount == 0 ? QStringLiteral("historyNoPreview") : QStringLiteral("historyImageMissing");
}

void HistoryThumbnail::previous()
{
    if (m_availableCount == 0)
        return;
    // Adding m_availableCount keeps the result non-negative: from index 0 of 3 images, (0 - 1 + 3)
    // % 3 = 2, the last image.
    m_selectedIndex = (m_selectedIndex - 1 + m_availableCount) % m_availableCount;
    keyChanged();
}

void HistoryThumbnail::next()
{
    if (m_availableCount == 0)
        return;
    m_selectedIndex = (m_selectedIndex + 1) % m_availableCount;
    keyChanged();
}

void HistoryThumbnail::applicationBecameActive()
{
    ++m_refreshToken;
    keyChanged();
}

void HistoryThumbnail::openPreview()
{
    if (canAct())
        QCoro::connect(act(this, m_previewPath, Action::open), this, [] {});
}

void HistoryThumbnail::revealPreview()
{
    if (canAct())
        QCoro::connect(act(this, m_previewPath, Action::reveal), this, [] {});
}

void HistoryThumbnail::keyChanged()
{
    // A newer generation makes any reload already running drop its result when it resumes.
    ++m_generation;
    m_reloadCancel.cancel();
    // From the change of key on, until a reload for it has ended.
    m_isLoading = true;
    m_notifier.notify();
    // Properties set together (a new card, a step and a path change in one turn) load once.
    if (m_reloadQueued)
        return;
    m_reloadQueued = true;
    // Queued, so the several calls made in one turn of the event loop lead to one reload.
    QMetaObject::invokeMethod(this, &HistoryThumbnail::startReload, Qt::QueuedConnection);
}

void HistoryThumbnail::startReload()
{
    m_reloadQueued = false;
    // A fresh token for each reload, because keyChanged() cancelled the previous one.
    m_reloadCancel = CancelToken::create();
    QCoro::connect(reload(this, m_generation, m_paths, m_selectedIndex, m_reloadCancel), this, [] {});
}

QCoro::Task<> HistoryThumbnail::reload(QPointer<HistoryThumbnail> self, quint64 generation, QStringList paths, int index,
                                       CancelToken cancel)
{
    const auto check = [paths] {
        QStringList existing;
        for (const QString &path : paths) {
            if (ImageFiles::isOpenableImageFile(path))
                existing.append(path);
        }
        return existing;
    };
    // The file checks run off the GUI thread.
    const QStringList existing = co_await runInBackground(check, BackgroundPriority::UserInitiated);
    // The card is gone or its key changed while the files were checked, so a newer reload owns the
    // state.
    if (!self || generation != self->m_generation)
        co_return;
    self->m_availableCount = int(existing.size());
    // Back to the first image when the one shown has gone, in this same reload: its key is the
    // current one from here on.
    if (index >= self->m_availableCount)
        self->m_selectedIndex = index = 0;
    // value() gives an empty path when no image exists, which ends the reload with the
    // placeholder.
    self->m_previewPath = existing.value(index);
    self->m_image = QImage();
    if (self->m_previewPath.isEmpty()) {
        self->m_isLoading = false;
        self->m_notifier.notify();
        co_return;
    }
    self->m_notifier.notify();
    // The token lets a later keyChanged() stop this load.
    const QImage image = co_await ImageThumbnailLoader::load(self->m_previewPath, thumbnailPixels, cancel);
    if (!self || generation != self->m_generation)
        co_return;
    self->m_image = image;
    self->m_isLoading = false;
    self->m_notifier.notify();
}

QCoro::Task<> HistoryThumbnail::act(QPointer<HistoryThumbnail> self, QString path, Action action)
{
    const auto check = [path] { return ImageFiles::isOpenableImageFile(path); };
    const bool openable = co_await runInBackground(check, BackgroundPriority::UserInitiated);
    if (!openable || !self || !self->m_desktop)
        co_return;
    // The file is checked once more just before acting, since it may have been removed after the
    // preview was loaded.
    if (action == Action::open)
        self->m_desktop->open(path);
    else
        self->m_desktop->reveal(path);
}

} // namespace lumerant
