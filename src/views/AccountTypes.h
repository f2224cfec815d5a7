#pragma once

// Stand-ins for the sign-in area's account types until that area is built; same names and shapes,
// so that switching to its headers changes no caller.

#include <optional>

#include <QSet>
#include <QString>
#include <QUrl>

namespace lumerant {

inline const QString googleProviderID = QStringLiteral("google.com");
inline const QString appleProviderID = QStringLiteral("apple.com");

struct AuthenticatedUser
{
    QString id;
    QString email;
    QString displayName;
    std::optional<QUrl> photoURL;
    QSet<QString> providerIDs;

    bool operator==(const AuthenticatedUser &) const = default;
};

enum class AccountVerificationStatus { pending, standard, organization, employee };

} // namespace lumerant
