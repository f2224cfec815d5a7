/*
 * Stores one account-status snapshot per user as JSON bytes in the preferences, under a key made
 * by storageKey from a hash of the user ID. Reading and saving both test isValid against the
 * injected clock, so a stale or inconsistent snapshot is never returned or written.
 */
#include "auth/AccountStatusSnapshotStore.h"

#include <QCryptographicHash>

#include "base/Preferences.h"

namespace lumerant {

AccountStatusSnapshotStore::AccountStatusSnapshotStore(Preferences &defaults, std::function<QDateTime()> now)
    : m_defaults(defaults)
    , m_now(std::move(now))
{
}

std::optional<QString> AccountStatusSnapshotStore::storageKey(const QString &userID)
{
    // A blank ID gives no key. A non-blank ID is hashed untrimmed, so " ID" and "ID" get different
    // keys.
    if (userID.trimmed().isEmpty())
        return std::nullopt;
    const QByteArray digest = QCryptographicHash::hash(userID.toUtf8(), QCryptographicHash::Sha256);
    return keyPrefix + QString::fromLatin1(digest.toHex());
}

std::optional<CachedAccountStatusSnapshot> AccountStatusSnapshotStore::snapshot(const QString &userID) const
{
    const auto key = storageKey(userID);
    if (!key)
        return std::nullopt;
    const auto bytes = m_defaults.bytes(*key);
    if (!bytes)
        return std::nullopt;
    auto decoded = decodeJson<CachedAccountStatusSnapshot>(*bytes);
    // An entry that fails to decode or has expired reads as none but stays stored.
    if (!decoded || !decoded.value().isValid(m_now()))
        return std::nullopt;
    return decoded.value();
}

void AccountStatusSnapshotStore::save(const CachedAccountStatusSnapshot &snapshot, const QString &userID)
{
    if (!snapshot.isValid(m_now()))
        return;
    const auto key = storageKey(userID);
    if (!key)
        return;
    m_defaults.setBytes(*key, encodeJson(snapshot));
}

} // namespace lumerant
