#pragma once

#include <optional>

#include <QString>
#include <QVariantMap>

namespace lumerant {

// The application's information dictionary: build-time values under the keys the rest of the
// code reads ("CFBundleIdentifier", "KOVRADistributionChannel", …). A key is absent when the build
// left it empty. Readers treat a value that is not text as absent, so tests can install any value.
class AppInfo
{
public:
    static inline const QString bundleIdentifierKey = QStringLiteral("CFBundleIdentifier");
    static inline const QString marketingVersionKey = QStringLiteral("CFBundleShortVersionString");
    static inline const QString buildNumberKey = QStringLiteral("CFBundleVersion");
    static inline const QString distributionChannelKey = QStringLiteral("KOVRADistributionChannel");
    static inline const QString signingModeKey = QStringLiteral("KOVRASigningMode");
    static inline const QString serviceBaseUrlKey = QStringLiteral("KOVRAServiceBaseURL");
    static inline const QString releaseStorageHostKey = QStringLiteral("KOVRAReleaseStorageHost");
    static inline const QString releaseStorageBucketKey = QStringLiteral("KOVRAReleaseStorageBucket");
    static inline const QString releaseFileStemKey = QStringLiteral("KOVRAReleaseFileStem");
    static inline const QString releaseFileExtensionKey = QStringLiteral("KOVRAReleaseFileExtension");
    static inline const QString appleServiceIdKey = QStringLiteral("KOVRAAppleServiceID");
    static inline const QString appleRedirectUriKey = QStringLiteral("KOVRAAppleRedirectURI");
    static inline const QString appleCallbackSchemeKey = QStringLiteral("KOVRAAppleCallbackScheme");
    // The identity service's REST bases; tests point them at a local server, path prefix included.
    static inline const QString identityToolkitBaseUrlKey = QStringLiteral("KOVRAIdentityToolkitBaseURL");
    static inline const QString secureTokenBaseUrlKey = QStringLiteral("KOVRASecureTokenBaseURL");
    static inline const QString webDomainKey = QStringLiteral("KOVRAWebDomain");
    static inline const QString supportEmailKey = QStringLiteral("KOVRASupportEmail");

    AppInfo(QVariantMap info, bool codeSignatureValid);

    // The running build's values, or the values a test installed.
    static const AppInfo &current();
    static AppInfo builtIn();

    // The key's value when it is present and text.
    std::optional<QString> string(const QString &key) const;

    std::optional<QString> bundleIdentifier() const { return string(bundleIdentifierKey); }
    QString marketingVersion() const { return string(marketingVersionKey).value_or(QString()); }
    QString buildNumber() const { return string(buildNumberKey).value_or(QString()); }
    std::optional<QString> distributionChannel() const { return string(distributionChannelKey); }
    // Release builds configured as signed report a valid signature; every other build is unsigned.
    bool codeSignatureValid() const { return m_codeSignatureValid; }

private:
    QVariantMap m_info;
    bool m_codeSignatureValid = false;
};

// Installs an AppInfo as AppInfo::current() for the scope's lifetime (tests only).
class AppInfoOverride
{
public:
    explicit AppInfoOverride(AppInfo info);
    ~AppInfoOverride();
    AppInfoOverride(const AppInfoOverride &) = delete;
    AppInfoOverride &operator=(const AppInfoOverride &) = delete;

private:
    std::optional<AppInfo> m_previous;
};

} // namespace lumerant
