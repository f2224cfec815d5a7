#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

namespace lumerant {

// Keyring statuses, numbered as the platform's keychain numbers them so that a status means the
// same in every store.
namespace SecretStatus {
inline constexpr qint32 success = 0;
inline constexpr qint32 itemNotFound = -25300;
// The keyring is locked and opening it would need the user.
inline constexpr qint32 interactionNotAllowed = -25308;
// No Secret Service answers on the session bus.
inline constexpr qint32 notAvailable = -25291;
// Any other failure of a keyring call.
inline constexpr qint32 failure = -25293;
} // namespace SecretStatus

// One keyring item per service name (account "firebase-refresh-session-v1"), reached without ever
// unlocking or prompting. Statuses are those of SecretStatus.
class SecretItemBackend
{
public:
    struct Read
    {
        qint32 status = 0;
        std::optional<QByteArray> data;
    };

    virtual ~SecretItemBackend() = default;

    virtual Read read(const QString &service) const = 0;
    // Replaces the value of an existing item; itemNotFound when there is none.
    virtual qint32 update(const QString &service, const QByteArray &value) const = 0;
    virtual qint32 add(const QString &service, const QByteArray &value) const = 0;
    virtual qint32 remove(const QString &service) const = 0;
};

} // namespace lumerant
