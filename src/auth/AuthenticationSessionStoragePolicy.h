#pragma once

#include <optional>

#include <QString>

#include "base/AppInfo.h"

namespace lumerant {

class Preferences;

// Whether the refresh session is kept in the keyring or only in memory. Only a build whose
// signature is valid and whose signing mode and channel name a distribution keeps it across
// launches; any other build signs in for one run only.
enum class AuthenticationSessionStoragePolicy { keychain, transient };

namespace AuthenticationSessionStorage {

enum class CodeSignatureStatus { validWithCertificates, validWithoutCertificates, unverified };

AuthenticationSessionStoragePolicy from(const std::optional<QString> &signingMode,
                                        const std::optional<QString> &distributionChannel,
                                        CodeSignatureStatus codeSignatureStatus);

// The build setting stands in for a signature check: a release build configured as signed
// reports a valid signature with certificates, every other build none.
CodeSignatureStatus currentCodeSignatureStatus(const AppInfo &info = AppInfo::current());

// The policy of the running build.
AuthenticationSessionStoragePolicy currentPolicy(const AppInfo &info = AppInfo::current());

} // namespace AuthenticationSessionStorage

// The two per-channel switches of the session lifecycle.
namespace AuthenticationSessionPreferences {

// "authenticationKeepSignedIn.<channel>"; absent means true.
QString keepSignedInKey(const AppInfo &info = AppInfo::current());
// "authenticationSuppressRestore.<channel>"; absent means false.
QString suppressRestoreKey(const AppInfo &info = AppInfo::current());
bool keepsSignedIn(const Preferences &defaults, const AppInfo &info = AppInfo::current());

} // namespace AuthenticationSessionPreferences

} // namespace lumerant
