#pragma once

#include <optional>

#include <QSet>
#include <QString>
#include <QUrl>

#include "base/RawValueEnum.h"

namespace lumerant {

// What the round account picture shows: the cached profile photo, else a placeholder with the
// provider's mark or a generic person.
struct AccountAvatar
{
    enum class Content { photo, google, googleSymbol, apple, person };

    // No mark while a photo URL is set (loading or failed); Google wins over Apple.
    static std::optional<QString> placeholderProviderID(const QUrl &url, const QSet<QString> &providerIDs);
    static Content content(bool hasCachedPhoto, const QUrl &url, const QSet<QString> &providerIDs, bool hasGoogleLogo);

    // Padding around the Google logo, and the point sizes of the Apple and the symbol marks.
    static double logoInset(double size) { return size * 0.2; }
    static double appleMarkSize(double size) { return size * 0.45; }
    static double symbolMarkSize(double size) { return size * 0.54; }
};

template <>
struct RawValues<AccountAvatar::Content>
{
    static constexpr std::array cases{
        std::pair{AccountAvatar::Content::photo, "photo"},     std::pair{AccountAvatar::Content::google, "google"},
        std::pair{AccountAvatar::Content::googleSymbol, "googleSymbol"},
        std::pair{AccountAvatar::Content::apple, "apple"},     std::pair{AccountAvatar::Content::person, "person"},
    };
};

} // namespace lumerant
