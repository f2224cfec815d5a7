#pragma once

#include "auth/SecretItemBackend.h"

namespace lumerant {

// The desktop's Secret Service through libsecret. Every call opens its own connection and never
// unlocks or prompts: a locked item or collection answers interactionNotAllowed, and a session bus
// without a Secret Service reads as no item (and fails a write with notAvailable). Blocking; safe
// on any thread.
class LibsecretItemBackend final : public SecretItemBackend
{
public:
    Read read(const QString &service) const override;
    qint32 update(const QString &service, const QByteArray &value) const override;
    qint32 add(const QString &service, const QByteArray &value) const override;
    qint32 remove(const QString &service) const override;
};

} // namespace lumerant
