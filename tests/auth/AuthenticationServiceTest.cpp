/*
 * Tests the authentication service's derived state, its configuration loading and its failure
 * texts. The fixture builds one service from the test environment, plus an access helper that puts
 * users, account status and organization profiles straight into it. This lets the derived
 * properties be checked without any network sign-in. The configuration cases write small property
 * lists into the isolated root and feed them, with per-row app info overrides, to
 * loadConfiguration. The last test maps each failure kind, and ranges of HTTP status, to a
 * localized table key in Korean.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include "auth/SignInMessages.h"
#include "localisation/Localizer.h"
#include "AuthenticationServiceFixture.h"

using namespace lumerant;
using namespace lumerant::test;

namespace {

// Builds an AuthenticatedUser with the fixed ID "uid" and the fourth member left empty; the
// provider set defaults to none.
AuthenticatedUser user(const QString &displayName, const QString &email, QSet<QString> providers = {})
{
    return {QStringLiteral("uid"), email, displayName, std::nullopt, std::move(providers)};
}

// access is declared after service, and members are initialised in declaration order, so access is
// built from a service that already exists.
class AuthenticationServiceCoreTest : public AuthenticationServiceFixture
{
protected:
    AuthenticationService service{environment()};
    AuthenticationServiceTestAccess access{service};
};

// Writes a minimal property list with an API key, a client ID and the given reversed client ID
// into the isolated root. Returns an empty path if the file cannot be opened. The QFile closes
// when it leaves scope, so the bytes are on disk before the path is used.
QString writePropertyList(const QString &name, const QString &reversedClientID)
{
    const QString path = isolatedRoot() + QStringLiteral("/") + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // %1 takes the reversed client ID; an empty argument leaves an empty string element, which the
    // "empty reversed client id" row relies on.
    file.write(QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>API_KEY</key><string>key</string>
<key>CLIENT_ID</key><string>client</string>
<key>REVERSED_CLIENT_ID</key><string>%1</string>
</dict></plist>)").arg(reversedClientID).toUtf8());
    return path;
}

} // namespace

// Before any configure or sign-in there is no user, and the account label stands in for both the
// name and the provider list. Verification is pending and sessions default to keychain storage.
TEST_F(AuthenticationServiceCoreTest, FreshServiceIsSignedOutAndPending)
{
    EXPECT_FALSE(service.isSignedIn());
    EXPECT_EQ(service.displayName(), localizedText("account"));
    EXPECT_EQ(service.providerNames(), localizedText("account"));
    EXPECT_EQ(service.accountVerificationStatus(), AccountVerificationStatus::pending);
    EXPECT_EQ(service.organizationDisplayName(), std::nullopt);
    EXPECT_FALSE(service.isReady());
    EXPECT_EQ(service.sessionStoragePolicy(), AuthenticationSessionStoragePolicy::keychain);
}

TEST_F(AuthenticationServiceCoreTest, DerivedProperties)
{
    // A name made only of spaces falls back to the email, which is shown untrimmed. With no ID
    // token (nullopt) the user is held but does not count as signed in.
    access.signIn(user(QStringLiteral("   "), QStringLiteral(" ada@x.com")), std::nullopt);
    EXPECT_FALSE(service.isSignedIn()) << "a user without an ID token is not signed in";
    EXPECT_EQ(service.displayName(), QStringLiteral(" ada@x.com"));

    // An empty but present token already counts as signed in, and the name is trimmed. The
    // providers are joined with a middle dot, Google before Apple, even though a QSet carries no
    // order.
    access.signIn(user(QStringLiteral("  Ada "), QString(), {googleProviderID, appleProviderID}), QString());
    EXPECT_TRUE(service.isSignedIn());
    EXPECT_EQ(service.displayName(), QStringLiteral("Ada"));
    EXPECT_EQ(service.providerNames(), QStringLiteral("Google \u00B7 Apple"));
    access.signIn(user(QStringLiteral("Ada"), QString(), {appleProviderID}), QStringLiteral("id"));
    EXPECT_EQ(service.providerNames(), QStringLiteral("Apple"));

    // An unresolved status stays pending whatever the type. A missing type reads as standard, and
    // the employee flag does not lift a standard type. Once the status is resolved, the type alone
    // decides the other rows.
    struct Row
    {
        bool resolved;
        std::optional<AccountType> type;
        bool employee;
        AccountVerificationStatus expected;
    };
    const Row rows[] = {
        {false, AccountType::employee, true, AccountVerificationStatus::pending},
        {true, std::nullopt, false, AccountVerificationStatus::standard},
        {true, AccountType::standard, true, AccountVerificationStatus::standard},
        {true, AccountType::organization, false, AccountVerificationStatus::organization},
        {true, AccountType::employee, true, AccountVerificationStatus::employee},
    };
    for (const Row &row : rows) {
        access.setAccountStatus(row.resolved, row.type, row.employee);
        EXPECT_EQ(service.accountVerificationStatus(), row.expected);
    }

    // The profile carries four names. With appLanguage "ko" the second one, "K", is chosen. With
    // "ja" the chosen entry is empty, and that empty string is returned instead of a name from
    // another language.
    access.setOrganization(AccountOrganizationProfile{QStringLiteral("o"), {QStringLiteral("Z"), QStringLiteral("K"), QStringLiteral("E"), QString()}, QStringLiteral("m")});
    defaults.setString(QStringLiteral("appLanguage"), QStringLiteral("ja"));
    EXPECT_EQ(service.organizationDisplayName(), QString()) << "no fallback to another language";
    defaults.setString(QStringLiteral("appLanguage"), QStringLiteral("ko"));
    EXPECT_EQ(service.organizationDisplayName(), QStringLiteral("K"));
}

// The rows show the rules: the backend URL may not have a path, and the redirect host matches
// without regard to case. The redirect scheme must be lowercase https and its host must be the
// backend's. The callback scheme must be lowercase, and the service ID may not be empty, though a
// non-text value still loads. An empty reversed client ID or a missing list fails.
TEST(AuthenticationConfiguration, LoadRules)
{
    const QUrl backend(QStringLiteral("https://api.example.test"));
    const QString goodList = writePropertyList(QStringLiteral("good.plist"), QStringLiteral("com.googleusercontent.apps.1"));
    const QString emptyReversed = writePropertyList(QStringLiteral("empty.plist"), QString());
    struct Row
    {
        const char *name;
        QVariantMap info;
        QUrl backend;
        QString plist;
        bool loads;
    };
    // Builds a one-entry info map that overrides a single AppInfo key for a row.
    const auto info = [](const QString &key, const QVariant &value) { return QVariantMap{{key, value}}; };
    const Row rows[] = {
        {"defaults", {}, backend, goodList, true},
        {"the built-in list", {}, backend, AuthenticationConfiguration::defaultPropertyListPath, true},
        {"backend with a path", {}, QUrl(QStringLiteral("https://api.example.test/v2")), goodList, false},
        {"redirect host in other case",
         info(AppInfo::appleRedirectUriKey, QStringLiteral("https://API.example.test/auth/apple/callback")), backend, goodList, true},
        {"redirect scheme in capitals",
         info(AppInfo::appleRedirectUriKey, QStringLiteral("HTTPS://api.example.test/auth/apple/callback")), backend, goodList, false},
        {"plain http redirect",
         info(AppInfo::appleRedirectUriKey, QStringLiteral("http://api.example.test/auth/apple/callback")), backend, goodList, false},
        {"redirect to another host",
         info(AppInfo::appleRedirectUriKey, QStringLiteral("https://evil.example/auth/apple/callback")), backend, goodList, false},
        {"development callback scheme", info(AppInfo::appleCallbackSchemeKey, QStringLiteral("kovra-lumerant-dev")), backend, goodList, true},
        {"callback scheme in capitals", info(AppInfo::appleCallbackSchemeKey, QStringLiteral("Kovra-Lumerant")), backend, goodList, false},
        {"empty service id", info(AppInfo::appleServiceIdKey, QString()), backend, goodList, false},
        {"service id not text", info(AppInfo::appleServiceIdKey, 5), backend, goodList, true},
        {"empty reversed client id", {}, backend, emptyReversed, false},
        {"no list", {}, backend, isolatedRoot() + QStringLiteral("/missing.plist"), false},
    };
    for (const Row &row : rows) {
        const auto loaded = AuthenticationConfiguration::loadConfiguration(AppInfo(row.info, false), row.backend, row.plist);
        // Every failed row must report missingConfiguration, whatever rule it broke.
        EXPECT_EQ(loaded.ok(), row.loads) << row.name;
        if (!loaded.ok()) {
            EXPECT_EQ(loaded.error(), AuthenticationError::of(AuthenticationError::Kind::missingConfiguration)) << row.name;
        }
    }
    // With no overrides, the Apple redirect is the backend host plus /auth/apple/callback, and the
    // Google callback scheme is the reversed client ID read from the list.
    const auto loaded = AuthenticationConfiguration::loadConfiguration(AppInfo({}, false), backend, goodList);
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(loaded.value().appleRedirectURI, QUrl(QStringLiteral("https://api.example.test/auth/apple/callback")));
    EXPECT_EQ(loaded.value().appleServiceID, QStringLiteral("com.talverin.lumerant.web"));
    EXPECT_EQ(loaded.value().callbackScheme, QStringLiteral("com.googleusercontent.apps.1"));
}

TEST_F(AuthenticationServiceCoreTest, ConfigureInstallsOnceAndShowsAMissingConfiguration)
{
    // A copy of the environment that points at a missing list leaves that service not ready and
    // shows the configuration-missing text.
    AuthenticationServiceEnvironment broken = environment();
    broken.configurationPath = isolatedRoot() + QStringLiteral("/missing.plist");
    AuthenticationService unconfigured(broken);
    unconfigured.configureIfNeeded();
    EXPECT_FALSE(unconfigured.isReady());
    EXPECT_EQ(unconfigured.errorMessage(), localizedText("authConfigurationMissing"));

    service.configureIfNeeded();
    EXPECT_TRUE(service.isReady());
    ASSERT_TRUE(service.configuration());
    EXPECT_FALSE(service.configuration()->firebaseAPIKey.isEmpty());
    // The first configure starts the one automatic restore, which finds nothing; later calls
    // neither configure again nor restore again.
    EXPECT_TRUE(service.isRestoringSession());
    // Once the restore has finished, a second configureIfNeeded starts no new one: the keyring
    // read count stays at one and suppressRestore stays unset.
    ASSERT_TRUE(waitUntil([this] { return !service.isRestoringSession(); }));
    service.configureIfNeeded();
    EXPECT_FALSE(service.isRestoringSession());
    EXPECT_EQ(keyring->calls(InMemorySecretItemBackend::Operation::read), 1);
    EXPECT_FALSE(suppressRestore());
}

// Cancelled has no text. Status 429 reads as too many attempts and 408 as a network problem.
// Anything from 500 to 599 reads as service unavailable, while 600 and 401 read as rejected.
// Service rejections match a known code anywhere in the message, even lowercase after a prefix or
// followed by detail. An unknown code reads as rejected.
TEST(SignInMessages, FailureTexts)
{
    using E = AuthenticationError;
    struct Row
    {
        AuthenticationFailure failure;
        const char *key; // null: no text
    };
    const Row rows[] = {
        {AuthenticationFailure::cancelled(), nullptr},
        {AuthenticationFailure::decoding(), "authResponseInvalid"},
        {AuthenticationFailure::network(HttpError::Kind::timedOut), "authNetworkUnavailable"},
        {E::httpFailure(429), "authTooManyAttempts"},
        {E::httpFailure(408), "authNetworkUnavailable"},
        {E::httpFailure(500), "authServiceUnavailable"},
        {E::httpFailure(503), "authServiceUnavailable"},
        {E::httpFailure(599), "authServiceUnavailable"},
        {E::httpFailure(600), "authSignInRejected"},
        {E::httpFailure(401), "authSignInRejected"},
        {E::serviceRejected(QStringLiteral("INVALID_ID_TOKEN TOKEN_EXPIRED")), "authSessionExpired"},
        {E::serviceRejected(QStringLiteral("federated: email_exists")), "accountLinkRequired"},
        {E::serviceRejected(QStringLiteral("USER_DISABLED")), "authAccountDisabled"},
        {E::serviceRejected(QStringLiteral("MISSING_OR_INVALID_NONCE : x")), "authCallbackInvalid"},
        {E::serviceRejected(QStringLiteral("WHATEVER")), "authSignInRejected"},
        {E::of(E::Kind::missingConfiguration), "authConfigurationMissing"},
        {E::of(E::Kind::invalidAuthorizationURL), "authAddressInvalid"},
        {E::of(E::Kind::accountLinkMismatch), "authAccountLinkMismatch"},
        {E::of(E::Kind::noRefreshToken), "authSessionExpired"},
    };
    for (const Row &row : rows) {
        // A null key expects an empty QString, and the trailing message names the row's key so a
        // failing row can be told apart.
        EXPECT_EQ(SignInMessages::signInMessage(row.failure, AppLanguage::ko),
                  row.key ? Localizer::tableText(QString::fromLatin1(row.key), AppLanguage::ko) : QString())
            << (row.key ? row.key : "none");
    }
}
