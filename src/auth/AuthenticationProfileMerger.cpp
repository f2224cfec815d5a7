/*
 * Decides the signed-in user's e-mail, name and photo from what the identity service returned.
 * makeMergedIdentity turns the account lookup into provider profiles and filters their photo
 * addresses through safeGooglePhotoURL. It then puts one account-level profile in front and hands
 * everything to merge. merge refuses another account's response and collects the provider IDs. It
 * picks the provider the profile follows, gathers that provider's profiles as candidates and
 * chooses each field from the existing user, the candidates and the response in an order that
 * depends on where the existing values came from.
 */
#include "auth/AuthenticationProfileMerger.h"

namespace lumerant {

namespace {

// Compared against a lower-cased host. A subdomain must end in "." plus this, so
// "lh3.googleusercontent.com" passes while "xgoogleusercontent.com" does not.
const QString googleUserContentHost = QStringLiteral("googleusercontent.com");

// The single value trimmed, or none when it is missing or blank.
std::optional<QString> trimmedText(const std::optional<QString> &value)
{
    return AuthenticationProfileMerger::firstText({value});
}

// Returns the first engaged optional as it is. Unlike firstText, it does not look at its contents,
// so an engaged empty value still wins.
template <typename T>
std::optional<T> firstPresent(std::initializer_list<std::optional<T>> values)
{
    for (const auto &value : values) {
        if (value)
            return value;
    }
    return std::nullopt;
}

} // namespace

// Skips missing and whitespace-only values. For example, {none, "  ", " Ann "} gives "Ann", and an
// empty list gives none.
std::optional<QString> AuthenticationProfileMerger::firstText(const QList<std::optional<QString>> &values)
{
    for (const auto &value : values) {
        if (!value)
            continue;
        const QString trimmed = value->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return std::nullopt;
}

AuthenticationProfileMerge AuthenticationProfileMerger::merge(const std::optional<AuthenticatedUser> &existingUser,
                                                              const std::optional<QString> &existingProfileProviderID,
                                                              const QString &responseUserID, const QString &signingInProviderID,
                                                              const AuthenticationProviderProfile &responseProfile,
                                                              const QList<AuthenticationProviderProfile> &providerProfiles,
                                                              const std::optional<AuthenticationProviderProfile> &preferredProfile)
{
    // Only a response for the user already held may replace it. Without an existing user, any ID
    // is taken.
    if (existingUser && existingUser->id != responseUserID)
        return AuthenticationProfileMergeError::accountMismatch;

    // The union of the existing user's providers, every profile's non-empty provider ID and the
    // provider signing in now.
    QSet<QString> providerIDs = existingUser ? existingUser->providerIDs : QSet<QString>();
    for (const auto &profile : providerProfiles) {
        if (!profile.providerID.isEmpty())
            providerIDs.insert(profile.providerID);
    }
    providerIDs.insert(signingInProviderID);

    // For example, an existing user with Apple and Google who signs in with Apple follows Google.
    // A user with Apple alone follows Apple.
    const QString profileProvider = providerIDs.contains(googleProviderID) ? googleProviderID : signingInProviderID;
    // False when no provider was recorded, so stored values then lose to the candidates.
    const bool existingFromProfileProvider = existingProfileProviderID == profileProvider;

    // Candidate order is the preferred profile, then providerProfiles in their order, then the
    // response. Only profiles of the chosen provider count.
    QList<AuthenticationProviderProfile> candidates;
    if (preferredProfile && preferredProfile->providerID == profileProvider)
        candidates.append(*preferredProfile);
    for (const auto &profile : providerProfiles) {
        if (profile.providerID == profileProvider)
            candidates.append(profile);
    }
    if (responseProfile.providerID == profileProvider)
        candidates.append(responseProfile);

    QList<std::optional<QString>> candidateEmails;
    QList<std::optional<QString>> candidateNames;
    std::optional<QUrl> candidatePhoto;
    // Each field is chosen on its own, so the e-mail and the name may come from different
    // candidates.
    for (const auto &candidate : candidates) {
        candidateEmails.append(candidate.email);
        candidateNames.append(candidate.displayName);
        // The first candidate that has a photo keeps it. Later ones never replace it.
        if (!candidatePhoto)
            candidatePhoto = candidate.photoURL;
    }
    const std::optional<QString> candidateEmail = firstText(candidateEmails);
    const std::optional<QString> candidateName = firstText(candidateNames);

    const std::optional<QString> existingEmail = existingUser ? trimmedText(existingUser->email) : std::nullopt;
    const std::optional<QString> existingName = existingUser ? trimmedText(existingUser->displayName) : std::nullopt;
    const std::optional<QUrl> existingPhoto = existingUser ? existingUser->photoURL : std::nullopt;

    // For example, a stored name "Ann" that came from Apple, now with Google linked and a Google
    // candidate "Ann Lee": the providers differ, so "Ann Lee" wins. At the next merge the stored
    // provider is Google, and the stored "Ann Lee" wins over a new Google value.
    const auto choose = [existingFromProfileProvider](const auto &existing, const auto &candidate, const auto &response) {
        return existingFromProfileProvider ? firstPresent({existing, candidate, response})
                                           : firstPresent({candidate, existing, response});
    };

    AuthenticationProfileMergeResult result;
    result.user.id = responseUserID;
    // E-mail and name become empty text when all three sources are blank. The photo stays none.
    result.user.email = choose(existingEmail, candidateEmail, trimmedText(responseProfile.email)).value_or(QString());
    result.user.displayName = choose(existingName, candidateName, trimmedText(responseProfile.displayName)).value_or(QString());
    result.user.photoURL = choose(existingPhoto, candidatePhoto, responseProfile.photoURL);
    result.user.providerIDs = providerIDs;
    // The caller stores this and passes it back as existingProfileProviderID, which decides the
    // order in choose next time.
    result.profileProviderID = profileProvider;
    return result;
}

// Takes the first looked-up user whose local ID is the response's user ID. Other users in the
// lookup are ignored.
AuthenticationProfileMerge makeMergedIdentity(const std::optional<AuthenticatedUser> &existingUser,
                                              const std::optional<QString> &existingProfileProviderID,
                                              const QString &responseUserID, const QString &signingInProviderID,
                                              const AuthenticationProviderProfile &responseProfile,
                                              const QList<AuthenticationProviderProfile> &responseProviderProfiles,
                                              const std::optional<AuthenticationProviderProfile> &preferredProfile,
                                              const std::optional<FirebaseAccountLookupResponse> &lookupResponse)
{
    std::optional<FirebaseAccountLookupUser> lookedUp;
    if (lookupResponse) {
        for (const auto &user : lookupResponse->users) {
            if (user.localID == responseUserID) {
                lookedUp = user;
                break;
            }
        }
    }

    QList<AuthenticationProviderProfile> profiles;
    // Looked-up provider profiles keep their texts, but their photos pass only through
    // safeGooglePhotoURL. The response's own provider profiles follow unfiltered.
    if (lookedUp && lookedUp->providerUserInfo) {
        for (const auto &info : *lookedUp->providerUserInfo)
            profiles.append({info.providerID, info.email, info.displayName, safeGooglePhotoURL(info.photoURL)});
    }
    profiles.append(responseProviderProfiles);

    // Google counts as linked only when one of these profiles says so. merge also looks at the
    // existing user's providers, so it may follow Google while this account profile is attributed
    // to the signing-in provider and then is no candidate.
    const bool googleLinked = std::any_of(profiles.cbegin(), profiles.cend(),
                                          [](const auto &profile) { return profile.providerID == googleProviderID; });
    AuthenticationProviderProfile accountProfile;
    accountProfile.providerID = googleLinked ? googleProviderID : signingInProviderID;
    // Looked-up account values win over the response's; each field falls back separately.
    accountProfile.email = lookedUp && lookedUp->email ? lookedUp->email : responseProfile.email;
    accountProfile.displayName = lookedUp && lookedUp->displayName ? lookedUp->displayName : responseProfile.displayName;
    const std::optional<QUrl> lookedUpPhoto = lookedUp ? safeGooglePhotoURL(lookedUp->photoURL) : std::nullopt;
    accountProfile.photoURL = lookedUpPhoto ? lookedUpPhoto : responseProfile.photoURL;

    // Put first so that, among the candidates, it comes right after the preferred profile.
    profiles.prepend(accountProfile);
    return AuthenticationProfileMerger::merge(existingUser, existingProfileProviderID, responseUserID, signingInProviderID,
                                              responseProfile, profiles, preferredProfile);
}

// None for a missing or empty text. Parsing is strict, and the scheme and host are compared
// case-insensitively. The URL is returned as parsed.
std::optional<QUrl> safeGooglePhotoURL(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("https"))
        return std::nullopt;
    const QString host = url.host().toLower();
    if (host != googleUserContentHost && !host.endsWith(QLatin1Char('.') + googleUserContentHost))
        return std::nullopt;
    return url;
}

} // namespace lumerant
