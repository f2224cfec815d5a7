#pragma once

#include <optional>

#include <QSet>
#include <QString>
#include <QUrl>

#include "views/account/AccountAvatarModel.h"

namespace lumerant {

// The rules of the round account picture: what it shows and the sizes of its marks.
struct AccountAvatar
{
    using Content = AccountAvatarModel::Content;

    // No mark while a photo URL is set (loading or failed); Google wins over Apple.
    static std::optional<QString> placeholderProviderID(const QUrl &url, const QSet<QString> &providerIDs);
    static Content content(bool hasCachedPhoto, const QUrl &url, const QSet<QString> &providerIDs, bool hasGoogleLogo);

    // Padding around the Google logo, and the point sizes of the Apple and the symbol marks.
    static double logoInset(double size) { return size * 0.2; }
    static double appleMarkSize(double size) { return size * 0.45; }
    static double symbolMarkSize(double size) { return size * 0.54; }
};

} // namespace lumerant
