#pragma once

#include <optional>

#include <QSet>
#include <QString>
#include <QUrl>

namespace lumerant {

// The identity service's fixed identifiers of the two sign-in providers.
inline const QString googleProviderID = QStringLiteral("google.com");
inline const QString appleProviderID = QStringLiteral("apple.com");

// The signed-in person as the account views show them.
struct AuthenticatedUser
{
    QString id;
    QString email;
    QString displayName;
    std::optional<QUrl> photoURL;
    QSet<QString> providerIDs;

    bool operator==(const AuthenticatedUser &) const = default;
};

// What one source says about one provider identity.
struct AuthenticationProviderProfile
{
    QString providerID;
    std::optional<QString> email;
    std::optional<QString> displayName;
    std::optional<QUrl> photoURL;

    bool operator==(const AuthenticationProviderProfile &) const = default;
};

} // namespace lumerant
