/*
 * Backs the SecretItemBackend interface with a mutex-guarded map from service name to bytes, for
 * tests. Each of read, update, add and remove first asks forced, which counts the call and returns
 * any status a test forced for that operation, or interactionNotAllowed while locked. Only when
 * forced returns nothing is the map touched. item, setItem, setLocked, forceStatus and calls let a
 * test inspect and steer the same state under the same mutex; they are not counted and ignore the
 * lock.
 */
#include "auth/InMemorySecretItemBackend.h"

namespace lumerant {

std::optional<qint32> InMemorySecretItemBackend::forced(Operation operation) const
{
    // The call is counted before any answer is chosen, so forced and locked calls count too.
    // Callers must already hold m_mutex.
    ++m_calls[operation];
    // A forced status wins over the lock: while locked, with add forced to failure, add answers
    // failure.
    const auto found = m_forced.find(operation);
    if (found != m_forced.end())
        return found->second;
    if (m_locked)
        return SecretStatus::interactionNotAllowed;
    return std::nullopt;
}

SecretItemBackend::Read InMemorySecretItemBackend::read(const QString &service) const
{
    std::lock_guard lock(m_mutex);
    if (const auto status = forced(Operation::read))
        return {*status, std::nullopt};
    const auto found = m_items.find(service);
    if (found == m_items.end())
        return {SecretStatus::itemNotFound, std::nullopt};
    return {SecretStatus::success, found->second};
}

qint32 InMemorySecretItemBackend::update(const QString &service, const QByteArray &value) const
{
    std::lock_guard lock(m_mutex);
    if (const auto status = forced(Operation::update))
        return *status;
    // Only an existing item is replaced; creating one is left to add, which lets the store's
    // update-then-add path be exercised.
    auto found = m_items.find(service);
    if (found == m_items.end())
        return SecretStatus::itemNotFound;
    found->second = value;
    return SecretStatus::success;
}

qint32 InMemorySecretItemBackend::add(const QString &service, const QByteArray &value) const
{
    std::lock_guard lock(m_mutex);
    if (const auto status = forced(Operation::add))
        return *status;
    // Unlike update, add overwrites an existing item or creates a missing one, and succeeds either
    // way.
    m_items[service] = value;
    return SecretStatus::success;
}

qint32 InMemorySecretItemBackend::remove(const QString &service) const
{
    std::lock_guard lock(m_mutex);
    if (const auto status = forced(Operation::remove))
        return *status;
    const bool erased = m_items.erase(service) > 0;
    return erased ? SecretStatus::success : SecretStatus::itemNotFound;
}

std::optional<QByteArray> InMemorySecretItemBackend::item(const QString &service) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_items.find(service);
    return found == m_items.end() ? std::nullopt : std::optional(found->second);
}

void InMemorySecretItemBackend::setItem(const QString &service, const QByteArray &value)
{
    std::lock_guard lock(m_mutex);
    m_items[service] = value;
}

void InMemorySecretItemBackend::setLocked(bool locked)
{
    std::lock_guard lock(m_mutex);
    m_locked = locked;
}

void InMemorySecretItemBackend::forceStatus(Operation operation, qint32 status)
{
    std::lock_guard lock(m_mutex);
    // Forcing success erases the entry, which restores normal behaviour (locking included) rather
    // than answering success unconditionally.
    if (status == SecretStatus::success)
        m_forced.erase(operation);
    else
        m_forced[operation] = status;
}

int InMemorySecretItemBackend::calls(Operation operation) const
{
    std::lock_guard lock(m_mutex);
    // operator[] inserts a zero count for an operation never called, which is why m_calls is
    // mutable.
    return m_calls[operation];
}

} // namespace lumerant
