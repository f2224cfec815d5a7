/*
 * Deletes the signed-in account. Apple-linked accounts first go through a fresh Apple
 * authorization; otherwise performAccountDeletion refreshes the ID token, fetches the
 * authorization headers and sends the DELETE. A binding of refresh generation and user id is
 * checked after each await, so a result never acts on a session that changed meanwhile. Success
 * removes the cached status and the local session, and failures become localized messages.
 */
#include "auth/AuthenticationService.h"
#include "base/Preferences.h"
#include "localisation/Localizer.h"
#include "service/LumerantServiceSession.h"

namespace lumerant {

namespace {

using Key = AccountDeletionCopyKey;

// Maps each endpoint error to its text; the return after the switch covers values outside the
// enum.
Key keyFor(AccountDeletionAPIError error)
{
    switch (error) {
    case AccountDeletionAPIError::networkUnavailable:
        return Key::networkError;
    case AccountDeletionAPIError::sessionExpired:
        return Key::sessionError;
    case AccountDeletionAPIError::serviceUnavailable:
        return Key::serviceError;
    case AccountDeletionAPIError::rejected:
        return Key::rejectedError;
    case AccountDeletionAPIError::appleReauthorizationRequired:
        return Key::appleReauthorizationError;
    }
    return Key::serviceError;
}

// The identity service no longer knows the account: it is as good as deleted.
bool isUserNotFound(const AuthenticationFailure &failure)
{
    // Matched case-insensitively by upper-casing the message before searching.
    return failure.is(AuthenticationError::Kind::serviceRejected)
        && failure.error()->message().toUpper().contains(QLatin1String("USER_NOT_FOUND"));
}

Key keyFor(const AuthenticationFailure &failure)
{
    if (failure.requiresReauthentication())
        return Key::sessionError;
    if (failure.kind() == AuthenticationFailure::Kind::network)
        return Key::networkError;
    return Key::serviceError;
}

Key keyFor(const ServiceError &error)
{
    return error.appError() && error.appError()->kind() == AppError::Kind::network ? Key::networkError : Key::serviceError;
}

} // namespace

QCoro::Task<> AuthenticationService::deleteAccount()
{
    // Does nothing if a deletion is already running or there is no token or user.
    if (m_isDeletingAccount || !m_idToken || !m_user)
        co_return;
    const AuthenticationSessionBinding binding{m_refreshCoordinator.generation, m_user->id};
    if (hasAppleProvider()) {
        // For Apple-linked accounts this call only starts the Apple authorization, tagged with the
        // binding's user and generation; no request is sent from here.
        startAppleAuthorization(AppleAuthorizationPurpose::accountDeletion(binding.userID, binding.generation));
        co_return;
    }
    co_await performAccountDeletion(std::nullopt, binding);
}

void AuthenticationService::setDeletionError(AccountDeletionCopyKey key, const AuthenticationSessionBinding &binding)
{
    if (!sessionMatches(binding))
        return;
    m_accountDeletionErrorMessage = AccountDeletionCopy::text(key, textLanguage());
    Q_EMIT stateChanged();
}

void AuthenticationService::completeAccountDeletion(const AuthenticationSessionBinding &binding)
{
    // The cached status is removed even when the session no longer matches, because its key comes
    // from the bound user id rather than the current session.
    if (const auto key = AccountStatusSnapshotStore::storageKey(binding.userID))
        m_environment.defaults.remove(*key);
    if (!sessionMatches(binding))
        return;
    suppressAndDeletePersistedSession(false);
    clearLocalSession();
}

QCoro::Task<> AuthenticationService::performAccountDeletion(std::optional<AppleDeletionAuthorization> appleAuthorization,
                                                            AuthenticationSessionBinding binding)
{
    const QPointer<AuthenticationService> self(this);
    // Set and announced before the first await, so a second deleteAccount call returns early.
    m_isDeletingAccount = true;
    m_accountDeletionErrorMessage.reset();
    Q_EMIT stateChanged();
    // finish runs on every path that still has this object, including paths whose session no
    // longer matches. It is skipped once the object is gone.
    const auto finish = [this] {
        m_isDeletingAccount = false;
        Q_EMIT stateChanged();
    };

    // A refresh failure whose message reports the user as missing is treated as a completed
    // deletion instead of an error.
    const auto refreshed = co_await refreshIDToken(true);
    if (!self)
        co_return;
    if (!refreshed) {
        if (isUserNotFound(refreshed.error()))
            completeAccountDeletion(binding);
        else
            setDeletionError(keyFor(refreshed.error()), binding);
        co_return finish();
    }
    // Checked again after each await, since the session may have changed while the coroutine was
    // suspended.
    if (!sessionMatches(binding))
        co_return finish();

    auto context = co_await m_environment.backendSession.authorizationContext(std::nullopt, m_lifetime);
    if (!self)
        co_return;
    if (!context) {
        setDeletionError(keyFor(context.error()), binding);
        co_return finish();
    }
    if (!sessionMatches(binding))
        co_return finish();

    LumerantAuthorizationContext headers = std::move(context).value();
    const auto deleted = co_await AccountDeletionEndpoint::deleteAccount(m_environment.transport, m_environment.backendBaseURL,
                                                                         std::move(headers), std::move(appleAuthorization));
    if (!self)
        co_return;
    if (deleted)
        completeAccountDeletion(binding);
    else
        setDeletionError(keyFor(deleted.error()), binding);
    finish();
}

} // namespace lumerant
