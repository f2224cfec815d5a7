#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QString>

#include "auth/AccountStatus.h"

namespace lumerant {

class Preferences;

// The per-user cache of the last verified account status in the preferences: the snapshot's JSON
// as raw bytes under a key made from a hash of the user ID, so no user ID appears in the file.
// Entries are only read and written while valid; an expired entry stays until overwritten.
class AccountStatusSnapshotStore
{
public:
    static inline const QString keyPrefix = QStringLiteral("com.talverin.lumerant.firebase.verifiedAccountStatus.v3.");

    AccountStatusSnapshotStore(Preferences &defaults, std::function<QDateTime()> now);

    // None for a user ID that is blank.
    static std::optional<QString> storageKey(const QString &userID);

    std::optional<CachedAccountStatusSnapshot> snapshot(const QString &userID) const;
    void save(const CachedAccountStatusSnapshot &snapshot, const QString &userID);

private:
    Preferences &m_defaults;
    std::function<QDateTime()> m_now;
};

} // namespace lumerant
