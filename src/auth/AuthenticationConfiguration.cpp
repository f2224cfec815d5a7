/*
 * Builds the sign-in configuration from the information dictionary, the backend base URL and the
 * Google service property list. The Apple settings are filled with defaults and then checked
 * together, and the property list is read only once they pass. Every broken rule returns the same
 * missingConfiguration error.
 */
#include "auth/AuthenticationConfiguration.h"

#include "base/PropertyList.h"

namespace lumerant {

namespace {

// Only a non-empty string counts; a number or any other type under the key reads as missing.
std::optional<QString> nonEmptyText(const QVariantMap &map, const char *key)
{
    const QVariant value = map.value(QLatin1String(key));
    if (value.typeId() != QMetaType::QString || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

// Two absent hosts count as equal, one absent host does not.
bool sameHost(const QUrl &a, const QUrl &b)
{
    return a.host().toLower() == b.host().toLower();
}

} // namespace

Result<AuthenticationConfiguration, AuthenticationError> AuthenticationConfiguration::loadConfiguration(
    const AppInfo &info, const QUrl &backendBaseURL, const QString &propertyListPath)
{
    const AuthenticationError missing = AuthenticationError::of(AuthenticationError::Kind::missingConfiguration);
    AuthenticationConfiguration configuration;
    configuration.appleServiceID = info.string(AppInfo::appleServiceIdKey).value_or(QStringLiteral("com.talverin.lumerant.web"));

    QUrl defaultRedirect = backendBaseURL;
    QString basePath = defaultRedirect.path();
    if (!basePath.endsWith(QLatin1Char('/')))
        basePath += QLatin1Char('/');
    defaultRedirect.setPath(basePath + QStringLiteral("auth/apple/callback"));
    const std::optional<QString> redirectText = info.string(AppInfo::appleRedirectUriKey);
    // Redirect text that does not parse strictly, or parses empty, falls back to the default.
    const QUrl redirect = redirectText ? QUrl(*redirectText, QUrl::StrictMode) : QUrl();
    configuration.appleRedirectURI = redirect.isValid() && !redirect.isEmpty() ? redirect : defaultRedirect;
    configuration.appleCallbackScheme = info.string(AppInfo::appleCallbackSchemeKey).value_or(QStringLiteral("kovra-lumerant"));

    const QUrl &uri = configuration.appleRedirectURI;
    // QUrl keeps only a lower-cased scheme, so a scheme written "HTTPS" is looked for in the text.
    const bool httpsAsWritten = !redirectText || redirectText->startsWith(QLatin1String("https:"));
    // Every Apple rule must hold: a non-empty service ID, an https redirect on the backend's host
    // with exactly the callback path, and one of the two known callback schemes.
    if (configuration.appleServiceID.isEmpty() || uri.scheme() != QLatin1String("https") || !httpsAsWritten
        || !sameHost(uri, backendBaseURL) || uri.path() != QLatin1String("/auth/apple/callback")
        || (configuration.appleCallbackScheme != QLatin1String("kovra-lumerant")
            && configuration.appleCallbackScheme != QLatin1String("kovra-lumerant-dev")))
        return missing;

    // The property list supplies the identity-service key, the client ID and its reversed form,
    // which becomes the Google redirect scheme.
    const auto plist = PropertyList::readDictionaryFile(propertyListPath);
    if (!plist)
        return missing;
    const auto apiKey = nonEmptyText(*plist, "API_KEY");
    const auto clientID = nonEmptyText(*plist, "CLIENT_ID");
    const auto reversedClientID = nonEmptyText(*plist, "REVERSED_CLIENT_ID");
    if (!apiKey || !clientID || !reversedClientID)
        return missing;
    configuration.firebaseAPIKey = *apiKey;
    configuration.googleClientID = *clientID;
    configuration.callbackScheme = *reversedClientID;
    return configuration;
}

} // namespace lumerant
