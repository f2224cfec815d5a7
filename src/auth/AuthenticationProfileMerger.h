#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QUrl>

#include "auth/AuthenticatedUser.h"
#include "auth/IdentityServiceWire.h"
#include "base/Result.h"

namespace lumerant {

struct AuthenticationProfileMergeResult
{
    AuthenticatedUser user;
    // The provider whose name, e-mail and photo the user follows from now on; handed back as
    // `existingProfileProviderID` at the next merge.
    QString profileProviderID;

    bool operator==(const AuthenticationProfileMergeResult &) const = default;
};

enum class AuthenticationProfileMergeError { accountMismatch };

using AuthenticationProfileMerge = Result<AuthenticationProfileMergeResult, AuthenticationProfileMergeError>;

// Decides, field by field, what the signed-in user shows. A Google identity's profile wins
// whenever one is linked; values the user already showed win while they came from that same
// provider; a profile of another account is refused, so a merge never swaps the signed-in person.
namespace AuthenticationProfileMerger {

AuthenticationProfileMerge merge(const std::optional<AuthenticatedUser> &existingUser,
                                 const std::optional<QString> &existingProfileProviderID,
                                 const QString &responseUserID, const QString &signingInProviderID,
                                 const AuthenticationProviderProfile &responseProfile,
                                 const QList<AuthenticationProviderProfile> &providerProfiles,
                                 const std::optional<AuthenticationProviderProfile> &preferredProfile);

// The first value that is not blank, trimmed.
std::optional<QString> firstText(const QList<std::optional<QString>> &values);

} // namespace AuthenticationProfileMerger

// The merge over what the identity service returned, its account lookup included: looked-up
// photo addresses pass only when they are Google profile photos.
AuthenticationProfileMerge makeMergedIdentity(const std::optional<AuthenticatedUser> &existingUser,
                                              const std::optional<QString> &existingProfileProviderID,
                                              const QString &responseUserID, const QString &signingInProviderID,
                                              const AuthenticationProviderProfile &responseProfile,
                                              const QList<AuthenticationProviderProfile> &responseProviderProfiles,
                                              const std::optional<AuthenticationProviderProfile> &preferredProfile,
                                              const std::optional<FirebaseAccountLookupResponse> &lookupResponse);

// The address when it is https on the Google user-content host or one of its subdomains,
// unchanged; otherwise none. Photo addresses from outside go through this before anything loads
// them.
std::optional<QUrl> safeGooglePhotoURL(const std::optional<QString> &text);

} // namespace lumerant
