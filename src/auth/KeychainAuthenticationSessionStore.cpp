/*
 * Stores one PersistedAuthenticationSession as JSON in a backend item named after the bundle
 * identifier and normalised channel, and takes sessions over from the migration service names.
 * load reads the current item and, only when it is absent, walks the legacy names in order; the
 * first session found there is written back through save. save updates or adds the current item
 * and then removes every legacy item, and remove deletes the current and legacy items alike. A
 * locked keyring and a missing item both read as no session.
 */
#include "auth/KeychainAuthenticationSessionStore.h"

#include <QChar>
#include <QList>

#include "auth/AuthenticationHelpers.h"
#include "auth/LibsecretItemBackend.h"

namespace lumerant {

namespace {

bool isKept(char32_t scalar)
{
    // Anything else, including spaces and slashes, is turned into "-" by normalizedChannel.
    return AuthenticationHelpers::isAlphanumeric(scalar) || scalar == U'-' || scalar == U'.' || scalar == U'_';
}

const QString defaultBundleIdentifier = QStringLiteral("com.talverin.lumerant");
const QString directBundleIdentifier = QStringLiteral("com.talverin.lumerant.direct");

} // namespace

KeychainAuthenticationSessionStore::KeychainAuthenticationSessionStore(bool isPersistent, QString service,
                                                                       QStringList migrationServices,
                                                                       std::shared_ptr<const SecretItemBackend> backend)
    : m_isPersistent(isPersistent)
    , m_service(std::move(service))
    , m_migrationServices(std::move(migrationServices))
    , m_backend(std::move(backend))
{
}

std::shared_ptr<KeychainAuthenticationSessionStore> KeychainAuthenticationSessionStore::forApplication(const AppInfo &info)
{
    // Trimming means surrounding whitespace in the setting cannot produce a different service
    // name.
    const QString identifier = info.bundleIdentifier().value_or(defaultBundleIdentifier).trimmed();
    const QString channel = currentDistributionChannel(info);
    QStringList migration;
    // Only the direct build signed for Developer ID takes over what the store build left behind.
    if (identifier == directBundleIdentifier && channel == QLatin1String("developer-id"))
        migration.append(serviceName(defaultBundleIdentifier, channel));
    // A store built here is always persistent and always backed by libsecret.
    return std::make_shared<KeychainAuthenticationSessionStore>(true, serviceName(identifier, channel), migration,
                                                                std::make_shared<LibsecretItemBackend>());
}

QString KeychainAuthenticationSessionStore::currentDistributionChannel(const AppInfo &info)
{
    const auto channel = info.distributionChannel();
    return channel ? normalizedChannel(*channel) : QStringLiteral("development");
}

QString KeychainAuthenticationSessionStore::serviceName(const QString &bundleIdentifier, const QString &distributionChannel)
{
    // Example: (" x.y ", "Beta Build") gives "x.y.authentication-session.beta-build".
    return bundleIdentifier.trimmed() + QStringLiteral(".authentication-session.") + normalizedChannel(distributionChannel);
}

SessionLoadResult KeychainAuthenticationSessionStore::loadItem(const QString &service) const
{
    const SecretItemBackend::Read read = m_backend->read(service);
    // A locked keyring reads as no saved session: opening it would need the user.
    if (read.status == SecretStatus::itemNotFound || read.status == SecretStatus::interactionNotAllowed)
        return std::optional<PersistedAuthenticationSession>();
    if (read.status != SecretStatus::success)
        return AuthenticationSessionStoreError::keychain(read.status);
    // A success status without data is reported as a keychain error with status 0, not as no
    // session.
    if (!read.data)
        return AuthenticationSessionStoreError::keychain(0);
    auto decoded = decodeJson<PersistedAuthenticationSession>(*read.data);
    // Undecodable or invalid content becomes invalidData rather than no session, so a corrupt item
    // is reported instead of being treated as signed out.
    if (!decoded || !decoded.value().isValid())
        return AuthenticationSessionStoreError::invalidData();
    return std::optional(decoded.value());
}

SessionLoadResult KeychainAuthenticationSessionStore::load() const
{
    SessionLoadResult current = loadItem(m_service);
    // An error or a found session is returned as is; only an absent current item falls through to
    // the legacy names.
    if (!current || current.value())
        return current;
    for (const QString &legacy : m_migrationServices) {
        SessionLoadResult found = loadItem(legacy);
        // A read error on a legacy name stops migration and is returned as the load result.
        if (!found)
            return found;
        if (!found.value())
            continue;
        // Saving under the current name also removes every legacy item.
        SessionWriteResult saved = save(*found.value());
        // When the write-back fails its error is returned and the legacy item stays, so the next
        // load tries again.
        if (!saved)
            return saved.error();
        return found;
    }
    return std::optional<PersistedAuthenticationSession>();
}

SessionWriteResult KeychainAuthenticationSessionStore::save(const PersistedAuthenticationSession &session) const
{
    if (!session.isValid())
        return AuthenticationSessionStoreError::invalidData();
    const QByteArray value = encodeJson(session);
    // Update first and add only when the item is missing; any other update error returns without
    // adding.
    const qint32 updated = m_backend->update(m_service, value);
    if (updated == SecretStatus::itemNotFound) {
        const qint32 added = m_backend->add(m_service, value);
        if (added != SecretStatus::success)
            return AuthenticationSessionStoreError::keychain(added);
    } else if (updated != SecretStatus::success) {
        return AuthenticationSessionStoreError::keychain(updated);
    }
    // Legacy items are removed only after the current item is written; their results are ignored,
    // and since every save and remove repeats this, a leftover is tried again later.
    removeLegacyItems();
    return {};
}

SessionWriteResult KeychainAuthenticationSessionStore::remove() const
{
    const qint32 status = m_backend->remove(m_service);
    // A missing item counts as removed, so removing twice succeeds both times.
    if (status != SecretStatus::success && status != SecretStatus::itemNotFound)
        return AuthenticationSessionStoreError::keychain(status);
    removeLegacyItems();
    return {};
}

void KeychainAuthenticationSessionStore::removeLegacyItems() const
{
    for (const QString &legacy : m_migrationServices)
        m_backend->remove(legacy);
}

QString KeychainAuthenticationSessionStore::normalizedChannel(const QString &channel)
{
    QString normalized;
    // Lower-cased first, then each UCS-4 scalar is kept or replaced, so a character outside the
    // BMP becomes one "-" rather than two.
    for (char32_t scalar : channel.toLower().toUcs4()) {
        const char32_t kept = isKept(scalar) ? scalar : U'-';
        normalized.append(QString::fromUcs4(&kept, 1));
    }
    qsizetype begin = 0;
    qsizetype end = normalized.size();
    // Inner runs are not collapsed: "  Beta/Build! " becomes "--beta-build--" here and
    // "beta-build" after trimming, while "a  b" stays "a--b".
    while (begin < end && normalized.at(begin) == u'-')
        ++begin;
    while (end > begin && normalized.at(end - 1) == u'-')
        --end;
    normalized = normalized.mid(begin, end - begin);
    // Example: "***" normalises to nothing and so yields "development".
    return normalized.isEmpty() ? QStringLiteral("development") : normalized;
}

} // namespace lumerant
