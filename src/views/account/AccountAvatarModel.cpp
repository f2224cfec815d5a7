/*
 * Holds one avatar's inputs (URL, providers, size, shown) and derives its content, images and mark
 * sizes from them through AccountAvatar. Each setter returns early on an equal value and otherwise
 * reports through the notifier, as does the image store's revisionChanged, so a finished download
 * also redraws. A photo load starts whenever the avatar is shown with a non-empty URL.
 */
#include "views/account/AccountAvatarModel.h"

#include <utility>

#include <QCoroTask>

#include "views/account/AccountAvatar.h"
#include "views/account/AccountAvatarImages.h"
#include "views/account/AccountTypes.h"

namespace lumerant {

AccountAvatarModel::AccountAvatarModel(AccountAvatarImages &images, ImageSource googleLogo, QObject *parent)
    : QObject(parent)
    , m_images(&images)
    , m_googleLogoSource(std::move(googleLogo))
{
    connect(&images, &AccountAvatarImages::revisionChanged, this, [this] { m_notifier.notify(); });
    m_notifier.remember();
}

void AccountAvatarModel::setUrl(const QUrl &url)
{
    // An equal URL returns early, so it starts no second load.
    if (m_url == url)
        return;
    m_url = url;
    startLoad();
    m_notifier.notify();
}

void AccountAvatarModel::setProviderIDs(const QStringList &providerIDs)
{
    if (m_providerIDs == providerIDs)
        return;
    m_providerIDs = providerIDs;
    m_notifier.notify();
}

void AccountAvatarModel::setSize(double size)
{
    // Sizes are compared with qFuzzyCompare, so a size that differs only by rounding changes
    // nothing.
    if (qFuzzyCompare(m_size, size))
        return;
    m_size = size;
    m_notifier.notify();
}

void AccountAvatarModel::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    startLoad();
    m_notifier.notify();
}

void AccountAvatarModel::showUser(const std::optional<AuthenticatedUser> &user, bool shown)
{
    QStringList providers;
    if (user)
        providers = QStringList(user->providerIDs.begin(), user->providerIDs.end());
    // Sorting makes the same provider set, whatever its hash order, compare equal in
    // setProviderIDs, which then sends no notice.
    providers.sort();
    setUrl(user && user->photoURL ? *user->photoURL : QUrl());
    setProviderIDs(providers);
    // Without a user the avatar is hidden and starts no load, whatever the caller passed.
    setShown(shown && user.has_value());
}

AccountAvatarModel::Content AccountAvatarModel::content() const
{
    const QSet<QString> providers(m_providerIDs.begin(), m_providerIDs.end());
    return AccountAvatar::content(!photo().isNull(), m_url, providers, !googleLogo().isNull());
}

QImage AccountAvatarModel::googleLogo() const
{
    if (!m_providerIDs.contains(googleProviderID))
        return {};
    // std::exchange empties the source before its result is stored, so the logo is decoded at most
    // once even though this getter is const; a null result makes content() pick the symbol.
    if (m_googleLogoSource)
        m_googleLogo = std::exchange(m_googleLogoSource, nullptr)();
    return m_googleLogo;
}

QImage AccountAvatarModel::photo() const
{
    // The store is held by QPointer, so a destroyed store reads as no photo.
    if (!m_images || m_url.isEmpty())
        return {};
    return m_images->image(m_url);
}

double AccountAvatarModel::logoInset() const
{
    return AccountAvatar::logoInset(m_size);
}

double AccountAvatarModel::appleMarkSize() const
{
    return AccountAvatar::appleMarkSize(m_size);
}

double AccountAvatarModel::symbolMarkSize() const
{
    return AccountAvatar::symbolMarkSize(m_size);
}

void AccountAvatarModel::startLoad()
{
    // The result comes back through the store's revision, which redraws every avatar of the URL.
    if (m_shown && m_images && !m_url.isEmpty())
        QCoro::connect(m_images->load(m_url), this, [](const QImage &) {});
}

} // namespace lumerant
