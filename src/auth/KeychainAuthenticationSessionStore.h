#pragma once

#include <memory>

#include <QString>
#include <QStringList>

#include "auth/AuthenticationSessionStoring.h"
#include "auth/SecretItemBackend.h"
#include "base/AppInfo.h"

namespace lumerant {

// Keeps the refresh session of the signed-in user in the keyring, one item per distribution
// channel. An item that an older build left under another service name is taken over at the
// first load and removed by the first save or delete.
class KeychainAuthenticationSessionStore final : public AuthenticationSessionStoring
{
public:
    static inline const QString accountName = QStringLiteral("firebase-refresh-session-v1");

    KeychainAuthenticationSessionStore(bool isPersistent, QString service, QStringList migrationServices,
                                       std::shared_ptr<const SecretItemBackend> backend);

    // The application's store over the desktop's Secret Service.
    static std::shared_ptr<KeychainAuthenticationSessionStore> forApplication(const AppInfo &info = AppInfo::current());

    SessionLoadResult load() const override;
    SessionWriteResult save(const PersistedAuthenticationSession &session) const override;
    SessionWriteResult remove() const override;

    bool isPersistent() const { return m_isPersistent; }
    const QString &service() const { return m_service; }
    const QStringList &migrationServices() const { return m_migrationServices; }

    // The channel name as it appears in keyring services and preference keys: lower case, every
    // character other than a letter, digit, mark, "-", "." or "_" replaced by "-", without leading
    // or trailing "-"; "development" when nothing is left.
    static QString normalizedChannel(const QString &channel);
    // The build's channel, normalised; "development" when the build names none.
    static QString currentDistributionChannel(const AppInfo &info = AppInfo::current());
    // "<trimmed bundle identifier>.authentication-session.<normalised channel>"
    static QString serviceName(const QString &bundleIdentifier, const QString &distributionChannel);

private:
    SessionLoadResult loadItem(const QString &service) const;
    void removeLegacyItems() const;

    bool m_isPersistent;
    QString m_service;
    QStringList m_migrationServices;
    std::shared_ptr<const SecretItemBackend> m_backend;
};

} // namespace lumerant
