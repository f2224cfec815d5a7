/*
 * Tests the profile merge, which combines several inputs into one user and the provider whose
 * profile leads. The inputs are the user already shown, the provider those shown values came from,
 * the signed-in uid, the signing-in provider, the response's profile, the linked provider profiles
 * and one further optional profile. Separate tests cover `makeMergedIdentity`, which also takes an
 * account lookup and uses only its matching account, and `safeGooglePhotoURL`, which admits only
 * https addresses on the Google photo host.
 */
#include <gtest/gtest.h>

#include "auth/AuthenticationProfileMerger.h"

using namespace lumerant;

namespace {

// Profile fields in order: provider ID, email, display name, photo.
AuthenticationProviderProfile profile(const QString &provider, std::optional<QString> email,
                                      std::optional<QString> name = std::nullopt, std::optional<QUrl> photo = std::nullopt)
{
    return {provider, std::move(email), std::move(name), std::move(photo)};
}

// A user already on screen: uid "uid", display name "Shown", no photo, Apple as the only provider.
AuthenticatedUser shownUser(const QString &email)
{
    return {QStringLiteral("uid"), email, QStringLiteral("Shown"), std::nullopt, {appleProviderID}};
}

} // namespace

TEST(ProfileMerge, AnotherAccountIsRefused)
{
    // The existing uid is "UID" and the signed-in one is "uid", so the comparison is
    // case-sensitive and the merge is refused.
    const auto merged = AuthenticationProfileMerger::merge(AuthenticatedUser{QStringLiteral("UID"), {}, {}, {}, {}}, std::nullopt,
                                                           QStringLiteral("uid"), googleProviderID,
                                                           profile(googleProviderID, std::nullopt), {}, std::nullopt);
    ASSERT_FALSE(merged.ok());
    EXPECT_EQ(merged.error(), AuthenticationProfileMergeError::accountMismatch);
}

TEST(ProfileMerge, BlankResponseGivesEmptyTextsAndTheSigningInProvider)
{
    // An all-blank email trims to an empty string, not an absent one, and the provider set holds
    // only the signing-in provider.
    const auto merged = AuthenticationProfileMerger::merge(std::nullopt, std::nullopt, QStringLiteral("uid"), appleProviderID,
                                                           profile(appleProviderID, QStringLiteral("   ")), {}, std::nullopt);
    ASSERT_TRUE(merged.ok());
    EXPECT_EQ(merged.value().user.email, QString());
    EXPECT_EQ(merged.value().user.displayName, QString());
    EXPECT_EQ(merged.value().user.providerIDs, QSet<QString>{appleProviderID});
    EXPECT_EQ(merged.value().profileProviderID, appleProviderID);
}

