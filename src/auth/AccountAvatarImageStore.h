#pragma once

#include <list>
#include <map>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QUrl>
#include <QUuid>

#include "base/SingleFlight.h"
#include "service/HttpTransport.h"

namespace lumerant {

// The profile pictures of signed-in users, in memory only: https addresses without credentials,
// at most 5,000,000 bytes a picture, 24 pictures and 20,000,000 downloaded bytes in all (least
// recently used go first), one download per address at a time. Pictures are checked from their
// header and decoded at a reduced size off the GUI thread, so that a small file can never unpack
// into hundreds of megabytes of pixels. Views ask image() while drawing and redraw when
// `revision` changes. GUI thread only.
class AccountAvatarImageStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)

public:
    static constexpr qint64 maximumCacheBytes = 20'000'000;
    static constexpr int maximumEntryCount = 24;
    static constexpr qint64 maximumImageBytes = 5'000'000;
    // The longer side a picture is decoded to; avatars are drawn far smaller.
    static constexpr int decodedSide = 512;
    // Some formats decode at full size before scaling: a picture declaring more pixels than this
    // is refused rather than unpacked (at most 64 MiB of pixels for a moment).
    static constexpr qint64 maximumDeclaredPixels = 4096 * 4096;

    explicit AccountAvatarImageStore(std::shared_ptr<HttpTransport> transport, QObject *parent = nullptr);
    ~AccountAvatarImageStore() override;

    static bool isAllowedURL(const QUrl &url);

    // The cached picture (a use, for the eviction order), or a null image.
    QImage image(const QUrl &url);
    // The picture, downloaded when not cached; a null image for any failure.
    QCoro::Task<QImage> load(QUrl url);
    void clear();

    int revision() const { return m_revision; }
    qint64 cacheBytes() const { return m_cacheBytes; }
    int entryCount() const { return int(m_cache.size()); }

Q_SIGNALS:
    void revisionChanged();

private:
    struct CachedImage
    {
        QImage image;
        // The downloaded body's length, which the byte limit counts.
        qint64 cost = 0;
    };
    using Download = SingleFlight<std::optional<CachedImage>>;
    struct PendingLoad
    {
        QUuid id;
        std::shared_ptr<Download> flight;
    };

    static QCoro::Task<std::optional<CachedImage>> download(std::shared_ptr<HttpTransport> transport, QUrl url,
                                                            CancelToken cancel);
    void insert(const CachedImage &image, const QUrl &url);
    void touch(const QUrl &url);
    void bumpRevision();

    std::shared_ptr<HttpTransport> m_transport;
    int m_revision = 0;
    std::map<QUrl, CachedImage> m_cache;
    // Least recently used first.
    std::list<QUrl> m_cacheOrder;
    qint64 m_cacheBytes = 0;
    std::map<QUrl, PendingLoad> m_pendingLoads;
};

} // namespace lumerant
