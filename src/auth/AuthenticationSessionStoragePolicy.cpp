/*
 * Decides whether the refresh session may be kept in the keyring, and builds the per-channel
 * preference keys of the session lifecycle. from() is a pure decision on signing mode,
 * distribution channel and signature status. currentPolicy feeds it the running build's AppInfo
 * values. The key builders append the channel that KeychainAuthenticationSessionStore reports.
 */
#include "auth/AuthenticationSessionStoragePolicy.h"

#include "auth/KeychainAuthenticationSessionStore.h"
#include "base/Preferences.h"

namespace lumerant {

namespace {

// Matches exactly and case-sensitively, so callers must pass an already trimmed and lower-cased
// name; from() does that for the mode and relies on normalizedChannel for the channel.
bool isDistribution(const QString &name)
{
    return name == QLatin1String("developer-id") || name == QLatin1String("mac-app-store");
}

} // namespace

AuthenticationSessionStoragePolicy AuthenticationSessionStorage::from(const std::optional<QString> &signingMode,
                                                                      const std::optional<QString> &distributionChannel,
                                                                      CodeSignatureStatus codeSignatureStatus)
{
    using Policy = AuthenticationSessionStoragePolicy;
    // Only validWithCertificates goes on; validWithoutCertificates and unverified both give
    // transient before mode or channel is looked at.
    if (codeSignatureStatus != CodeSignatureStatus::validWithCertificates)
        return Policy::transient;
    const std::optional<QString> channel = distributionChannel
        ? std::optional(KeychainAuthenticationSessionStore::normalizedChannel(*distributionChannel))
        : std::nullopt;
    // A missing mode and a mode of only spaces both end up empty, which leaves the decision to the
    // channel alone.
    const QString mode = signingMode.value_or(QString()).trimmed().toLower();
    if (!mode.isEmpty()) {
        if (!isDistribution(mode))
            return Policy::transient;
        // With a distribution mode, a missing channel is accepted but a present one must equal the
        // mode: mode "developer-id" with channel "mac-app-store" gives transient.
        return !channel || *channel == mode ? Policy::keychain : Policy::transient;
    }
    // With no mode, the channel alone must name a distribution; no channel at all gives transient.
    return channel && isDistribution(*channel) ? Policy::keychain : Policy::transient;
}

AuthenticationSessionStorage::CodeSignatureStatus AuthenticationSessionStorage::currentCodeSignatureStatus(const AppInfo &info)
{
    return info.codeSignatureValid() ? CodeSignatureStatus::validWithCertificates : CodeSignatureStatus::unverified;
}

AuthenticationSessionStoragePolicy AuthenticationSessionStorage::currentPolicy(const AppInfo &info)
{
    return from(info.string(AppInfo::signingModeKey), info.distributionChannel(), currentCodeSignatureStatus(info));
}

QString AuthenticationSessionPreferences::keepSignedInKey(const AppInfo &info)
{
    return QStringLiteral("authenticationKeepSignedIn.") + KeychainAuthenticationSessionStore::currentDistributionChannel(info);
}

QString AuthenticationSessionPreferences::suppressRestoreKey(const AppInfo &info)
{
    return QStringLiteral("authenticationSuppressRestore.") + KeychainAuthenticationSessionStore::currentDistributionChannel(info);
}

bool AuthenticationSessionPreferences::keepsSignedIn(const Preferences &defaults, const AppInfo &info)
{
    const QString key = keepSignedInKey(info);
    // An absent key means keep signed in, but a key whose value boolean() cannot read counts as
    // false.
    if (!defaults.contains(key))
        return true;
    return defaults.boolean(key).value_or(false);
}

} // namespace lumerant