TEST(ProfileMerge, GoogleProfileLeadsAndShownValuesWinOnlyFromTheSameProvider)
{
    // The Google email is wrapped in whitespace and must come out trimmed. The entry with an empty
    // provider ID is dropped, while the one whose ID is a single space is kept as it stands, as
    // the provider set checked below shows.
    const QList<AuthenticationProviderProfile> linked{profile(googleProviderID, QStringLiteral("\t google@x.com\n"),
                                                              QStringLiteral("Google Name")),
                                                      profile(QString(), QStringLiteral("ignored@x.com")),
                                                      profile(QStringLiteral(" "), std::nullopt)};
    const auto apple = profile(appleProviderID, QStringLiteral("apple@x.com"), QStringLiteral("Apple Name"),
                               QUrl(QStringLiteral("https://apple.example/p.png")));
    struct Row
    {
        const char *name;
        std::optional<AuthenticatedUser> existing;
        std::optional<QString> existingProvider;
        QString email;
        QString displayName;
    };
    // Shown values, trimmed, survive only when their provider is Google, the provider that leads
    // here. When they came from Apple, the Google profile replaces them.
    const Row rows[] = {
        {"nothing shown yet", std::nullopt, std::nullopt, QStringLiteral("google@x.com"), QStringLiteral("Google Name")},
        {"shown values came from Google", shownUser(QStringLiteral("  shown@x.com ")), googleProviderID,
         QStringLiteral("shown@x.com"), QStringLiteral("Shown")},
        {"shown values came from Apple", shownUser(QStringLiteral("shown@x.com")), appleProviderID,
         QStringLiteral("google@x.com"), QStringLiteral("Google Name")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto merged = AuthenticationProfileMerger::merge(row.existing, row.existingProvider, QStringLiteral("uid"),
                                                               appleProviderID, apple, linked, std::nullopt);
        ASSERT_TRUE(merged.ok());
        // Google leads even though the sign-in was with Apple.
        EXPECT_EQ(merged.value().profileProviderID, googleProviderID);
        EXPECT_EQ(merged.value().user.email, row.email);
        EXPECT_EQ(merged.value().user.displayName, row.displayName);
        EXPECT_EQ(merged.value().user.providerIDs, (QSet<QString>{googleProviderID, appleProviderID, QStringLiteral(" ")}));
        // No Google photo and none shown: the response's photo fills in, whatever its provider.
        EXPECT_EQ(merged.value().user.photoURL, QUrl(QStringLiteral("https://apple.example/p.png")));
    }
}

TEST(ProfileMerge, ShownValuesBeatTheResponseEvenFromAnotherProvider)
{
    // The shown values came from Apple, the response carries no email, and the last profile
    // carries one; the shown email still wins.
    const auto merged = AuthenticationProfileMerger::merge(shownUser(QStringLiteral("shown@x.com")), appleProviderID,
                                                           QStringLiteral("uid"), googleProviderID,
                                                           profile(googleProviderID, std::nullopt), {},
                                                           profile(appleProviderID, QStringLiteral("preferred@x.com")));
    ASSERT_TRUE(merged.ok());
    EXPECT_EQ(merged.value().user.email, QStringLiteral("shown@x.com"));
}

TEST(ProfileMerge, MergedIdentityUsesOnlyTheMatchingLookedUpAccount)
{
    // The lookup holds only an account with another localId. It is ignored, so the email comes
    // from the response and the provider set is only Apple.
    FirebaseAccountLookupUser other{QStringLiteral("someone-else"), QStringLiteral("other@x.com"), {}, {}, {}};
    other.providerUserInfo = QList<FirebaseProviderUserInfo>{{googleProviderID, QStringLiteral("Other"), QStringLiteral("other@x.com"), {}}};
    const auto response = profile(appleProviderID, QStringLiteral("apple@x.com"), QStringLiteral("Apple Name"));
    const auto merged = makeMergedIdentity(std::nullopt, std::nullopt, QStringLiteral("uid"), appleProviderID, response, {},
                                           std::nullopt, FirebaseAccountLookupResponse{{other}});
    ASSERT_TRUE(merged.ok());
    EXPECT_EQ(merged.value().user.email, QStringLiteral("apple@x.com"));
    EXPECT_EQ(merged.value().user.providerIDs, QSet<QString>{appleProviderID});
}

TEST(ProfileMerge, MergedIdentityFiltersLookedUpPhotos)
{
    // The account photo is plain http and the Google entry's photo is on another host; both fail
    // the filter. The one passing address sits on the Apple entry, yet it is not picked either,
    // and the merged user has no photo.
    FirebaseAccountLookupUser user{QStringLiteral("uid"), QStringLiteral("g@x.com"), QStringLiteral("G"),
                                   QStringLiteral("http://lh3.googleusercontent.com/plain-http"), {}};
    user.providerUserInfo = QList<FirebaseProviderUserInfo>{
        {googleProviderID, QStringLiteral("G"), QStringLiteral("g@x.com"), QStringLiteral("https://evil.example/a.png")},
        {appleProviderID, std::nullopt, std::nullopt, QStringLiteral("https://lh3.googleusercontent.com/ok")}};
    const auto merged = makeMergedIdentity(std::nullopt, std::nullopt, QStringLiteral("uid"), appleProviderID,
                                           profile(appleProviderID, std::nullopt), {}, std::nullopt,
                                           FirebaseAccountLookupResponse{{user}});
    ASSERT_TRUE(merged.ok());
    EXPECT_EQ(merged.value().profileProviderID, googleProviderID);
    EXPECT_FALSE(merged.value().user.photoURL);
}

TEST(ProfileMerge, OnlyHttpsGooglePhotoAddressesPass)
{
    struct Row
    {
        std::optional<QString> text;
        bool accepted;
    };
    // The scheme is matched without regard to case. The host must be googleusercontent.com or one
    // of its subdomains. Lookalike prefixes and suffixes, a scheme-relative address, an
    // out-of-range port, empty text and no text are all refused.
    const Row rows[] = {
        {QStringLiteral("https://lh3.googleusercontent.com/a/b=s96-c"), true},
        {QStringLiteral("HTTPS://a.b.googleusercontent.com/Photo?x=1"), true},
        {QStringLiteral("https://googleusercontent.com/p"), true},
        {QStringLiteral("http://lh3.googleusercontent.com/p"), false},
        {QStringLiteral("https://evilgoogleusercontent.com/p"), false},
        {QStringLiteral("https://lh3.googleusercontent.com.evil.example/p"), false},
        {QStringLiteral("//lh3.googleusercontent.com/p"), false},
        {QStringLiteral("https://lh3.googleusercontent.com:99999/p"), false},
        {QString(), false},
        {std::nullopt, false},
    };
    for (const Row &row : rows) {
        const auto url = safeGooglePhotoURL(row.text);
        EXPECT_EQ(url.has_value(), row.accepted) << row.text.value_or(QStringLiteral("<none>")).toStdString();
        // An accepted address is the text parsed as it stands, with nothing rewritten.
        if (url && row.text) {
            EXPECT_EQ(*url, QUrl(*row.text));
        }
    }
}
