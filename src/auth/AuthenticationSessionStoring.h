#pragma once

#include <optional>

#include <QtGlobal>

#include "auth/PersistedAuthenticationSession.h"
#include "base/Result.h"

namespace lumerant {

struct AuthenticationSessionStoreError
{
    enum class Kind { keychain, invalidData };

    Kind kind = Kind::invalidData;
    // The keyring status of Kind::keychain; 0 when a read succeeded without data.
    qint32 status = 0;

    static AuthenticationSessionStoreError keychain(qint32 status) { return {Kind::keychain, status}; }
    static AuthenticationSessionStoreError invalidData() { return {Kind::invalidData, 0}; }
    bool operator==(const AuthenticationSessionStoreError &) const = default;
};

using SessionLoadResult = Result<std::optional<PersistedAuthenticationSession>, AuthenticationSessionStoreError>;
using SessionWriteResult = Result<void, AuthenticationSessionStoreError>;

// Where the refresh session is kept between launches. Calls may block on the keyring: callers on
// the GUI thread run them through runInBackground. Implementations are safe to call from any
// thread.
class AuthenticationSessionStoring
{
public:
    virtual ~AuthenticationSessionStoring() = default;

    // None when no session is saved.
    virtual SessionLoadResult load() const = 0;
    virtual SessionWriteResult save(const PersistedAuthenticationSession &session) const = 0;
    // Succeeds when nothing is stored.
    virtual SessionWriteResult remove() const = 0;
};

} // namespace lumerant
