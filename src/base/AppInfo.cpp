/*
 * Builds the application's information map from build-time values and keeps one process-wide copy.
 * current() fills that copy from builtIn() on its first call. AppInfoOverride swaps in another
 * AppInfo and puts the earlier state back when it is destroyed, so scoped overrides unwind in
 * reverse order.
 */
#include "base/AppInfo.h"

#include "base/AppInfoValues.h"

namespace lumerant {
namespace {

// Empty until current() or an override fills it.
std::optional<AppInfo> &installed()
{
    static std::optional<AppInfo> info;
    return info;
}

// Empty build values are skipped, so the key is absent rather than an empty string.
void insertIfSet(QVariantMap &info, const QString &key, const char *value)
{
    const QString text = QString::fromUtf8(value);
    if (!text.isEmpty())
        info.insert(key, text);
}

} // namespace

AppInfo::AppInfo(QVariantMap info, bool codeSignatureValid)
    : m_info(std::move(info))
    , m_codeSignatureValid(codeSignatureValid)
{
}

AppInfo AppInfo::builtIn()
{
    namespace v = buildvalues;
    QVariantMap info;
    insertIfSet(info, bundleIdentifierKey, v::bundleIdentifier);
    insertIfSet(info, marketingVersionKey, v::marketingVersion);
    insertIfSet(info, buildNumberKey, v::buildNumber);
    insertIfSet(info, distributionChannelKey, v::distributionChannel);
    insertIfSet(info, signingModeKey, v::signingMode);
    insertIfSet(info, serviceBaseUrlKey, v::serviceBaseUrl);
    insertIfSet(info, releaseStorageHostKey, v::releaseStorageHost);
    insertIfSet(info, releaseStorageBucketKey, v::releaseStorageBucket);
    insertIfSet(info, releaseFileStemKey, v::releaseFileStem);
    insertIfSet(info, releaseFileExtensionKey, v::releaseFileExtension);
    insertIfSet(info, appleServiceIdKey, v::appleServiceId);
    insertIfSet(info, appleRedirectUriKey, v::appleRedirectUri);
    insertIfSet(info, appleCallbackSchemeKey, v::appleCallbackScheme);
    insertIfSet(info, identityToolkitBaseUrlKey, v::identityToolkitBaseUrl);
    insertIfSet(info, secureTokenBaseUrlKey, v::secureTokenBaseUrl);
    insertIfSet(info, webDomainKey, v::webDomain);
    insertIfSet(info, supportEmailKey, v::supportEmail);
    return AppInfo(info, v::signedBuild);
}

const AppInfo &AppInfo::current()
{
    // Filled lazily, so an override installed beforehand stops the built-in values from ever being
    // read.
    if (!installed())
        installed() = builtIn();
    return *installed();
}

std::optional<QString> AppInfo::string(const QString &key) const
{
    const QVariant value = m_info.value(key);
    // Any value that is not a QString, such as an integer a test installed, reads as absent.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// The previous state may be empty. Restoring it then makes the next current() rebuild the built-in
// values.
AppInfoOverride::AppInfoOverride(AppInfo info)
    : m_previous(installed())
{
    installed() = std::move(info);
}

AppInfoOverride::~AppInfoOverride()
{
    installed() = m_previous;
}

} // namespace lumerant
