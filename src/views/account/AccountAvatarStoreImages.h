/*
 * Declares an avatar-image source that forwards to an AccountAvatarImageStore it does not own.
 */
#pragma once

#include <QPointer>

#include "views/account/AccountAvatarImages.h"

namespace lumerant {

class AccountAvatarImageStore;

// The avatars' pictures from the application's AccountAvatarImageStore.
class AccountAvatarStoreImages final : public AccountAvatarImages
{
    Q_OBJECT

public:
    explicit AccountAvatarStoreImages(AccountAvatarImageStore &store, QObject *parent = nullptr);

    QImage image(const QUrl &url) override;
    QCoro::Task<QImage> load(QUrl url) override;

private:
    // This is a guarded pointer that becomes null when the store is destroyed; both methods check
    // it before each use.
    QPointer<AccountAvatarImageStore> m_store;
};

} // namespace lumerant
