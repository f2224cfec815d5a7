/*
 * Adapts an AccountAvatarImageStore to the AccountAvatarImages interface. Cached lookups and
 * asynchronous loads are forwarded to the store. The store's revisionChanged is passed on as the
 * base class's signal, so views redraw when the store's contents change.
 */
#include "views/account/AccountAvatarStoreImages.h"

#include "auth/AccountAvatarImageStore.h"

namespace lumerant {

AccountAvatarStoreImages::AccountAvatarStoreImages(AccountAvatarImageStore &store, QObject *parent)
    : AccountAvatarImages(parent)
    , m_store(&store)
{
    connect(&store, &AccountAvatarImageStore::revisionChanged, this, &AccountAvatarImages::revisionChanged);
}

QImage AccountAvatarStoreImages::image(const QUrl &url)
{
    // m_store is a QPointer, so once the store is destroyed both image and load return a null
    // QImage instead of reaching a dangling store.
    return m_store ? m_store->image(url) : QImage();
}

QCoro::Task<QImage> AccountAvatarStoreImages::load(QUrl url)
{
    if (!m_store)
        co_return QImage();
    const QImage loaded = co_await m_store->load(url);
    co_return loaded;
}

} // namespace lumerant
