#pragma once

#include <map>
#include <mutex>

#include "auth/SecretItemBackend.h"

namespace lumerant {

// A keyring in memory, for tests: items by service name, a lock that behaves like a locked
// keyring (reads as interactionNotAllowed, never opens), and statuses a test can force.
class InMemorySecretItemBackend final : public SecretItemBackend
{
public:
    Read read(const QString &service) const override;
    qint32 update(const QString &service, const QByteArray &value) const override;
    qint32 add(const QString &service, const QByteArray &value) const override;
    qint32 remove(const QString &service) const override;

    std::optional<QByteArray> item(const QString &service) const;
    void setItem(const QString &service, const QByteArray &value);
    void setLocked(bool locked);
    // Every following call of that kind answers `status` (success lifts it).
    enum class Operation { read, update, add, remove };
    void forceStatus(Operation operation, qint32 status);
    int calls(Operation operation) const;

private:
    std::optional<qint32> forced(Operation operation) const;

    mutable std::mutex m_mutex;
    mutable std::map<QString, QByteArray> m_items;
    bool m_locked = false;
    std::map<Operation, qint32> m_forced;
    mutable std::map<Operation, int> m_calls;
};

} // namespace lumerant
