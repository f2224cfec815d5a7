/*
 * Chooses what the round account picture shows: a cached photo first, else a provider mark only
 * when no photo URL is set, Google before Apple, else a generic person.
 */
#include "views/account/AccountAvatar.h"

#include "views/account/AccountTypes.h"

namespace lumerant {

std::optional<QString> AccountAvatar::placeholderProviderID(const QUrl &url, const QSet<QString> &providerIDs)
{
    // A set URL suppresses every mark, so an uncached or failed photo falls through to Person.
    if (!url.isEmpty())
        return std::nullopt;
    if (providerIDs.contains(googleProviderID))
        return googleProviderID;
    if (providerIDs.contains(appleProviderID))
        return appleProviderID;
    return std::nullopt;
}

AccountAvatar::Content AccountAvatar::content(bool hasCachedPhoto, const QUrl &url, const QSet<QString> &providerIDs,
                                              bool hasGoogleLogo)
{
    if (hasCachedPhoto)
        return Content::Photo;
    const auto provider = placeholderProviderID(url, providerIDs);
    // With no Google logo image, the Google symbol stands in.
    if (provider == googleProviderID)
        return hasGoogleLogo ? Content::Google : Content::GoogleSymbol;
    if (provider == appleProviderID)
        return Content::Apple;
    return Content::Person;
}

} // namespace lumerant
