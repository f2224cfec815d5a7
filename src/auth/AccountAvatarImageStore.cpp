/*
 * Caches downloaded profile pictures in memory, keyed by address, with a least-recently-used list
 * beside the map and a running byte total. load() answers from the cache; otherwise it joins or
 * starts one SingleFlight per address in m_pendingLoads. Only the caller that started a flight
 * inserts its result, and insert() then evicts from the front of the order list. clear() and the
 * destructor abandon pending flights, and insertions and clear() bump the revision so views
 * redraw.
 */
#include "auth/AccountAvatarImageStore.h"

#include <QPointer>

#include "base/Background.h"
#include "model/ImageResourceValidator.h"
#include "service/NetworkHttpTransport.h"

namespace lumerant {

AccountAvatarImageStore::AccountAvatarImageStore(std::shared_ptr<HttpTransport> transport, QObject *parent)
    : QObject(parent)
    , m_transport(std::move(transport))
{
}

AccountAvatarImageStore::~AccountAvatarImageStore()
{
    // Each pending flight is abandoned before the maps are destroyed. load() checks its QPointer
    // after resuming, so it does not touch this object afterwards.
    for (auto &[url, pending] : m_pendingLoads)
        pending.flight->abandon();
}

bool AccountAvatarImageStore::isAllowedURL(const QUrl &url)
{
    return url.isValid() && url.scheme().toLower() == QLatin1String("https") && !url.host().isEmpty()
        && url.userName().isEmpty() && url.password().isEmpty();
}

QImage AccountAvatarImageStore::image(const QUrl &url)
{
    if (!isAllowedURL(url))
        return {};
    const auto found = m_cache.find(url);
    if (found == m_cache.end())
        return {};
    touch(url);
    return found->second.image;
}

QCoro::Task<QImage> AccountAvatarImageStore::load(QUrl url)
{
    // Taken before the first suspension, so the code after co_await can tell whether the store was
    // destroyed meanwhile.
    const QPointer<AccountAvatarImageStore> self(this);
    if (!isAllowedURL(url))
        co_return QImage();
    const QImage cached = image(url);
    if (!cached.isNull())
        co_return cached;

    auto pending = m_pendingLoads.find(url);
    const bool starts = pending == m_pendingLoads.end();
    // A second load of the same address finds the entry and awaits the same flight instead of
    // downloading again. The value of starts records which caller created the entry.
    if (starts)
        pending = m_pendingLoads.emplace(url, PendingLoad{QUuid::createUuid(), std::make_shared<Download>()}).first;
    // Holding a copy keeps the flight's shared_ptr alive even if clear() erases the map entry
    // during the await.
    const PendingLoad load = pending->second;
    const std::shared_ptr<HttpTransport> transport = m_transport;
    // The lambda captures the transport and the address by value, not this, so the download does
    // not depend on the store.
    const auto start = [transport, url](CancelToken cancel) { return download(transport, url, cancel); };
    const std::optional<std::optional<CachedImage>> downloaded = co_await load.flight->run(start);
    const std::optional<CachedImage> picture = downloaded ? *downloaded : std::nullopt;
    if (!self)
        co_return QImage();
    // Only the caller that started the download inserts, and only while clear() has not come in between.
    const auto current = m_pendingLoads.find(url);
    // The id tells this caller's entry apart from a newer one for the same address. For example,
    // load A starts, clear() runs, then load B creates a new entry; when A resumes the ids differ,
    // so A neither erases B's entry nor inserts.
    if (starts && current != m_pendingLoads.end() && current->second.id == load.id) {
        m_pendingLoads.erase(current);
        if (picture) {
            insert(*picture, url);
            bumpRevision();
        }
    }
    co_return picture ? picture->image : QImage();
}

QCoro::Task<std::optional<AccountAvatarImageStore::CachedImage>> AccountAvatarImageStore::download(
    std::shared_ptr<HttpTransport> transport, QUrl url, CancelToken cancel)
{
    HttpRequest request;
    request.url = url;
    request.maximumBodyBytes = maximumImageBytes;
    request.setHeader("Accept", "image/*");
    const HttpResult reply = co_await transport->send(request, cancel);
    if (!reply)
        co_return std::nullopt;
    const HttpResponse &response = reply.value();
    const QByteArray contentType = response.header("Content-Type").value_or(QByteArray()).toLower();
    // The reply's own address must also pass isAllowedURL. A status outside 200–299, an empty body
    // or a non-image content type gives no picture.
    if (response.body.isEmpty() || response.status < 200 || response.status > 299 || !isAllowedURL(response.url)
        || !contentType.startsWith("image/"))
        co_return std::nullopt;
    const QByteArray body = response.body;
    const auto decode = [body] {
        const auto source = ImageResourceValidator::source(body, maximumImageBytes);
        if (!source)
            return QImage();
        const QSize declared = ImageResourceValidator::headerSize(source.value());
        // The width is widened to 64 bits before multiplying, so a huge declared size cannot
        // overflow int. For example, 5000×4000 = 20,000,000 exceeds 16,777,216 and is refused.
        if (qint64(declared.width()) * declared.height() > maximumDeclaredPixels)
            return QImage();
        return ImageResourceValidator::thumbnail(source.value(), decodedSide, {}, DecodePriority::awaited);
    };
    const QImage image = co_await runInBackground(decode, BackgroundPriority::ImageDecoding);
    if (image.isNull())
        co_return std::nullopt;
    co_return CachedImage{image, body.size()};
}

void AccountAvatarImageStore::touch(const QUrl &url)
{
    m_cacheOrder.remove(url);
    m_cacheOrder.push_back(url);
}

void AccountAvatarImageStore::insert(const CachedImage &image, const QUrl &url)
{
    const auto existing = m_cache.find(url);
    if (existing != m_cache.end())
        m_cacheBytes -= existing->second.cost;
    m_cache[url] = image;
    m_cacheBytes += image.cost;
    touch(url);
    // Evicts from the least recently used end until both the entry limit and the byte limit hold.
    // The entry just inserted can itself be evicted if its cost alone exceeds the byte limit.
    while (int(m_cacheOrder.size()) > maximumEntryCount || (!m_cacheOrder.empty() && m_cacheBytes > maximumCacheBytes)) {
        const QUrl oldest = m_cacheOrder.front();
        m_cacheOrder.pop_front();
        const auto evicted = m_cache.find(oldest);
        if (evicted != m_cache.end()) {
            m_cacheBytes -= evicted->second.cost;
            m_cache.erase(evicted);
        }
    }
}

void AccountAvatarImageStore::clear()
{
    for (auto &[url, pending] : m_pendingLoads)
        pending.flight->abandon();
    m_pendingLoads.clear();
    m_cache.clear();
    m_cacheOrder.clear();
    m_cacheBytes = 0;
    bumpRevision();
}

void AccountAvatarImageStore::bumpRevision()
{
    ++m_revision;
    Q_EMIT revisionChanged();
}

} // namespace lumerant
